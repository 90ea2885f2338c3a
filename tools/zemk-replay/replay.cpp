/*
 * Runs the game on a virtual clock with scripted keys and writes the outputs the command line asks
 * for. Main turns usage errors and exhausted memory into exit statuses around ParseArguments,
 * which fills Options, and Run, which does the work. Run reads the key script, settles the stop
 * time and plans the outputs before the program starts. Screenshots and state dumps are written
 * during the run, the sound and tone files after it from what was recorded. The first failed write
 * is kept in write_error, and the outputs after it are skipped.
 */
#include "tools/zemk-replay/replay.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include "game/startup.h"
#include "game/state.h"
#include "platform/graph/bgi_blocks.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_scripted/key_script.h"
#include "platform/host_scripted/message_text.h"
#include "platform/host_scripted/output_files.h"
#include "platform/host_scripted/scripted_host.h"
#include "platform/host_scripted/share_link.h"
#include "platform/pc/pc.h"
#include "tools/zemk-replay/output_plan.h"
#include "tools/zemk-replay/output_writer.h"
#include "tools/zemk-replay/sound_outputs.h"
#include "tools/zemk-replay/video_output.h"

namespace replay {

namespace {

using scripted::Quoted;

// Used when neither --until nor a recording's end gives the stop time. The reason text in Run
// spells out the same 5000 and has to change with it.
constexpr uint64_t DefaultTailMs = 5000;

// The whole text must be decimal digits: a sign, a space, an overflow or a rest as in "12x" gives
// false. value may have been set to 12 by then, so callers use it only after true.
bool ParseNumber(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

machine::TimeOfDay ParseClock(const std::string& text) {
  // HH:MM:SS.CC
  machine::TimeOfDay t;
  uint64_t h = 0, m = 0, s = 0, c = 0;
  // The length is tested first, which keeps every index and substr below inside the text.
  // "09:05:30.25" gives 9, 5, 30 and 25; the hundredths need no upper limit, since two digits
  // reach 99 at most.
  bool ok = text.size() == 11 && text[2] == ':' && text[5] == ':' && text[8] == '.' &&
            ParseNumber(std::string_view(text).substr(0, 2), h) &&
            ParseNumber(std::string_view(text).substr(3, 2), m) &&
            ParseNumber(std::string_view(text).substr(6, 2), s) &&
            ParseNumber(std::string_view(text).substr(9, 2), c) && h < 24 && m < 60 && s < 60;
  if (!ok) throw UsageError("--clock wants HH:MM:SS.CC, got " + Quoted(text));
  t.hour = static_cast<int>(h);
  t.minute = static_cast<int>(m);
  t.second = static_cast<int>(s);
  t.hundredths = static_cast<int>(c);
  return t;
}

TimedFile ParseTimedFile(const std::string& option, const std::string& text) {
  // Only the first colon splits the text, so the file name may hold others: "1500:C:\a.png" gives
  // 1500 and "C:\a.png". An empty file name, as in "1500:", is refused.
  size_t colon = text.find(':');
  TimedFile f;
  if (colon == std::string::npos || !ParseNumber(std::string_view(text).substr(0, colon), f.ms) ||
      f.ms > scripted::MaxScriptMs || colon + 1 == text.size())
    throw UsageError(option + " wants MS:FILE, got " + Quoted(text));
  f.path = text.substr(colon + 1);
  return f;
}

std::string Millis(uint64_t ns) { return std::to_string(ns / scripted::NsPerMs); }

std::string ReadAll(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Whole microseconds only, the rest cut off: 1234567 ns gives 1234 us and so "1.234". The %03
// keeps the zeros of a small fraction, as in "2.005".
std::string FormatMs(uint64_t ns) {
  uint64_t us = ns / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(us / 1000),
                static_cast<unsigned long long>(us % 1000));
  return text;
}

namespace {

// A page's share link plays as its page plays it: its keys, and its clock and stop
// time unless the command line gives its own.
void ApplyLink(const std::string& address, bool clock_given, Options& o) {
  if (!o.keys_file.empty()) throw UsageError("--link and --keys both give the keys");
  scripted::LinkedGame game;
  try {
    game = scripted::ReadLinkQuery(address);
  } catch (const scripted::LinkError& e) {
    throw UsageError(std::string("--link: ") + e.what());
  }
  if (!game.script) throw UsageError("--link: the address carries no game (neither r= nor keys=)");
  o.keys_text = std::move(*game.script);
  o.keys_text_name = "the link";
  // Options' clock has a value whether or not --clock was given, so a separate flag tells;
  // until_ms is optional and shows it by itself.
  if (game.clock && !clock_given) o.clock = *game.clock;
  if (game.until_ms && !o.until_ms) o.until_ms = game.until_ms;
}

}  // namespace

Options ParseArguments(const std::vector<std::string>& args) {
  Options o;
  std::optional<std::string> link;
  bool clock_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the value, while a stays bound to the option's own element, so later messages
    // still name the option. The next argument is taken whatever it looks like, even if it starts
    // with "--".
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " wants a value");
      return args[++i];
    };
    if (a == "--keys") {
      o.keys_file = value();
      if (o.keys_file.empty()) throw UsageError("--keys wants a file name");
    } else if (a == "--link") {
      link = value();
    } else if (a == "--clock") {
      o.clock = ParseClock(value());
      clock_given = true;
    } else if (a == "--until") {
      uint64_t ms = 0;
      const std::string& v = value();
      if (!ParseNumber(v, ms) || ms > scripted::MaxScriptMs)
        throw UsageError("--until wants a time in milliseconds, got " + Quoted(v));
      o.until_ms = ms;
    } else if (a == "--no-fm") {
      o.no_fm = true;
    } else if (a == "--corrupt") {
      o.corrupt = value();
      if (FindEmbeddedBlock(o.corrupt) == nullptr)
        throw UsageError("--corrupt: no embedded block named " + Quoted(o.corrupt));
    } else if (a == "--shot") {
      o.shots.push_back(ParseTimedFile(a, value()));
    } else if (a == "--state") {
      o.states.push_back(ParseTimedFile(a, value()));
    } else if (a == "--wav" || a == "--opl-log" || a == "--tone-log") {
      // One reference stands for the field the option fills, so the three options share the test
      // for an empty name.
      std::string& path = a == "--wav" ? o.wav : a == "--opl-log" ? o.opl_log : o.tone_log;
      path = value();
      if (path.empty()) throw UsageError(a + " wants a file name");
    } else if (a == "--video") {
      o.video = value();
      if (!VideoBuilt()) throw UsageError("--video is not in this build of zemk-replay");
      if (o.video.empty() || !VideoFormatFor(o.video))
        throw UsageError("--video wants a file name ending in .mp4 or .mkv, got " + Quoted(o.video));
    } else {
      throw UsageError("unknown argument " + Quoted(a));
    }
  }
  // Applied after the loop so that the order of --link, --keys, --clock and --until on the command
  // line makes no difference. If --link is given twice, the last one counts.
  if (link) ApplyLink(*link, clock_given, o);
  return o;
}

// Builds the JSON by hand from the game's global variables as they are at the moment of the call,
// the minefield as an array of rows. Names are written as plain text, and only the
// single-character fields go through letter for escaping.
std::string StateJson() {
  std::string j = "{\"Minefield\":[";
  for (int r = 0; r < FieldRows; ++r) {
    j += r == 0 ? "[" : ",[";
    for (int c = 0; c < FieldCols; ++c) {
      if (c > 0) j += ',';
      j += std::to_string(Cell(r, c));
    }
    j += ']';
  }
  auto letter = [](char ch) {
    if (ch == 0) return std::string("\"\"");
    auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u >= 0x7F || ch == '"' || ch == '\\') {
      char esc[16];
      std::snprintf(esc, sizeof esc, "\"\\u%04x\"", u);
      return std::string(esc);
    }
    return "\"" + std::string(1, ch) + "\"";
  };
  j += "],\"TankRow\":" + std::to_string(TankRow);
  j += ",\"TankCol\":" + std::to_string(TankCol);
  j += ",\"TankX\":" + std::to_string(TankX);
  j += ",\"TankY\":" + std::to_string(TankY);
  j += ",\"SmallCells\":" + std::to_string(SmallCells);
  j += ",\"ZoneMode\":" + letter(ZoneMode);
  j += ",\"SkillLetter\":" + letter(SkillLetter);
  j += std::string(",\"PrizeShown\":") + (PrizeShown ? "true" : "false");
  j += ",\"BombsNear\":" + std::to_string(BombsNear);
  j += ",\"PrevBombsNear\":" + std::to_string(PrevBombsNear);
  j += std::string(",\"FmPresent\":") + (FmPresent ? "true" : "false");
  j += ",\"RandomSeed\":" + std::to_string(RandomSeed);
  j += "}\n";
  return j;
}

namespace {

// A name of the command line as a path: names are UTF-8 on every system (main.cpp
// converts Windows' UTF-16 command line), which a path made of char8_t takes as such
// and passes to Windows' file routines in UTF-16.
std::filesystem::path PathOf(const std::string& name) { return std::u8string(name.begin(), name.end()); }

// The whole of the key script's text; false with the message in error.
bool ReadKeyScript(const Options& options, std::istream& in, std::string& text, std::string& name, std::string& error) {
  name = options.keys_file;
  if (options.keys_text) {
    text = *options.keys_text;
    name = options.keys_text_name;
    return true;
  }
  // No key script at all is not an error: text stays empty and the program runs without keys.
  if (options.keys_file.empty()) return true;
  std::ifstream file;
  std::istream* source = &in;
  if (options.keys_file == "-") {
    name = "standard input";
  } else {
    name = Quoted(options.keys_file, std::string::npos);
    auto cannot = [&](const std::string& why) {
      error = "cannot read the key script " + name + ": " + why;
      return false;
    };
    std::error_code ec;
    const std::filesystem::path path = PathOf(options.keys_file);
    // Tested before opening because some systems open a folder for reading and fail only at the
    // first read. With ec, a path that cannot be examined does not throw here, and the open below
    // finds the reason.
    if (std::filesystem::is_directory(path, ec)) return cannot("it is a directory");
    // Cleared so that a cause left by an earlier call is not reported. The stream library need not
    // set errno, hence the plain message when it is still 0.
    errno = 0;
    file.open(path, std::ios::binary);
    if (!file.is_open()) return cannot(errno ? std::strerror(errno) : "cannot open it");
    source = &file;
  }
  // A stream that cannot be read (closed, a folder, open for writing only) throws
  // from inside the library or only sets its bad bit.
  errno = 0;
  try {
    text = ReadAll(*source);
  } catch (const std::ios_base::failure&) {
    source->setstate(std::ios::badbit);
  }
  if (source->bad()) {
    // Copied before the message is built, since the string work in between may change errno.
    const int cause = errno;
    error = "cannot read the key script " + std::string(source == &in ? "from " : "") + name +
            (cause ? ": " + std::string(std::strerror(cause)) : "");
    return false;
  }
  return true;
}

}  // namespace

// Failures found here are printed to err and give status 2. An exception from the program's run
// passes on to the caller once the sound sink is detached.
Outcome Run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  Outcome outcome;
  auto fail = [&](const std::string& message) {
    err << "zemk-replay: " << message << std::endl;
    outcome.status = 2;
    return outcome;
  };

  // The key script.
  scripted::Recording script;
  {
    std::string text, name, error;
    if (!ReadKeyScript(options, in, text, name, error)) return fail(error);
    try {
      script = scripted::ParseRecording(text);
    } catch (const scripted::ScriptError& e) {
      return fail(name + ": " + e.what());
    }
  }
  // A reference into script: the move into host_options below empties these events, so LastNs and
  // keys.empty() have to be used before it.
  std::vector<scripted::KeyEvent>& keys = script.keys;

  // A recording ends where the live game ended; a key script 5 s after its last event.
  const uint64_t last_ms = (script.LastNs() + scripted::NsPerMs - 1) / scripted::NsPerMs;
  // last_ms is rounded up: a last event at 2300000 ns counts as 3 ms, and the default stop is then
  // 5003 ms. An explicit until_ms wins over a recording's end.
  const bool to_end = !options.until_ms && script.end_ns.has_value();
  uint64_t until_ms = options.until_ms.value_or(to_end ? last_ms : last_ms + DefaultTailMs);
  // A recording stops at its exact nanosecond, while PlanOutputs is given the time in whole
  // milliseconds.
  const uint64_t until_ns = to_end ? *script.end_ns : until_ms * scripted::NsPerMs;

  // ParseArguments makes the same test, but Run accepts Options filled in any other way too.
  if (!options.corrupt.empty() && FindEmbeddedBlock(options.corrupt) == nullptr)
    return fail("--corrupt: no embedded block named " + Quoted(options.corrupt));

  // Every output is checked, and devices and FIFOs opened, before anything runs.
  OutputPlan plan;
  {
    std::string error;
    const char* reason = options.until_ms ? "--until"
                         : to_end         ? "the end of the recording"
                         : keys.empty()   ? "the default without keys"
                                          : "5000 ms after the last key event";
    if (!PlanOutputs(options, until_ms, reason, plan, error)) return fail(error);
  }
  // Sound is kept only for the outputs made of it, so a long run without them stays small.
  const bool keep_sound = plan.wav || plan.opl_log;

  machine::Machine& m = machine::TheMachine();
  scripted::SoundRecorder recorder;
  scripted::ScriptedHost::Options host_options;
  // A clock stored in the script wins over options.clock, even one set by --clock.
  host_options.clock = script.clock.value_or(options.clock);
  host_options.keys = std::move(keys);
  host_options.recorded = script.recorded;
  host_options.times = std::move(script.times);
  host_options.until_ns = until_ns;
  host_options.skip_idle_polls = options.skip_idle_polls;
  host_options.console = [&out](std::string_view line) {  // flushed line by line
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.put('\n');
    out.flush();
  };
  host_options.record_tones = plan.tone_log.has_value();
  scripted::ScriptedHost host(m, std::move(host_options));
  std::unique_ptr<VideoWriter> video;
  if (plan.video) {
    std::string error;
    video =
        std::make_unique<VideoWriter>(*plan.video, *VideoFormatFor(options.video), keep_sound ? &recorder : nullptr);
    if (!video->Start(error)) return fail(error);
    // Each call hands over one frame and returns the time of the next, worked out from the frame
    // count: the first call, for time 0, returns VideoFrameNs(1). The lambda holds video and m by
    // reference, so both must last until the run is over.
    host.SetSeries(0, [&m, &video, k = uint64_t{0}](uint64_t t) mutable {
      video->Frame(m.Shown(t));
      return VideoFrameNs(++k);
    });
  }
  // The machine gets a single sink. With video that is the video writer, which was handed the
  // recorder if a sound file is wanted as well; without either the sink is null.
  machine::SoundSink* sound = video ? static_cast<machine::SoundSink*>(video.get()) : keep_sound ? &recorder : nullptr;

  std::string write_error;
  // Called from captures in the middle of the run. A failure does not stop the program; it is
  // kept, later captures write nothing, and Run reports it at the end.
  auto write = [&](OutputTarget& target, const std::string& bytes) {
    std::string error;
    if (write_error.empty() && !WriteOutput(target, bytes, error)) write_error = error;
  };
  // plan.shots must match options.shots index by index. The lambdas refer to its elements, so plan
  // may not be resized once they are added.
  for (size_t i = 0; i < options.shots.size(); ++i)
    host.AddCapture(options.shots[i].ms * scripted::NsPerMs,
                    [&m, &write, &target = plan.shots[i], t = options.shots[i].ms * scripted::NsPerMs] {
                      // What a viewer saw at that time; a shot after the program's end shows its last screen.
                      write(target, scripted::EncodePng(m.Now() >= t ? m.Shown(t) : m.screen));
                    });
  // StateJson runs inside the capture, so it sees the globals at the requested time and not those
  // of the program's end.
  for (size_t i = 0; i < options.states.size(); ++i)
    host.AddCapture(options.states[i].ms * scripted::NsPerMs,
                    [&write, &target = plan.states[i]] { write(target, StateJson()); });

  // FM is present only if neither --no-fm nor the script turns it off. Both this and the
  // corruption are applied in the setup step, which RunProgram is given along with the program
  // itself.
  host::Program program{ClearGlobalData, ZemkMain, [&](machine::Machine& pc) {
                          pc.opl_present = !options.no_fm && !script.no_fm;
                          if (!options.corrupt.empty()) CorruptEmbeddedBlock(options.corrupt);
                          pc.AttachSound(sound);
                        }};
  host::RunEnd end;
  try {
    end = host::RunProgram(program, host);
  } catch (...) {
    // The machine outlives this function, but recorder and video do not. Both ways out of the run
    // detach the sink, or the machine would keep a pointer to a destroyed object.
    m.AttachSound(nullptr);
    throw;
  }
  m.AttachSound(nullptr);
  outcome.exited = end.exited;
  outcome.exit_code = end.exit_code;
  outcome.end_ns = m.Now();
  outcome.skipped_ns = host.SkippedNs();

  // An output may be our own standard output: what the run printed comes first.
  out.flush();
  // The first step to fail ends the chain and its message is kept. Leaving without a successful
  // Finish destroys the writer, which drops the temporary file and leaves the old output as it
  // was.
  auto write_streamed = [&](std::optional<OutputTarget>& target, auto&& produce) {
    if (!target || !write_error.empty()) return;
    OutputWriter writer(*target);
    std::string error;
    if (!writer.Start(error) || !produce(writer, error) || !writer.Finish(error)) write_error = error;
  };
  // The video is finished first, with the last screen and the end time; if that fails, the sound
  // and tone files below are not started.
  if (std::string error; video && write_error.empty() && !video->Finish(outcome.end_ns, m.screen, error))
    write_error = error;
  write_streamed(plan.wav, [&](OutputWriter& w, std::string& error) {
    if (WriteWav(recorder.events, outcome.end_ns, w)) return true;
    error = "--wav: the run is too long for a WAV file";
    return false;
  });
  // The comma makes the lambda return true in any case: a failed write is remembered by the
  // writer, and Finish reports it.
  write_streamed(plan.opl_log, [&](OutputWriter& w, std::string&) { return WriteOplLog(recorder.events, w), true; });
  write_streamed(plan.tone_log, [&](OutputWriter& w, std::string&) { return WriteToneLog(host.Tones(), w), true; });
  // The program has run to its end by now, yet one failed output still makes the status 2, and the
  // closing line is not printed.
  if (!write_error.empty()) return fail(write_error);

  // The program's own exit code is printed and kept in outcome, but it does not change
  // outcome.status.
  if (outcome.exited)
    out << "exit " << outcome.exit_code << " at " << Millis(outcome.end_ns) << std::endl;
  else
    out << "stopped at " << Millis(outcome.end_ns) << std::endl;
  return outcome;
}

namespace {

constexpr const char* Usage =
    "usage: zemk-replay [--keys FILE | --link URL] [--clock HH:MM:SS.CC] [--until MS] [--no-fm] [--corrupt NAME]\n"
    "                   [--shot MS:FILE.png]... [--state MS:FILE.json]...\n"
    "                   [--wav FILE.wav] [--opl-log FILE] [--tone-log FILE] [--video FILE.mp4|FILE.mkv]\n"
    "Runs the whole ZEMK program on a virtual clock from 0 ms, pressing the keys of the\n"
    "key script (MS down KEY, MS up KEY, MS tap KEY; '-' reads standard input) or of a\n"
    "page's share link (index.html?r=TOKEN or ?clock=...&keys=...).\n"
    "Exit status: 0 after a run, 2 for bad arguments, a bad key script or an output\n"
    "that is refused or cannot be written, 3 when memory runs out (see zemk-replay(6)).\n";

}  // namespace

int Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // Help is given only when it is the sole argument; beside others, --help is refused as unknown.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << Usage;
    return 0;
  }
  try {
    Options options;
    // Only ParseArguments needs this inner handler, as Run returns its own errors in the status.
    // Memory running out in either of them reaches the outer one.
    try {
      options = ParseArguments(args);
    } catch (const UsageError& e) {
      err << "zemk-replay: " << e.what() << std::endl;
      return 2;
    }
    return Run(options, in, out, err).status;
  } catch (const std::bad_alloc&) {
    // Whatever was being built is given up; temporary files are gone with the stack.
    err << "zemk-replay: out of memory" << std::endl;
    return OutOfMemoryStatus;
  }
}

}  // namespace replay
