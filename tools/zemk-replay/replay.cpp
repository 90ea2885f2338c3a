#include "tools/zemk-replay/replay.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "game/startup.h"
#include "game/state.h"
#include "platform/bgi_blocks.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_scripted/key_script.h"
#include "platform/host_scripted/output_files.h"
#include "platform/host_scripted/scripted_host.h"
#include "platform/machine/sound_render.h"
#include "platform/pc.h"

namespace replay {

namespace {

constexpr uint64_t kDefaultTailMs = 5000;

bool ParseNumber(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

machine::TimeOfDay ParseClock(const std::string& text) {
  // HH:MM:SS.CC
  machine::TimeOfDay t;
  uint64_t h = 0, m = 0, s = 0, c = 0;
  bool ok = text.size() == 11 && text[2] == ':' && text[5] == ':' && text[8] == '.' &&
            ParseNumber(std::string_view(text).substr(0, 2), h) && ParseNumber(std::string_view(text).substr(3, 2), m) &&
            ParseNumber(std::string_view(text).substr(6, 2), s) && ParseNumber(std::string_view(text).substr(9, 2), c) &&
            h < 24 && m < 60 && s < 60;
  if (!ok) throw UsageError("--clock wants HH:MM:SS.CC, got \"" + text + "\"");
  t.hour = static_cast<int>(h);
  t.minute = static_cast<int>(m);
  t.second = static_cast<int>(s);
  t.hundredths = static_cast<int>(c);
  return t;
}

TimedFile ParseTimedFile(const std::string& option, const std::string& text) {
  size_t colon = text.find(':');
  TimedFile f;
  if (colon == std::string::npos || !ParseNumber(std::string_view(text).substr(0, colon), f.ms) ||
      f.ms > scripted::MaxScriptMs || colon + 1 == text.size())
    throw UsageError(option + " wants MS:FILE, got \"" + text + "\"");
  f.path = text.substr(colon + 1);
  return f;
}

std::string Millis(uint64_t ns) { return std::to_string(ns / scripted::NsPerMs); }

std::string ReadAll(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string FormatMs(uint64_t ns) {
  uint64_t us = ns / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(us / 1000),
                static_cast<unsigned long long>(us % 1000));
  return text;
}

Options ParseArguments(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " wants a value");
      return args[++i];
    };
    if (a == "--keys") {
      o.keys_file = value();
      if (o.keys_file.empty()) throw UsageError("--keys wants a file name");
    } else if (a == "--clock") {
      o.clock = ParseClock(value());
    } else if (a == "--until") {
      uint64_t ms = 0;
      const std::string& v = value();
      if (!ParseNumber(v, ms) || ms > scripted::MaxScriptMs)
        throw UsageError("--until wants a time in milliseconds, got \"" + v + "\"");
      o.until_ms = ms;
    } else if (a == "--no-fm") {
      o.no_fm = true;
    } else if (a == "--corrupt") {
      o.corrupt = value();
      if (FindEmbeddedBlock(o.corrupt) == nullptr) throw UsageError("--corrupt: no embedded block named \"" + o.corrupt + "\"");
    } else if (a == "--shot") {
      o.shots.push_back(ParseTimedFile(a, value()));
    } else if (a == "--state") {
      o.states.push_back(ParseTimedFile(a, value()));
    } else if (a == "--wav" || a == "--opl-log" || a == "--tone-log") {
      std::string& path = a == "--wav" ? o.wav : a == "--opl-log" ? o.opl_log : o.tone_log;
      path = value();
      if (path.empty()) throw UsageError(a + " wants a file name");
    } else {
      throw UsageError("unknown argument \"" + a + "\"");
    }
  }
  return o;
}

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

Outcome Run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  Outcome outcome;
  auto fail = [&](const std::string& message) {
    err << "zemk-replay: " << message << std::endl;
    outcome.status = 2;
    return outcome;
  };

  // The key script.
  std::vector<scripted::KeyEvent> keys;
  {
    std::string text;
    std::string name = options.keys_file;
    if (options.keys_text) {
      text = *options.keys_text;
      name = "keys";
    } else if (options.keys_file == "-") {
      text = ReadAll(in);
      name = "standard input";
    } else if (!options.keys_file.empty()) {
      std::error_code ec;
      std::ifstream file;
      if (!std::filesystem::is_directory(options.keys_file, ec)) file.open(options.keys_file, std::ios::binary);
      if (!file.is_open()) return fail("cannot read key script " + options.keys_file);
      try {
        text = ReadAll(file);
      } catch (const std::exception&) {
        return fail("cannot read key script " + options.keys_file);
      }
      if (file.bad()) return fail("cannot read key script " + options.keys_file);
    }
    try {
      keys = scripted::ParseKeyScript(text);
    } catch (const scripted::ScriptError& e) {
      return fail(name + ": " + e.what());
    }
  }

  // Every output must be writable before anything runs.
  std::vector<std::string> outputs;
  for (const TimedFile& f : options.shots) outputs.push_back(f.path);
  for (const TimedFile& f : options.states) outputs.push_back(f.path);
  for (const std::string* p : {&options.wav, &options.opl_log, &options.tone_log})
    if (!p->empty()) outputs.push_back(*p);
  for (const std::string& path : outputs) {
    std::string error;
    if (!scripted::CanCreate(path, error)) return fail(error);
  }

  uint64_t last_ms = keys.empty() ? 0 : keys.back().ms;
  uint64_t until_ms = options.until_ms.value_or(last_ms + kDefaultTailMs);

  if (!options.corrupt.empty() && FindEmbeddedBlock(options.corrupt) == nullptr)
    return fail("--corrupt: no embedded block named \"" + options.corrupt + "\"");

  machine::Machine& m = machine::TheMachine();
  scripted::SoundRecorder recorder;
  scripted::ScriptedHost::Options host_options;
  host_options.clock = options.clock;
  host_options.keys = std::move(keys);
  host_options.until_ns = until_ms * scripted::NsPerMs;
  host_options.skip_idle_polls = options.skip_idle_polls;
  host_options.console = &out;
  scripted::ScriptedHost host(m, std::move(host_options));

  std::string write_error;
  auto write = [&](const std::string& path, const std::string& bytes) {
    std::string error;
    if (write_error.empty() && !scripted::WriteFileAtomically(path, bytes, error)) write_error = error;
  };
  for (const TimedFile& f : options.shots)
    host.AddCapture(f.ms * scripted::NsPerMs, [&m, &write, path = f.path] { write(path, scripted::EncodePng(m.screen)); });
  for (const TimedFile& f : options.states)
    host.AddCapture(f.ms * scripted::NsPerMs, [&write, path = f.path] { write(path, StateJson()); });

  host::Program program{ClearGlobalData, ZemkMain, [&](machine::Machine& pc) {
                          pc.opl_present = !options.no_fm;
                          if (!options.corrupt.empty()) CorruptEmbeddedBlock(options.corrupt);
                          pc.AttachSound(&recorder);
                        }};
  host::RunEnd end;
  try {
    end = host::RunProgram(program, host);
  } catch (...) {
    m.AttachSound(nullptr);
    throw;
  }
  m.AttachSound(nullptr);
  outcome.exited = end.exited;
  outcome.exit_code = end.exit_code;
  outcome.end_ns = m.Now();
  outcome.skipped_ns = host.SkippedNs();

  if (!options.wav.empty())
    write(options.wav, scripted::EncodeWav(machine::RenderOffline(recorder.events, outcome.end_ns), machine::SampleRate));
  if (!options.opl_log.empty()) {
    std::string log;
    char line[64];
    for (const machine::SoundEvent& e : recorder.events) {
      if (e.kind != machine::SoundEvent::OplWrite) continue;
      std::snprintf(line, sizeof line, "%s %02X %02X\n", FormatMs(e.time_ns).c_str(), e.reg, e.value);
      log += line;
    }
    write(options.opl_log, log);
  }
  if (!options.tone_log.empty()) {
    std::string log;
    for (const scripted::ToneRecord& t : host.Tones())
      log += FormatMs(t.time_ns) + (t.on ? " on " + std::to_string(t.hz) : std::string(" off")) + "\n";
    write(options.tone_log, log);
  }
  if (!write_error.empty()) return fail(write_error);

  if (outcome.exited)
    out << "exit " << outcome.exit_code << " at " << Millis(outcome.end_ns) << std::endl;
  else
    out << "stopped at " << Millis(outcome.end_ns) << std::endl;
  return outcome;
}

namespace {

constexpr const char* kUsage =
    "usage: zemk-replay [--keys FILE] [--clock HH:MM:SS.CC] [--until MS] [--no-fm] [--corrupt NAME]\n"
    "                   [--shot MS:FILE.png]... [--state MS:FILE.json]...\n"
    "                   [--wav FILE.wav] [--opl-log FILE] [--tone-log FILE]\n"
    "Runs the whole ZEMK program on a virtual clock from 0 ms, pressing the keys of the\n"
    "key script (MS down KEY, MS up KEY, MS tap KEY; '-' reads standard input).\n";

}  // namespace

int Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return 0;
  }
  Options options;
  try {
    options = ParseArguments(args);
  } catch (const UsageError& e) {
    err << "zemk-replay: " << e.what() << std::endl;
    return 2;
  }
  return Run(options, in, out, err).status;
}

}  // namespace replay
