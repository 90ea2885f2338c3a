// The recording of a game played on the real-time host, replayed by zemk-replay, is
// the same game: a front end whose clock and keys the test controls plays the whole
// program (with the computing time a real one takes between its looks at the clock),
// and the replay of what the host recorded ends on the same screen and state.
#include "platform/host_common/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "game/startup.h"
#include "game/state.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_common/realtime_host.h"
#include "platform/host_common/usb_keys.h"
#include "platform/host_scripted/key_script.h"
#include "tools/zemk-replay/replay.h"

namespace {

using host::Millisecond;
namespace usb = host::usb;

// A wall clock that moves on by itself between the host's readings (by a step that
// varies, as a real program's computing does) and over its sleeps.
class ScriptedFrontend : public host::Frontend {
 public:
  struct Event {
    uint64_t at_ns;
    host::UsbKey key;
    bool down;
  };
  std::deque<Event> events;
  uint64_t close_at_ns = UINT64_MAX;

  uint64_t NowNs() override {
    now_ += 50 + (++reads_ * 7919) % 900;
    return now_;
  }
  void PumpEvents(host::InputSink& sink) override {
    while (!events.empty() && events.front().at_ns <= now_) {
      sink.Key({events.front().key, events.front().down, false, false, false, 0});
      events.pop_front();
    }
    if (now_ >= close_at_ns) sink.Quit();
  }
  void WaitEvents(uint64_t deadline_ns) override {
    uint64_t wake = std::min(deadline_ns, close_at_ns);
    if (!events.empty()) wake = std::min(wake, events.front().at_ns);
    now_ = std::max(now_, wake);
  }
  void SleepUntil(uint64_t deadline_ns) override { now_ = std::max(now_, deadline_ns); }
  void Present(const machine::FrameBuffer&) override {}
  bool NeedsRedraw() override { return false; }
  uint64_t FrameNs() override { return 16 * Millisecond; }
  void ToggleFullscreen() override {}
  machine::TimeOfDay LocalTime() override { return machine::TimeOfDayAfter({17, 42, 5, 31}, now_); }
  void Console(std::string_view) override {}

 private:
  uint64_t now_ = 0;
  uint64_t reads_ = 0;
};

struct Press {
  uint64_t at_ms;
  host::UsbKey key;
  uint64_t held_ms;
};

struct Game {
  const char* name;
  std::vector<Press> presses;
  uint64_t close_ms;  // the window closes then (unless the game quit before)
};

// Title, credits, level, Enter, the taunt: on the field of that level.
std::vector<Press> ToField(host::UsbKey level, std::vector<Press> then) {
  std::vector<Press> p = {{1500, usb::Space, 80},
                          {2700, usb::Space, 80},
                          {3900, level, 80},
                          {4600, usb::Enter, 90},
                          {6200, usb::Space, 70}};
  p.insert(p.end(), then.begin(), then.end());
  return p;
}

struct Outcome {
  machine::FrameBuffer screen;
  std::string state;
  std::string last_line;
};

TEST(Recording, ALiveGameReplaysAsTheSameGame) {
  const Game games[] = {
      {"title, then closed", {{900, usb::Space, 60}}, 2500},
      {"a walk, an arrow held through repeats",
       ToField(usb::Digit1, {{7500, usb::ArrowUp, 60}, {8200, usb::ArrowLeft, 1400}}), 11000},
      {"the small board, keys in quick taps",
       ToField(static_cast<host::UsbKey>(usb::Digit1 + 2), {{7400, usb::ArrowUp, 30},
                                                            {7480, usb::ArrowUp, 30},
                                                            {7560, usb::ArrowLeft, 30},
                                                            {7900, usb::ArrowLeft, 700}}),
       10500},
      {"the quit prompt answered N, then Y",
       ToField(static_cast<host::UsbKey>(usb::Digit1 + 1), {{7400, usb::Escape, 80},
                                                            {8000, static_cast<host::UsbKey>(usb::A + 13), 80},
                                                            {8600, usb::ArrowUp, 80},
                                                            {9300, usb::Escape, 80},
                                                            {9900, static_cast<host::UsbKey>(usb::A + 24), 80}}),
       20000},
  };
  for (const Game& g : games) {
    SCOPED_TRACE(g.name);
    ScriptedFrontend front;
    for (const Press& p : g.presses) {
      front.events.push_back({p.at_ms * Millisecond, p.key, true});
      front.events.push_back({(p.at_ms + p.held_ms) * Millisecond, p.key, false});
    }
    std::stable_sort(front.events.begin(), front.events.end(),
                     [](const auto& a, const auto& b) { return a.at_ns < b.at_ns; });
    front.close_at_ns = g.close_ms * Millisecond;
    host::Recorder recorder;
    host::RunEnd live_end;
    {
      host::RealTimeHost host(machine::TheMachine(), front);
      host.RecordInto(&recorder);
      live_end = host::RunProgram({ClearGlobalData, ZemkMain}, host);
    }
    const Outcome live{machine::TheMachine().screen, replay::StateJson(), ""};
    const scripted::Recording parsed = scripted::ParseRecording(recorder.Text());
    ASSERT_TRUE(parsed.end_ns.has_value()) << recorder.Text();

    replay::Options options;
    options.keys_text = recorder.Text();
    std::istringstream in;
    std::ostringstream out, err;
    ASSERT_EQ(replay::Run(options, in, out, err).status, 0) << err.str();
    const Outcome replayed{machine::TheMachine().screen, replay::StateJson(), out.str()};

    EXPECT_EQ(replayed.state, live.state) << recorder.Text();
    bool same_screen = true;
    for (int y = 0; y < machine::ScreenHeight && same_screen; ++y)
      for (int x = 0; x < machine::ScreenWidth && same_screen; ++x)
        same_screen = replayed.screen.Rgb(x, y) == live.screen.Rgb(x, y);
    EXPECT_TRUE(same_screen) << recorder.Text();
    const std::string ending = live_end.exit_code == 1 ? "exit 1 at " : "stopped at ";
    EXPECT_NE(replayed.last_line.find(ending), std::string::npos) << replayed.last_line;
  }
}

}  // namespace
