// The host every real-time front end shares: it paces the machine against the wall
// clock, decides when a key event reaches the keyboard controller, keeps a polling
// game from burning the processor, paces its waits to the microsecond and shows the
// screen promptly. A front end (SDL on Linux and Windows, the browser) only
// supplies events, sleep and a picture (Frontend).
//
// Machine time is the same function of the program's course as on the scripted
// host: it moves only by the ports' costs, by waits and over stretches of polling,
// by whole periods of the polling loop (PollPeriod). The wall clock only paces it:
// a wait ends when the wall clock reaches its end, so that it absorbs the time the
// program took to compute before it, and polling moves machine time on towards the
// wall clock. So the machine time at which a key reaches the keyboard names the
// point of the program where it lands, and a recording of those times (Recorder)
// replays as the same game.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/host_common/deadline_sleep.h"
#include "platform/host_common/frontend.h"
#include "platform/host_common/pc_keyboard.h"
#include "platform/host_common/poll_period.h"
#include "platform/host_common/recorder.h"
#include "platform/host_common/typematic.h"
#include "platform/machine/machine.h"

namespace host {

constexpr uint64_t Millisecond = 1'000'000;

// When a key event may become visible to the game. On the PC a key arrives
// whenever the player presses it, and the game sees it at its next look; but a
// pass of the play loop spent nearly all its time drawing, and its eight reads of
// the arrows followed one another within microseconds. So a key that arrived while
// a pass ran was seen at the pass's first read, practically never between a
// direction's bomb test and its move test (which would move the tank onto a bomb
// without an explosion). Here the drawing takes no time and the host sleeps while
// the game polls, so the host itself keeps that order: while the play loop runs, new
// key events reach the keyboard at the start of a pass (and during timed waits,
// after which the next read is always the first of its direction); elsewhere at any
// look, except that a look that slept never gets a key that came during its sleep.
class KeyGate {
 public:
  // More looks at the keyboard than one pass makes, even with a full buffer to empty.
  static constexpr int PassPolls = 256;

  void PassBegins() { polls_in_pass_ = 0; }
  void Polled() {
    if (polls_in_pass_ <= PassPolls) ++polls_in_pass_;
  }
  // True while the looks come from the arrows and Esc tests of a pass.
  bool InPass() const { return polls_in_pass_ <= PassPolls; }

 private:
  int polls_in_pass_ = PassPolls + 1;
};

class RealTimeHost final : public machine::Host, private InputSink {
 public:
  // Key events reach the keyboard controller no faster than a PC keyboard's serial
  // line sends them, so that a press and its release reported together are still
  // two events the game can see one after the other.
  static constexpr uint64_t KeySpacingNs = 2 * Millisecond;
  // Events are handled at most this often while the game polls or waits.
  static constexpr uint64_t ServiceNs = Millisecond;
  // The last part of a wait is slept without waking for events, to end it precisely
  // and with few wake-ups: a slide step (5 ms) is all tail.
  static constexpr uint64_t PreciseTailNs = 8 * Millisecond;
  // A game that polls without a period sleeps once machine time is this far ahead.
  static constexpr uint64_t AheadNs = Millisecond;
  // Machine time further behind the wall clock than this at a wait is not made up
  // (a stalled process): the wait starts afresh.
  static constexpr uint64_t MaxLagNs = 250 * Millisecond;

  RealTimeHost(machine::Machine& machine, Frontend& frontend);
  // Records the game played from Begin on into `recorder` (nullptr: none).
  void RecordInto(Recorder* recorder) { recorder_ = recorder; }

  // machine::Host
  void Begin() override;
  void End() override;
  void OnPoll(uint64_t site) override;
  void Wait(uint64_t ns) override;
  void OnDue() override {}
  void LoopPass() override;
  machine::TimeOfDay Clock() override;
  void Console(std::string_view line) override;

  // Shows the screen as it is now, whatever the frame pacing.
  void PresentNow();
  // Machine time runs on from its present value at the wall clock's pace.
  void PaceFromHere() { Rebase(); }
  // While another host runs the program (a replay shown): takes the front end's
  // events, lets the keys go by, and ends the program when the window was closed.
  void Watch();
  // The window was closed.
  bool Closed() const { return quit_; }
  // A key went down since the last Watch.
  bool KeyPressedWhileWatched() const { return pressed_while_watched_; }
  // Key events waiting to reach the keyboard (for tests).
  size_t PendingKeys() const { return keys_.size(); }

 private:
  struct PendingKey {
    enum Kind { Press, Repeat, Release, Break, ReleaseAll };
    Kind kind = Press;
    machine::KeyCode key{};
  };

  // InputSink
  void Key(const KeyInput& input) override;
  void FocusLost() override;
  void Quit() override;

  // What every look and every wait does first: handles the events that came, hands
  // waiting keys to the keyboard when `keys_may_go`, shows a changed screen when a
  // frame is due, and ends the program when the window was closed. Returns the wall time.
  uint64_t Service(bool keys_may_go);
  void Pump(uint64_t now);
  // Puts the repeat of a held key that fell due by `now` in line with the other keys.
  void QueueRepeat(uint64_t now);
  void DeliverKeys(uint64_t now);
  // The wall clock in machine time, and a machine time on the wall clock.
  uint64_t WallMachineNs();
  uint64_t WallOf(uint64_t machine_ns) const {
    const int64_t t = static_cast<int64_t>(machine_ns) + origin_ns_;
    return t < 0 ? 0 : static_cast<uint64_t>(t);
  }
  // From now on machine time runs from here at the wall clock's pace.
  void Rebase();
  // The machine time a viewer sees: the wall clock's while the program is behind it.
  uint64_t ShownNs() { return std::max(m_.Now(), WallMachineNs()); }
  // What a viewer sees now.
  const machine::FrameBuffer& Shown() { return m_.Shown(ShownNs()); }
  // The screen shown still plays pictures of what the program drew in an instant.
  bool ShownBehind() { return m_.history.NextChangeAfter(m_.screen, ShownNs()) != UINT64_MAX; }
  // The machine time a recording gives an event that happens now: at a look, the
  // look's own time, whose read comes next; elsewhere just after it, which the
  // scripted host meets before the program looks again.
  uint64_t EventNs() const { return in_look_ ? m_.Now() : m_.Now() + 1; }
  // The time a recording gives a key the keyboard gets now, or a reading of the time
  // of day (the scripted host hands those out in order): any time after the
  // program's last look (and the last event recorded) and not after the look that
  // will see it lands at the same look in the scripted host, since nothing reads the
  // keyboard in between; the roundest of them keeps the recording short.
  uint64_t StampNs(bool reading);
  // The times a key handed over now (or a reading made now) may be given.
  struct StampWindow {
    uint64_t earliest, latest;
  };
  StampWindow Window(bool reading) const;
  // Polling: machine time moves on by whole periods towards the wall clock.
  void CatchUpPolls();
  bool NeedsPresent();
  void MaybePresent(uint64_t now);
  void Present(uint64_t now);
  // The earliest wall time at which something is due without a new event.
  uint64_t NextDue();
  // Sleeps until an event may have come or the time given, then takes the events in.
  void AwaitEvents(uint64_t until_ns);
  // The game only polls: sleep until an event arrives or something is due.
  void Sleep();
  // Holds the program until the screen shown has caught up with what it drew: on
  // the PC the drawing took that long, and the program went on after it.
  void CatchUp();
  void CheckQuit() const;

  machine::Machine& m_;
  Frontend& front_;
  KeyRouter router_;
  Typematic typematic_;  // on the wall clock: the keyboard repeats from the real press
  KeyGate gate_;
  PollPeriod polls_;
  Recorder* recorder_ = nullptr;
  int64_t origin_ns_ = 0;  // wall time minus machine time
  bool in_look_ = false;
  bool look_skipped_ = false;  // the look under way moved machine time over polls
  bool in_pass_start_ = false;
  uint64_t last_look_ns_ = 0;   // machine time of the last look that ended
  uint64_t last_stamp_ns_ = 0;  // of the last event recorded
  bool pressed_while_watched_ = false;
  WakeMargin margin_;
  std::vector<PendingKey> keys_;  // a few at a time: the ones typed faster than they go in
  uint64_t next_key_ns_ = 0;
  uint64_t last_key_at_ns_ = 0;  // when the last key event happened
  bool quit_ = false;
  bool in_due_ = false;
  uint64_t last_pump_ns_ = 0;
  bool pumped_ = false;

  const machine::FrameBuffer* presented_source_ = nullptr;  // the screen or a picture of its history
  uint64_t presented_changes_ = 0;
  bool presented_once_ = false;
  uint64_t last_present_ns_ = 0;
};

}  // namespace host
