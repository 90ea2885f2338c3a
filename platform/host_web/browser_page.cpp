// ZEMK in a web page: the page's calls made of its JavaScript (page/library_zemk.js),
// the functions the page calls (keys, focus, sound, the start and restart buttons),
// and the program's main: one run of the game after another, live on the shared
// real-time host, or from the address's key script on the scripted host.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/startup.h"
#include "game/state.h"
#include "platform/host_common/paced_replay.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_common/realtime_host.h"
#include "platform/host_common/recorder.h"
#include "platform/host_scripted/scripted_host.h"
#include "platform/host_web/dom_keys.h"
#include "platform/host_web/page_audio.h"
#include "platform/host_web/page_calls.h"
#include "platform/host_web/page_frontend.h"
#include "platform/host_web/page_options.h"
#include "platform/machine/machine.h"

extern "C" {
// page/library_zemk.js
double zemk_js_now();
void zemk_js_sleep(double ms, int wake_on_input);
void zemk_js_show_rows(const uint32_t* rgba, int first, int last);
void zemk_js_local_time(int* hms_cs);
void zemk_js_console(const char* text, int length);
void zemk_js_toggle_fullscreen();
void zemk_js_audio_resume();
char* zemk_js_query();
void zemk_js_state(const char* state, const char* text);
}

namespace {

constexpr int AudioBlock = 2048;

class JsPage final : public web_host::PageCalls {
 public:
  explicit JsPage(web_host::PageAudio& audio) : audio_(audio) {}
  uint64_t NowNs() override { return static_cast<uint64_t>(zemk_js_now() * 1e6); }
  void Sleep(uint64_t ns, bool wake_on_input) override {
    // A sound came while the page's audio output rested.
    if (audio_.TakeWake()) zemk_js_audio_resume();
    zemk_js_sleep(static_cast<double>(ns) / 1e6, wake_on_input ? 1 : 0);
  }
  void ShowRows(const uint32_t* rgba, int first, int last) override { zemk_js_show_rows(rgba, first, last); }
  machine::TimeOfDay LocalTime() override {
    int t[4] = {};
    zemk_js_local_time(t);
    return {t[0], t[1], t[2], t[3]};
  }
  void Console(std::string_view line) override { zemk_js_console(line.data(), static_cast<int>(line.size())); }
  void ToggleFullscreen() override { zemk_js_toggle_fullscreen(); }

 private:
  web_host::PageAudio& audio_;
};

struct Page {
  web_host::PageAudio audio{AudioBlock};
  JsPage calls{audio};
  float audio_block[AudioBlock] = {};
  web_host::PageFrontend* front = nullptr;  // the running game's front end, if any
  host::Recorder recorder;                  // of the game running or last run
  host::PacedReplayHost* replay = nullptr;  // while a key script plays
  bool start_asked = false;
  bool restart_asked = false;

  // The player's keys count once the game runs live.
  bool KeysToGame() const { return front != nullptr && (replay == nullptr || replay->Live()); }
};

Page& ThePage() {
  static Page page;
  return page;
}

void WaitFor(const bool& flag) {
  while (!flag) ThePage().calls.Sleep(1'000'000'000, true);
}

// One run of the program on a freshly switched-on machine; false when a time limit stopped it.
bool RunOnce(const web_host::PageOptions& options) {
  Page& page = ThePage();
  machine::Machine& m = machine::TheMachine();
  m.AttachSound(&page.audio);
  web_host::PageFrontend front(page.calls, m, options.clock);
  host::RealTimeHost live(m, front);
  page.recorder = host::Recorder{};
  live.RecordInto(&page.recorder);
  page.front = &front;
  host::RunEnd end;
  if (options.Scripted()) {
    scripted::ScriptedHost::Options script_options;
    script_options.clock = options.clock.value_or(machine::TimeOfDay{});
    if (options.keys) script_options.keys = *options.keys;
    if (options.until_ms) script_options.until_ns = *options.until_ms * scripted::NsPerMs;
    script_options.record_tones = false;
    script_options.recorder = &page.recorder;
    page.recorder.Begin(script_options.clock, true);
    scripted::ScriptedHost script(m, std::move(script_options));
    host::PacedReplayHost replay(m, script, live, front, options.HandoverNs());
    page.replay = &replay;
    end = host::RunProgram({ClearGlobalData, ZemkMain}, replay);
    page.replay = nullptr;
  } else {
    end = host::RunProgram({ClearGlobalData, ZemkMain}, live);
  }
  page.front = nullptr;
  return end.exited;
}

}  // namespace

extern "C" {

// A KeyboardEvent; 1 when the page must not act on it.
EMSCRIPTEN_KEEPALIVE int zemk_key(const char* code, int down, int repeat, int alt, int ctrl) {
  Page& page = ThePage();
  const std::optional<host::UsbKey> key = web_host::UsbKeyForDomCode(code);
  if (key && page.KeysToGame()) page.front->Key({*key, down != 0, repeat != 0, ctrl != 0, alt != 0});
  return web_host::GameTakes(code) ? 1 : 0;
}

// The page lost the keyboard (another window, another tab).
EMSCRIPTEN_KEEPALIVE void zemk_focus_lost() {
  Page& page = ThePage();
  if (page.front != nullptr) page.front->FocusLost();
}

// The page's audio output runs at `rate`; each block of it comes from zemk_audio_render.
EMSCRIPTEN_KEEPALIVE float* zemk_audio_start(int rate) {
  ThePage().audio.Start(rate);
  return ThePage().audio_block;
}

// 1 when the block was silence: the page may let its output rest.
EMSCRIPTEN_KEEPALIVE int zemk_audio_render(int count) {
  Page& page = ThePage();
  if (count > AudioBlock) count = AudioBlock;
  const uint64_t now = page.front != nullptr ? page.front->SoundNowNs() : page.calls.NowNs();
  return page.audio.Fill(now, page.audio_block, static_cast<size_t>(count)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void zemk_audio_paused() { ThePage().audio.Paused(); }

// The recording of the game being played (or last played) so far, as zemk-replay
// plays it: NUL-terminated text, valid until the page's next call into the game.
EMSCRIPTEN_KEEPALIVE const char* zemk_recording_text() { return ThePage().recorder.Text().c_str(); }
EMSCRIPTEN_KEEPALIVE void zemk_start() { ThePage().start_asked = true; }
EMSCRIPTEN_KEEPALIVE void zemk_restart() { ThePage().restart_asked = true; }

}  // extern "C"

int main() {
  Page& page = ThePage();
  web_host::PageOptions options;
  {
    char* query = zemk_js_query();
    const std::string text = query;
    std::free(query);
    try {
      options = web_host::ParsePageQuery(text);
    } catch (const std::invalid_argument& e) {
      zemk_js_state("error", e.what());
      return 0;
    }
  }
  if (!options.Scripted()) {
    zemk_js_state("waiting", "");
    WaitFor(page.start_asked);
  }
  for (;;) {
    zemk_js_state("running", "");
    if (!RunOnce(options)) {
      zemk_js_state("stopped", "");
      return 0;
    }
    zemk_js_state("ended", "");
    page.restart_asked = false;
    WaitFor(page.restart_asked);
    options = web_host::PageOptions{};  // a new game, live, on the local time of day
  }
}
