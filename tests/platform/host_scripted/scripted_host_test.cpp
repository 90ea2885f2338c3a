/*
 * Runs small programs on the emulated machine under a scripted keyboard and checks, in machine
 * time, when keys, captures, tones and the end of the run arrive. Most tests go through the
 * fixture's RunProgram, which resets the one global machine, builds a host from a key script and a
 * time limit, and copies what it recorded into members the test then reads. The watching programs
 * loop for good, so their runs need the time limit.
 */
#include "platform/host_scripted/scripted_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host_common/program_runner.h"
#include "platform/pc/pc.h"
#include "platform/pc/power_on.h"

namespace {

using scripted::NsPerMs;
using scripted::ScriptedHost;

// Something the little programs below saw, and when.
struct Seen {
  uint64_t ns;
  int value;
  friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<uint64_t> Millis(const std::vector<Seen>& seen) {
  std::vector<uint64_t> ms;
  for (const Seen& s : seen) ms.push_back(s.ns / NsPerMs);
  return ms;
}

class ScriptedHostTest : public ::testing::Test {
 protected:
  void SetUp() override { PowerOn(); }
  // The machine is global and outlives the hosts, which are locals, so it must not keep a pointer
  // to one.
  void TearDown() override { M().AttachHost(nullptr); }
  static machine::Machine& M() { return machine::TheMachine(); }

  // Runs program on a fresh machine under a host with the given script, until the
  // time limit stops it or it returns. Returns the host's machine time skipped.
  uint64_t RunProgram(const std::string& script, uint64_t until_ms, const std::function<void()>& program,
                      bool skip = true, const std::function<void(ScriptedHost&)>& setup = {}) {
    // A test may call this several times, and each run's times count from a clock at zero.
    PowerOn();
    ScriptedHost::Options o;
    o.keys = scripted::ParseKeyScript(script);
    o.until_ns = until_ms * NsPerMs;
    o.skip_idle_polls = skip;
    o.console = [this](std::string_view line) { console << line << '\n'; };
    ScriptedHost host(M(), o);
    if (setup) setup(host);
    // A run can end in three ways: the program returns, it exits with a code, or the limit cuts it
    // off. The flag is set just after program() comes back, so neither flag nor exit means the
    // limit.
    bool returned = false;
    host::RunEnd end = host::RunProgram({nullptr,
                                         [&] {
                                           program();
                                           returned = true;
                                         }},
                                        host);
    stopped = !end.exited && !returned;
    end_ns = M().Now();
    tones = host.Tones();
    return host.SkippedNs();
  }

  bool stopped = false;
  uint64_t end_ns = 0;
  std::ostringstream console;
  std::vector<scripted::ToneRecord> tones;
};

// Takes every character as it arrives, noting its time.
std::function<void()> Typist(std::vector<Seen>& seen) {
  // Asking KeyWaiting first keeps the loop polling instead of blocking in TakeKey.
  return [&seen] {
    for (;;)
      if (KeyWaiting()) seen.push_back({machine::TheMachine().Now(), TakeKey()});
  };
}

// Watches the controller's byte, with another port read in between so that the
// polls come at uneven gaps.
std::function<void()> PortWatcher(std::vector<Seen>& seen) {
  return [&seen] {
    // No byte equals -1, so the first reading is recorded too, at time 0 and before any key. Later
    // entries are changes.
    int last = -1;
    for (;;) {
      int now = ReadScanCode();
      PortIn(0x61);
      if (now != last) seen.push_back({machine::TheMachine().Now(), now});
      last = now;
    }
  };
}

TEST_F(ScriptedHostTest, HeldKeyRepeatsAfter500ThenEvery100Milliseconds) {
  std::vector<Seen> seen;
  // The release at 1250 falls between the repeats due at 1200 and 1300, so the press and eight
  // repeats are seen.
  RunProgram("0 down A\n1250 up A\n", 3000, Typist(seen));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Millis(seen), (std::vector<uint64_t>{0, 500, 600, 700, 800, 900, 1000, 1100, 1200}));
  for (const Seen& s : seen) EXPECT_EQ(s.value, 'a');
}

TEST_F(ScriptedHostTest, OnlyTheKeyPressedLastRepeats) {
  std::vector<Seen> seen;
  // B takes over the repeat at 200: its first one comes at 700, and A's, due at 500, is dropped. B
  // goes up at 750, before its next at 800, and A stays silent though held until 1500.
  RunProgram("0 down A\n200 down B\n750 up B\n1500 up A\n", 2000, Typist(seen));
  EXPECT_EQ(Millis(seen), (std::vector<uint64_t>{0, 200, 700}));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].value, 'a');
  EXPECT_EQ(seen[1].value, 'b');
  EXPECT_EQ(seen[2].value, 'b');
}

TEST_F(ScriptedHostTest, PressingAgainRestartsTheRepeatDelay) {
  std::vector<Seen> seen;
  // The first press is released before its repeat at 500. The second repeats at 400 + 500 = 900,
  // and the repeat due at 1000 loses to the release of that same moment.
  RunProgram("0 down A\n300 up A\n400 down A\n1000 up A\n", 2000, Typist(seen));
  EXPECT_EQ(Millis(seen), (std::vector<uint64_t>{0, 400, 900}));
}

TEST_F(ScriptedHostTest, TapShowsMakeThenBreakCodeAtItsTimes) {
  std::vector<Seen> seen;
  RunProgram("100 tap Right\n300 tap Esc\n", 1000, PortWatcher(seen));
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(Millis(seen), (std::vector<uint64_t>{0, 100, 150, 300, 350}));
  EXPECT_EQ(seen[1].value, 77);
  EXPECT_EQ(seen[2].value, 77 + 128);
  EXPECT_EQ(seen[3].value, 1);
  EXPECT_EQ(seen[4].value, 1 + 128);
  for (const Seen& s : seen) EXPECT_LT(s.ns % NsPerMs, 10'000u) << "seen late: " << s.ns;
}

TEST_F(ScriptedHostTest, BreakEndsTheNextKeyRead) {
  int code = 0;
  RunProgram("40 tap Break\n", 1000, [&] {
    // The exit is caught here, so the program returns normally and the run counts as neither
    // stopped nor exited.
    try {
      TakeKey();
    } catch (const machine::ProgramExit& e) {
      code = e.code;
    }
  });
  EXPECT_FALSE(stopped);
  EXPECT_EQ(code, 255);
  EXPECT_EQ(end_ns / NsPerMs, 40u);
}

// Skipping idle polls must not change what the program sees, to the nanosecond.
TEST_F(ScriptedHostTest, SkippingIdlePollsChangesNothing) {
  const std::string script = "0 down A\n1250 up A\n1300 tap Right\n2500 down Left\n4000 up Left\n";
  for (auto program : {Typist, PortWatcher}) {
    std::vector<Seen> skipped, polled;
    uint64_t skipped_ns = RunProgram(script, 5000, program(skipped), true);
    uint64_t end_skipping = end_ns;
    uint64_t none = RunProgram(script, 5000, program(polled), false);
    EXPECT_EQ(skipped, polled);
    EXPECT_EQ(end_skipping, end_ns);
    EXPECT_EQ(none, 0u);
    EXPECT_GT(skipped_ns, 4000 * NsPerMs);  // nearly all of the run was skipped
  }
}

TEST_F(ScriptedHostTest, CapturesSeeTheScreenAsItWasWhenTheClockReachedThem) {
  std::vector<Seen> captured;
  auto setup = [&](ScriptedHost& host) {
    // Out of order and with 40 twice: captures run by time, duplicates each run, and the one for
    // 600 runs after the program has ended at 100 ms.
    for (uint64_t ms : {0, 35, 40, 95, 40, 600})
      host.AddCapture(ms * NsPerMs, [&captured] {
        captured.push_back({machine::TheMachine().Now(), machine::TheMachine().screen.At(0, 0)});
      });
  };
  // Pixel (0, 0) takes the value i at 10 i ms; the program ends at 100 ms.
  RunProgram(
      "", 1000,
      [] {
        for (uint8_t i = 1; i <= 10; ++i) {
          machine::TheMachine().screen.Set(0, 0, i);
          // SpinDelay takes 25 units a millisecond, so 250 is 10 ms. The value 4 is drawn at 30 ms
          // and seen at 35; at 40 it is still seen, because the capture runs before 5 is drawn.
          SpinDelay(250);
        }
      },
      true, setup);
  EXPECT_FALSE(stopped);
  EXPECT_EQ(end_ns, 100 * NsPerMs);
  ASSERT_EQ(captured.size(), 6u);
  const std::vector<Seen> expected = {{0, 0},
                                      {35 * NsPerMs, 4},
                                      {40 * NsPerMs, 4},  // before what is drawn at 40 ms
                                      {40 * NsPerMs, 4},
                                      {95 * NsPerMs, 10},
                                      {100 * NsPerMs, 10}};  // after the end: the last screen
  EXPECT_EQ(captured, expected);
}

// A series sees the screen as a capture of its time does, after the captures of
// that time, and ends with the program: nothing at End.
TEST_F(ScriptedHostTest, SeriesRunsAtTheTimesItAsksForUntilTheProgramEnds) {
  std::vector<Seen> captured, series;
  auto setup = [&](ScriptedHost& host) {
    // Stores how often the series has run so far, which shows the order of the two at 60 ms: 2
    // means that just the calls at 5 and 32.5 ms came first.
    host.AddCapture(60 * NsPerMs, [&] { captured.push_back({machine::TheMachine().Now(), int(series.size())}); });
    // The callback returns the time of its next call: 5, 32.5, 60 and 87.5 ms, then 115, which the
    // end at 100 ms forestalls.
    host.SetSeries(5 * NsPerMs, [&series](uint64_t t) {
      series.push_back({machine::TheMachine().Now(), machine::TheMachine().screen.At(0, 0)});
      return t + 55 * NsPerMs / 2;  // 27.5 ms: no whole millisecond
    });
  };
  // Pixel (0, 0) takes the value i at 10 i ms; the program ends at 100 ms.
  auto program = [] {
    for (uint8_t i = 1; i <= 10; ++i) {
      machine::TheMachine().screen.Set(0, 0, i);
      SpinDelay(250);
    }
  };
  for (bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skipping idle polls" : "every poll");
    captured.clear();
    series.clear();
    RunProgram("", 1000, program, skip, setup);
    EXPECT_EQ(end_ns, 100 * NsPerMs);
    const std::vector<Seen> expected = {{5 * NsPerMs, 1}, {32'500'000, 4}, {60 * NsPerMs, 6}, {87'500'000, 9}};
    EXPECT_EQ(series, expected);
    EXPECT_EQ(captured, (std::vector<Seen>{{60 * NsPerMs, 2}}));  // before the series' 60 ms
  }

  // A series that returns UINT64_MAX stops; the run goes on.
  series.clear();
  RunProgram("", 1000, program, true, [&](ScriptedHost& host) {
    host.SetSeries(0, [&series](uint64_t t) {
      // The entry is added before the size is tested, so the call at 0 asks for 1 ms and the
      // second call ends the series.
      series.push_back({t, 0});
      return series.size() < 2 ? t + NsPerMs : UINT64_MAX;
    });
  });
  EXPECT_EQ(series, (std::vector<Seen>{{0, 0}, {NsPerMs, 0}}));
  EXPECT_EQ(end_ns, 100 * NsPerMs);
}

TEST_F(ScriptedHostTest, TimeLimitStopsAWaitAtItsTime) {
  RunProgram("", 250, [] {
    // Each wait is 40 ms, so the limit falls inside the seventh, from 240 to 280, and has to cut
    // it short.
    for (;;) SpinDelay(1000);
  });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(end_ns, 250 * NsPerMs);

  RunProgram("", 250, [] {
    for (;;) ReadScanCode();
  });
  EXPECT_TRUE(stopped);
  EXPECT_GE(end_ns, 250 * NsPerMs);
  EXPECT_LT(end_ns, 250 * NsPerMs + 2 * machine::IoAccessNs);

  RunProgram("", 0, [] { ADD_FAILURE() << "ran with a limit of 0"; });
  EXPECT_TRUE(stopped);
}

TEST_F(ScriptedHostTest, ClockRunsOnFromTheGivenTimeOfDay) {
  machine::TimeOfDay seen_start{}, seen_later{};
  PowerOn();
  ScriptedHost::Options o;
  // 23:59:59.90 plus 205 ms is 00:00:00.105, past midnight, and the hundredths are cut to 10.
  o.clock = {23, 59, 59, 90};
  ScriptedHost host(M(), o);
  host::Session session({}, host);
  seen_start = host.Clock();
  SpinDelay(25 * 205);  // 205 ms
  seen_later = host.Clock();
  EXPECT_EQ(seen_start.hour, 23);
  EXPECT_EQ(seen_start.minute, 59);
  EXPECT_EQ(seen_start.second, 59);
  EXPECT_EQ(seen_start.hundredths, 90);
  EXPECT_EQ(seen_later.hour, 0);
  EXPECT_EQ(seen_later.minute, 0);
  EXPECT_EQ(seen_later.second, 0);
  EXPECT_EQ(seen_later.hundredths, 10);
}

TEST_F(ScriptedHostTest, ConsoleLinesAndTonesAreRecorded) {
  RunProgram("", 1000, [] {
    WriteConsoleLine("first");
    NoteToneOn(440);
    SpinDelay(25 * 12);
    NoteToneOff();
    WriteConsoleLine("second line");
  });
  EXPECT_EQ(console.str(), "first\nsecond line\n");
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_TRUE(tones[0].on);
  EXPECT_EQ(tones[0].hz, 440);
  EXPECT_EQ(tones[0].time_ns, 0u);
  EXPECT_FALSE(tones[1].on);
  EXPECT_EQ(tones[1].time_ns, 12 * NsPerMs);
}

}  // namespace
