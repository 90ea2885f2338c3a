// ZEMK on the desktop: switch the PC on, open the window, run the game until it
// ends, and hand its exit code to the system. `--record FILE` records the game
// played; `--play FILE` shows a recording (or key script) at its own pace and hands
// the keys to the player where it ends, or at once when the player presses a key.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/startup.h"
#include "game/state.h"
#include "platform/host_common/paced_replay.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_common/recorder.h"
#include "platform/host_scripted/key_script.h"
#include "platform/host_scripted/scripted_host.h"
#include "platform/host_sdl/recording_file.h"
#include "platform/host_sdl/sdl_host.h"
#include "platform/machine/machine.h"

#if defined(__GLIBC__)  // known once a C library header is in
#include <malloc.h>
#endif
#if defined(_WIN32)
#include <windows.h>
// windows.h first
#include <shellapi.h>
#endif

namespace {

namespace fs = std::filesystem;

struct Arguments {
  std::optional<fs::path> record;
  std::optional<fs::path> play;
};

std::string NameOf(const fs::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The command line, each argument as a path (on Windows from its UTF-16 form).
std::vector<fs::path> CommandLine(int argc, char** argv) {
  std::vector<fs::path> args;
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) args.emplace_back(wide[i]);
    LocalFree(wide);
  }
#else
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "ZEMK: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(2);
}

Arguments ParseArguments(const std::vector<fs::path>& args) {
  Arguments a;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string option = NameOf(args[i]);
    if (option != "--record" && option != "--play")
      Fail("unknown argument \"" + option + "\" (--record FILE, --play FILE)");
    if (i + 1 == args.size() || args[i + 1].empty()) Fail(option + " wants a file name");
    std::optional<fs::path>& slot = option == "--record" ? a.record : a.play;
    if (slot) Fail(option + " given twice");
    slot = args[++i];
  }
  if (a.record && a.play && sdl_host::SameFile(*a.record, *a.play))
    Fail(NameOf(*a.record) + ": is the recording played; a recording never overwrites its input");
  return a;
}

scripted::Recording ReadPlayed(const fs::path& path) {
  std::string error;
  const std::optional<std::string> text = sdl_host::ReadWholeFile(path, error);
  if (!text) Fail(NameOf(path) + ": " + error);
  try {
    return scripted::ParseRecording(*text);
  } catch (const scripted::ScriptError& e) {
    const std::string what = e.what();  // "line N: fault"
    Fail(NameOf(path) + ":" + std::to_string(e.line()) + ": " + what.substr(what.find(": ") + 2));
  }
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Large blocks (start-up's tables and the pictures kept while the screen flickers)
  // come from their own mappings and go back to the system when freed. By default
  // glibc raises this threshold after the first such block is freed, and every later
  // one stays resident in the heap for good.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  const Arguments args = ParseArguments(CommandLine(argc, argv));
  std::optional<scripted::Recording> played;
  if (args.play) played = ReadPlayed(*args.play);
  sdl_host::RecordingFile file;
  host::Recorder recorder;
  if (args.record) {
    std::string error;
    if (!file.Open(*args.record, error)) Fail(NameOf(*args.record) + ": " + error);
    recorder.Follow(&file);
  }

  machine::Machine& pc = machine::TheMachine();
  std::string error;
  std::unique_ptr<sdl_host::SdlHost> desktop = sdl_host::SdlHost::Open(pc, sdl_host::Options{}, error);
  if (desktop == nullptr) {
    std::fprintf(stderr, "ZEMK: %s\n", error.c_str());
    return 1;
  }
  host::RealTimeHost& live = desktop->host();
  if (args.record) live.RecordInto(&recorder);
  // The host shows what the game drew last until the window goes, as on the PC.
  host::RunEnd end;
  if (played) {
    scripted::ScriptedHost::Options o;
    o.clock = played->clock.value_or(machine::TimeOfDay{});
    o.keys = played->keys;
    o.recorded = played->recorded;
    o.times = played->times;
    o.record_tones = false;
    if (args.record) {
      recorder.Begin(o.clock, !played->no_fm);
      o.recorder = &recorder;
    }
    scripted::ScriptedHost script(pc, std::move(o));
    host::PacedReplayHost paced(pc, script, live, desktop->frontend(), played->LastNs());
    const bool fm = !played->no_fm;
    end = host::RunProgram({ClearGlobalData, ZemkMain, [fm](machine::Machine& m) { m.opl_present = fm; }}, paced);
    // Ended before the hand-over: where the replay ended. A window closed is seen at
    // a look or at a wait's end, the program's own end comes between them.
    if (args.record && !recorder.Ended()) recorder.End(pc.Now() + (live.Closed() ? 0 : 1));
  } else {
    end = host::RunProgram({ClearGlobalData, ZemkMain}, live);
  }
  if (args.record && !file.Finish(error)) {
    std::fprintf(stderr, "ZEMK: %s: %s\n", NameOf(*args.record).c_str(), error.c_str());
    sdl_host::CloseAndExit(std::move(desktop), 2);
  }
  sdl_host::CloseAndExit(std::move(desktop), end.exited ? end.exit_code : 1);
}
