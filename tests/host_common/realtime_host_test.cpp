// The shared real-time host against a front end whose clock and events the test
// controls: when a key reaches the game, when the host sleeps, what it shows.
#include "platform/host_common/realtime_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_common/program_runner.h"
#include "platform/pc.h"

namespace {

using host::KeyInput;
using host::Millisecond;
namespace usb = host::usb;

constexpr uint8_t ScanLeft = 75;

// A front end on a clock that moves only when the host reads it (a little each
// time, as real time passes while a program runs) or sleeps.
class FakeFrontend : public host::Frontend {
 public:
  struct Event {
    uint64_t at_ns;
    KeyInput key;
  };

  uint64_t NowNs() override { return now_ += TickNs; }
  void PumpEvents(host::InputSink& sink) override {
    while (!events.empty() && events.front().at_ns <= now_) {
      sink.Key(events.front().key);
      events.pop_front();
    }
    if (quit_at && *quit_at <= now_) sink.Quit();
  }
  void WaitEvents(uint64_t deadline_ns) override {
    ++sleeps;
    uint64_t wake = deadline_ns;
    if (!events.empty()) wake = std::min(wake, events.front().at_ns);
    if (quit_at) wake = std::min(wake, *quit_at);
    ASSERT_NE(wake, UINT64_MAX) << "the host slept with nothing to wake it";
    now_ = std::max(now_, wake);
  }
  void SleepUntil(uint64_t deadline_ns) override { now_ = std::max(now_, deadline_ns); }
  void Present(const machine::FrameBuffer& screen) override { frames.push_back({now_, screen.changes}); }
  bool NeedsRedraw() override { return false; }
  uint64_t FrameNs() override { return FramePeriod; }
  void ToggleFullscreen() override {}
  machine::TimeOfDay LocalTime() override { return {}; }
  void Console(std::string_view) override {}

  void Press(uint64_t at_ns, host::UsbKey key, bool down = true, bool repeat = false) {
    events.push_back({at_ns, {key, down, repeat, false, false}});
  }

  static constexpr uint64_t TickNs = 100;  // ns of real time per look at the clock
  static constexpr uint64_t FramePeriod = 16 * Millisecond;
  std::deque<Event> events;
  std::optional<uint64_t> quit_at;
  int sleeps = 0;
  struct Frame {
    uint64_t at_ns;
    uint64_t changes;
  };
  std::vector<Frame> frames;

 private:
  uint64_t now_ = 0;
};

class RealTimeHostTest : public ::testing::Test {
 protected:
  void SetUp() override { session_.emplace(host::Program{}, host_); }
  void TearDown() override { session_.reset(); }
  static machine::Machine& M() { return machine::TheMachine(); }

  FakeFrontend front_;
  host::RealTimeHost host_{machine::TheMachine(), front_};

 private:
  std::optional<host::Session> session_;
};

// One pass of a loop shaped like the play loop: it begins, empties the buffer and
// reads the port eight times, as the four directions' bomb and move tests do.
std::vector<uint8_t> Pass() {
  NoteLoopPass();
  while (KeyWaiting()) TakeKey();
  std::vector<uint8_t> reads;
  for (int i = 0; i < 8; ++i) reads.push_back(ReadScanCode());
  return reads;
}

TEST_F(RealTimeHostTest, InThePlayLoopAKeyReachesTheGameOnlyAtTheStartOfAPass) {
  // Presses at many moments, while the loop runs and while it sleeps between passes.
  uint64_t t = 0;
  for (int i = 0; i < 40; ++i) {
    t += 3 * Millisecond + static_cast<uint64_t>(i) * 37'000;
    front_.Press(t, usb::ArrowLeft, true);
    front_.Press(t + 40 * Millisecond, usb::ArrowLeft, false);
    t += 80 * Millisecond;
  }
  int presses_seen = 0;
  uint8_t last = 0;
  for (int pass = 0; pass < 200000 && (!front_.events.empty() || presses_seen < 40); ++pass) {
    const std::vector<uint8_t> reads = Pass();
    for (uint8_t r : reads) ASSERT_EQ(r, reads[0]) << "a key event arrived between two reads of pass " << pass;
    if (reads[0] == ScanLeft && last != ScanLeft) ++presses_seen;
    last = reads[0];
  }
  EXPECT_EQ(presses_seen, 40);
  EXPECT_GT(front_.sleeps, 40) << "an idle play loop sleeps";
}

TEST_F(RealTimeHostTest, AReadThatSleptNeverSeesTheKeyThatWokeIt) {
  front_.Press(50 * Millisecond, usb::ArrowLeft);
  std::vector<uint8_t> reads;
  int sleeps_before = 0;
  while (reads.empty() || reads.back() != ScanLeft) {
    sleeps_before = front_.sleeps;
    reads.push_back(ReadScanCode());
    ASSERT_LT(reads.size(), 100000u);
  }
  EXPECT_EQ(front_.sleeps, sleeps_before) << "the read that saw the key did not sleep";
  ASSERT_GE(reads.size(), 2u);
  EXPECT_NE(reads[reads.size() - 2], ScanLeft);
  EXPECT_GE(M().Now(), 50 * Millisecond);
  EXPECT_LT(M().Now(), 51 * Millisecond);
}

TEST_F(RealTimeHostTest, KeysArriveDuringWaitsAndNoFasterThanTheKeyboardSendsThem) {
  // A press and its release reported at once are two events 2 ms apart; a game that
  // only waits sees them change the port between its waits.
  front_.Press(1 * Millisecond, usb::ArrowLeft, true);
  front_.Press(1 * Millisecond, usb::ArrowLeft, false);
  std::vector<std::pair<uint64_t, uint8_t>> seen;
  while (M().Now() < 10 * Millisecond) {
    SpinDelay(1);
    if (seen.empty() || seen.back().second != M().keyboard.LastByte())
      seen.emplace_back(M().Now(), M().keyboard.LastByte());
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].second, ScanLeft);
  EXPECT_EQ(seen[2].second, ScanLeft + 128);
  EXPECT_LE(seen[1].first, 2 * Millisecond);
  EXPECT_GE(seen[2].first - seen[1].first, host::RealTimeHost::KeySpacingNs - 50'000);
}

TEST_F(RealTimeHostTest, HeldKeysRepeatLikeAPcKeyboardWhateverTheSystemRepeats) {
  front_.Press(0, usb::ArrowLeft, true);
  front_.Press(30 * Millisecond, usb::ArrowLeft, true, true);  // the system's own repeats: ignored
  front_.Press(60 * Millisecond, usb::ArrowLeft, true, true);
  front_.Press(750 * Millisecond, usb::ArrowLeft, false);
  std::vector<uint64_t> makes;
  uint64_t events = M().keyboard.Events();
  while (M().Now() < 800 * Millisecond) {
    SpinDelay(25);
    if (M().keyboard.Events() != events && M().keyboard.LastByte() == ScanLeft)
      makes.push_back(M().Now() / Millisecond);
    events = M().keyboard.Events();
  }
  // The press, then repeats 500 ms after it and every 100 ms.
  EXPECT_EQ(makes, (std::vector<uint64_t>{1, 501, 601, 701}));
  EXPECT_EQ(M().keyboard.LastByte(), ScanLeft + 128);
}

TEST_F(RealTimeHostTest, TimedWaitsEndAtTheirTimeNeverBefore) {
  for (int units : {1, 25, 125, 6000}) {
    const uint64_t start = M().Now();
    SpinDelay(static_cast<uint16_t>(units));
    const uint64_t took = M().Now() - start;
    const uint64_t asked = static_cast<uint64_t>(units) * machine::NsPerDelayUnit;
    EXPECT_GE(took, asked);
    EXPECT_LT(took, asked + 20'000) << units;
  }
}

TEST_F(RealTimeHostTest, FirstChangeAfterAQuietSpellIsShownAtOnceThenOncePerFrame) {
  SpinDelay(25 * 100);  // 100 ms of nothing
  const size_t before = front_.frames.size();
  const uint64_t changed_at = M().Now();
  for (int step = 0; step < 20; ++step) {
    M().screen.Set(step, 0, 14);
    SpinDelay(25 * 5);  // a slide step
  }
  ASSERT_GT(front_.frames.size(), before);
  EXPECT_LT(front_.frames[before].at_ns - changed_at, 10'000u) << "shown within microseconds";
  for (size_t i = before + 1; i < front_.frames.size(); ++i)
    EXPECT_GE(front_.frames[i].at_ns - front_.frames[i - 1].at_ns, FakeFrontend::FramePeriod);
  // 100 ms of changes: about one frame in 16 ms, the last change shown too.
  EXPECT_LE(front_.frames.size() - before, 8u);
  SpinDelay(25 * 20);
  EXPECT_EQ(front_.frames.back().changes, M().screen.changes);
}

TEST_F(RealTimeHostTest, ClosingTheWindowEndsTheProgramWithCode255) {
  front_.quit_at = 5 * Millisecond;
  try {
    for (;;) ReadScanCode();
  } catch (const machine::ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  EXPECT_LT(M().Now(), 7 * Millisecond);
}

}  // namespace
