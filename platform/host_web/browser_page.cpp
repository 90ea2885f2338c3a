// ZEMK in a web page: the page's calls made of its JavaScript (page/library_zemk.js),
// the functions the page calls (keys, game pads, focus, sound, the start and restart buttons),
// and the program's main: one run of the game after another, live on the shared
// real-time host, or from the address's key script on the scripted host.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/startup.h"
#include "game/state.h"
#include "platform/host_common/gamepad.h"
#include "platform/host_common/paced_replay.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_common/realtime_host.h"
#include "platform/host_common/recorder.h"
#include "platform/host_scripted/scripted_host.h"
#include "platform/host_scripted/share_link.h"
#include "platform/host_web/dom_keys.h"
#include "platform/host_web/page_audio.h"
#include "platform/host_web/page_calls.h"
#include "platform/host_web/page_frontend.h"
#include "platform/host_web/page_options.h"
#include "platform/host_web/quiet_stretches.h"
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
    // A replay watched faster is silent (its sound would come out at the wrong pace).
    audio_.Hold(replay_ != nullptr && replay_->Fast());
    // A sound came while the page's audio output rested.
    if (audio_.TakeWake()) zemk_js_audio_resume();
    zemk_js_sleep(ns == Forever ? std::numeric_limits<double>::infinity() : static_cast<double>(ns) / 1e6,
                  wake_on_input ? 1 : 0);
  }
  void ShowRows(const uint32_t* rgba, int first, int last) override { zemk_js_show_rows(rgba, first, last); }
  machine::TimeOfDay LocalTime() override {
    int t[4] = {};
    zemk_js_local_time(t);
    return {t[0], t[1], t[2], t[3]};
  }
  void Console(std::string_view line) override { zemk_js_console(line.data(), static_cast<int>(line.size())); }
  void ToggleFullscreen() override { zemk_js_toggle_fullscreen(); }
  void Watching(const host::PacedReplayHost* replay) { replay_ = replay; }

 private:
  web_host::PageAudio& audio_;
  const host::PacedReplayHost* replay_ = nullptr;
};

// Where the pads' keys go: to the running game, as the page's keyboard keys do.
class PadKeysToGame final : public host::InputSink {
 public:
  void Key(const host::KeyInput& input) override;
  void FocusLost() override {}
  void Quit() override {}
};

struct Page {
  web_host::PageAudio audio{AudioBlock};
  host::GamepadKeys pads;
  PadKeysToGame pad_keys;
  JsPage calls{audio};
  float audio_block[AudioBlock] = {};
  web_host::PageFrontend* front = nullptr;  // the running game's front end, if any
  host::Recorder recorder;                  // of the game running or last run
  host::PacedReplayHost* replay = nullptr;  // while a key script plays
  bool only_watched = false;                // the last run was a replay the viewer never took over
  bool start_asked = false;
  bool restart_asked = false;
  // What the viewer of a replay asked for, kept for the next run of it.
  unsigned speed = 1;
  bool skip = false;
  std::string script;      // the text of the keys being played
  std::string share_text;  // what the last share link holds
  std::string token;       // and its token
  double total_ms = 0;     // the replay's length: its hand-over or stop time
  double watch[4] = {};

  // The player's keys count once the game runs live.
  bool KeysToGame() const { return front != nullptr && (replay == nullptr || replay->Live()); }
};

Page& ThePage() {
  static Page page;
  return page;
}

void PadKeysToGame::Key(const host::KeyInput& input) {
  Page& page = ThePage();
  if (page.KeysToGame()) page.front->Key(input);
}

void WaitFor(const bool& flag) {
  while (!flag) ThePage().calls.Sleep(web_host::PageCalls::Forever, true);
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
    script_options.recorded = options.recorded;
    script_options.times = options.times;
    if (options.until_ms) script_options.until_ns = *options.until_ms * scripted::NsPerMs;
    script_options.record_tones = false;
    script_options.recorder = &page.recorder;
    page.recorder.Begin(script_options.clock, !options.no_fm);
    scripted::ScriptedHost script(m, std::move(script_options));
    host::PacedReplayHost replay(m, script, live, front, options.HandoverNs());
    if (options.keys) replay.SetQuietStretches(web_host::QuietStretches(*options.keys));
    page.total_ms =
        options.until_ms ? static_cast<double>(*options.until_ms) : static_cast<double>(options.HandoverNs()) / 1e6;
    replay.SetSpeed(page.speed);
    replay.SetSkip(page.skip);
    page.replay = &replay;
    page.calls.Watching(&replay);
    const bool fm = !options.no_fm;
    end = host::RunProgram({ClearGlobalData, ZemkMain, [fm](machine::Machine& pc) { pc.opl_present = fm; }}, replay);
    page.calls.Watching(nullptr);
    page.only_watched = !replay.Live();
    page.replay = nullptr;
  } else {
    page.only_watched = false;
    end = host::RunProgram({ClearGlobalData, ZemkMain}, live);
  }
  page.front = nullptr;
  return end.exited;
}

}  // namespace

extern "C" {

// Where the page writes a KeyboardEvent's code (ASCII, NUL-terminated) for zemk_key:
// no allocation and no runtime helper for one short string an event.
EMSCRIPTEN_KEEPALIVE char* zemk_key_code() {
  static char code[64];
  return code;
}

// A KeyboardEvent; 1 when the page must not act on it.
EMSCRIPTEN_KEEPALIVE int zemk_key(const char* code, int down, int repeat, int alt, int ctrl) {
  Page& page = ThePage();
  const std::optional<host::UsbKey> key = web_host::UsbKeyForDomCode(code);
  if (key && page.KeysToGame()) page.front->Key({*key, down != 0, repeat != 0, ctrl != 0, alt != 0});
  return web_host::GameTakes(code) ? 1 : 0;
}

// A pad of the standard mapping (gamepad.js): its button bits in the standard
// order, its left stick and its triggers' travel.
EMSCRIPTEN_KEEPALIVE void zemk_gamepad(int index, int buttons, double x, double y, double left_trigger,
                                       double right_trigger) {
  host::PadState state;
  state.buttons = static_cast<uint32_t>(buttons);
  state.left_x = static_cast<float>(x);
  state.left_y = static_cast<float>(y);
  state.left_trigger = static_cast<float>(left_trigger);
  state.right_trigger = static_cast<float>(right_trigger);
  Page& page = ThePage();
  page.pads.Update(index, state, page.pad_keys);
}

// The pad is gone: what it held is let go.
EMSCRIPTEN_KEEPALIVE void zemk_gamepad_gone(int index) {
  Page& page = ThePage();
  page.pads.Remove(index, page.pad_keys);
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

// A replay's viewer: its speed (1, 2, 4) and whether the stretches with no key down are skipped.
EMSCRIPTEN_KEEPALIVE void zemk_watch(int speed, int skip) {
  Page& page = ThePage();
  page.speed = speed > 0 ? static_cast<unsigned>(speed) : 1u;
  page.skip = skip != 0;
  if (page.replay != nullptr) {
    page.replay->SetSpeed(page.speed);
    page.replay->SetSkip(page.skip);
  }
}

// "Play from here": the viewer takes the keys now.
EMSCRIPTEN_KEEPALIVE void zemk_play_from_here() {
  if (ThePage().replay != nullptr) ThePage().replay->HandOverNow();
}

// The replay's progress: milliseconds played, its length, 1 once the keys are the
// player's, 1 while it plays (all 0 on a live game).
EMSCRIPTEN_KEEPALIVE double* zemk_watch_status() {
  Page& page = ThePage();
  double* w = page.watch;
  if (page.replay != nullptr) {
    w[0] = static_cast<double>(page.replay->PlayedNs()) / 1e6;
    w[1] = page.total_ms;
    w[2] = page.replay->Live() ? 1 : 0;
    w[3] = 1;
  } else {
    w[3] = 0;
  }
  return w;
}

// Share: the token of a link of the game so far, and its text (for the download). A
// replay only watched, not played on, is shared whole, as it was opened.
EMSCRIPTEN_KEEPALIVE const char* zemk_share_link() {
  Page& page = ThePage();
  const bool watching = page.replay != nullptr ? !page.replay->Live() : page.only_watched;
  page.share_text = watching ? page.script : page.recorder.Text();
  page.token = scripted::EncodeLink(page.share_text);
  return page.token.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* zemk_share_text() { return ThePage().share_text.c_str(); }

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
    page.script = options.script;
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
