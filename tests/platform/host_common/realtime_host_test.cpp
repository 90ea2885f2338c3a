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
#include "platform/pc/pc.h"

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

  uint64_t NowNs() override {
    ++clock_reads;
    now_ += TickNs;
    if (watched != nullptr && watched->Events() != watched_events) {
      watched_events = watched->Events();
      deliveries.push_back({now_, watched->LastByte(), machine::TheMachine().Now()});
    }
    return now_;
  }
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

  uint64_t Peek() const { return now_; }
  void Press(uint64_t at_ns, host::UsbKey key, bool down = true, bool repeat = false) {
    events.push_back({at_ns, {key, down, repeat, false, false, at_ns}});
  }

  static constexpr uint64_t TickNs = 100;  // ns of real time per look at the clock
  // Every key event the keyboard received, seen at the host's next look at the clock.
  struct Delivery {
    uint64_t at_ns;
    uint8_t byte;
    uint64_t machine_ns;  // machine time then
  };
  const machine::Keyboard* watched = nullptr;
  uint64_t watched_events = 0;
  std::vector<Delivery> deliveries;
  uint64_t clock_reads = 0;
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
  // The press (seen at the end of the wait it came in), then repeats 500 ms after it
  // and every 100 ms, each seen at the end of its wait: the waits lie on the
  // program's own grid of 1 ms, and a repeat a little after 500 ms comes in the one
  // that ends at 501.
  EXPECT_EQ(makes, (std::vector<uint64_t>{1, 501, 601, 701}));
  EXPECT_EQ(M().keyboard.LastByte(), ScanLeft + 128);
}

machine::Machine& M() { return machine::TheMachine(); }

// A program that waits `wait_units` delay units again and again, looking at the
// buffer between waits (or only looks, with no wait), and takes every key it finds.
// Ends when the window closes; returns when each key was taken.
std::vector<uint64_t> TakeKeysBetweenWaits(uint16_t wait_units) {
  std::vector<uint64_t> taken;
  try {
    for (;;) {
      if (wait_units > 0) SpinDelay(wait_units);
      for (int look = 0; look < 10; ++look) {
        while (KeyWaiting()) {
          TakeKey();
          taken.push_back(machine::TheMachine().Now());
        }
      }
    }
  } catch (const machine::ProgramExit&) {
  }
  return taken;
}

struct RepeatCase {
  uint16_t wait_units;  // 0: a program that only polls
  uint64_t press_ns;
  uint64_t hold_ns;
};

// Presses inside waits of 0.5 ms to 1 s (and in a polling loop), held from a
// quarter of a second to more than a second: the keyboard gets the make codes when
// a PC keyboard sends them (the press, then 500 ms after it and every 100 ms while
// held), never early and never several at once, and the program takes each at its
// next look. The host sleeps all the while.
TEST(RealTimeHostKeys, HeldKeysRepeatFromThePressWhateverTheProgramWaitsFor) {
  constexpr uint8_t ScanSpace = 57;
  constexpr uint64_t Tolerance = host::RealTimeHost::KeySpacingNs + Millisecond;
  std::vector<RepeatCase> cases;
  for (uint64_t hold_ms : {250, 350, 450, 600, 1200}) {
    const uint64_t hold = hold_ms * Millisecond;
    cases.push_back({0, 50 * Millisecond, hold});
    for (uint16_t units : {uint16_t{12}, uint16_t{125}, uint16_t{2500}, uint16_t{25000}}) {  // 0.48 ms to 1 s
      const uint64_t wait = units * machine::NsPerDelayUnit;
      cases.push_back({units, 2 * wait + wait * 9 / 10, hold});  // late in the third wait
      cases.push_back({units, 3 * wait + wait / 10, hold});      // early in the fourth
    }
  }
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "wait " << c.wait_units << " units, press at " << c.press_ns / 1000
                                    << " us, held " << c.hold_ns / Millisecond << " ms");
    FakeFrontend front;
    host::RealTimeHost host(M(), front);
    host::Session session(host::Program{}, host);
    front.watched = &M().keyboard;
    front.watched_events = M().keyboard.Events();
    front.Press(c.press_ns, usb::Space, true);
    front.Press(c.press_ns + c.hold_ns, usb::Space, false);
    front.quit_at = c.press_ns + c.hold_ns + 1500 * Millisecond;

    const std::vector<uint64_t> taken = TakeKeysBetweenWaits(c.wait_units);

    std::vector<uint64_t> model{c.press_ns};
    for (uint64_t t = c.press_ns + host::TypematicDelayNs; t < c.press_ns + c.hold_ns; t += host::TypematicIntervalNs)
      model.push_back(t);
    std::vector<uint64_t> sent, sent_machine;
    for (const FakeFrontend::Delivery& d : front.deliveries)
      if (d.byte == ScanSpace) {
        sent.push_back(d.at_ns);
        sent_machine.push_back(d.machine_ns);
      }
    ASSERT_EQ(sent.size(), model.size());
    ASSERT_EQ(taken.size(), model.size());
    const uint64_t wait = c.wait_units * machine::NsPerDelayUnit;
    // The end of a wait is slept through without looking at events.
    const uint64_t late = Tolerance + std::min(wait, host::RealTimeHost::PreciseTailNs);
    for (size_t i = 0; i < model.size(); ++i) {
      EXPECT_GE(sent[i], model[i]) << "make " << i << " early";
      EXPECT_LE(sent[i], model[i] + late) << "make " << i << " late";
      EXPECT_GE(taken[i], sent_machine[i]) << "make " << i;
      EXPECT_LE(taken[i], model[i] + wait + Tolerance) << "make " << i << " taken a look late";
    }
    // A host that spins reads its clock thousands of times a millisecond.
    EXPECT_LT(front.clock_reads / (front.quit_at.value() / Millisecond), 100u) << "the host spun";
  }
}

// Draws pictures between background changes in one instant, as the reveal of the
// bombs does; a viewer sees them one after another afterwards. Returns when the
// last of them stops showing.
uint64_t DrawInOneInstant(int pictures) {
  machine::Machine& m = machine::TheMachine();
  for (int p = 0; p < pictures; ++p) {
    m.SetBackground(static_cast<uint8_t>(1 + p % 14));
    for (int i = 0; i < 1000; ++i) m.screen.Set(i % 640, 100 + p + i / 640, static_cast<uint8_t>(1 + p % 15));
  }
  m.SetBackground(0);
  uint64_t end = m.Now();
  for (uint64_t next = end; next != UINT64_MAX; next = m.history.NextChangeAfter(m.screen, next)) end = next;
  return end;
}

// The program's wait for a key as the game writes it: the buffer emptied, then a new
// key. Returns the wall time it ended (machine time ran behind while the program
// was held for the drawing).
uint64_t WaitKeyEnds(const FakeFrontend& front) {
  while (KeyWaiting()) TakeKey();
  try {
    while (!KeyWaiting()) {
    }
  } catch (const machine::ProgramExit&) {
    return UINT64_MAX;
  }
  return front.Peek();
}

// On the PC the program's wait after such drawing began only once it was drawn and
// emptied the buffer first: a key pressed while the pictures are still being shown
// does not end it, and a key pressed after them, or a repeat of a key held since,
// does.
TEST(RealTimeHostKeys, AKeyPressedWhileTheDrawingIsShownIsFlushedByTheWaitAfterIt) {
  struct Case {
    const char* name;
    double press_at;  // 0 at the instant, 1 at the end of the pictures
    uint64_t hold_ns;
    bool ends_wait;
    uint64_t ends_after_press_ns;
  };
  const Case cases[] = {
      {"tap while shown", 0.3, 50 * Millisecond, false, 0},
      {"tap just before the end", 0.95, 50 * Millisecond, false, 0},
      {"tap after", 1.2, 50 * Millisecond, true, 0},
      {"held from while shown", 0.3, 800 * Millisecond, true, host::TypematicDelayNs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFrontend front;
    host::RealTimeHost host(M(), front);
    host::Session session(host::Program{}, host);
    SpinDelay(25 * 10);
    const uint64_t instant = M().Now();
    const uint64_t end = DrawInOneInstant(20);
    ASSERT_GT(end - instant, 200 * Millisecond) << "the fixture draws for a few tenths of a second";
    const uint64_t press = instant + static_cast<uint64_t>(c.press_at * static_cast<double>(end - instant));
    front.Press(press, usb::Space, true);
    front.Press(press + c.hold_ns, usb::Space, false);
    front.quit_at = end + 1500 * Millisecond;

    const uint64_t ended = WaitKeyEnds(front);
    if (!c.ends_wait) {
      EXPECT_EQ(ended, UINT64_MAX) << "the wait ended at " << ended / Millisecond << " ms";
      continue;
    }
    ASSERT_NE(ended, UINT64_MAX);
    EXPECT_GE(ended, press + c.ends_after_press_ns);
    EXPECT_LE(ended, press + c.ends_after_press_ns + 3 * Millisecond);
    // Every picture was shown before the program went on.
    EXPECT_GE(front.frames.back().at_ns, end - FakeFrontend::FramePeriod);
  }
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
