// The host every real-time front end shares: it runs the machine on the wall clock,
// decides when a key event reaches the keyboard controller, keeps a polling game
// from burning the processor, paces its waits to the microsecond and shows the
// screen promptly. A front end (SDL on Linux and Windows, the browser) only
// supplies events, sleep and a picture (Frontend).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/host_common/deadline_sleep.h"
#include "platform/host_common/frontend.h"
#include "platform/host_common/pc_keyboard.h"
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

// Watches the game's looks at the keyboard: once the machine's activity counter has
// stayed the same over a run of looks with no wait between them, the game is only
// polling and the host may sleep until something happens.
class IdleWatch {
 public:
  static constexpr int IdlePolls = 64;
  static constexpr int IdlePasses = 2;

  // A look with the activity counter at this value; true when the game only polls.
  bool Poll(uint64_t activity) { return polls_.Step(activity, IdlePolls); }
  // A pass of the play loop begins; true when the last passes changed nothing.
  bool Pass(uint64_t activity) { return passes_.Step(activity, IdlePasses); }
  // A wait means the game is doing something timed, not just polling.
  void Waited() {
    polls_.unchanged = 0;
    passes_.unchanged = 0;
  }

 private:
  // How many times in a row the counter was found unchanged.
  struct UnchangedRun {
    uint64_t last = 0;
    bool seen = false;
    int unchanged = 0;
    // True once the counter has stayed at `activity` `needed` times running.
    bool Step(uint64_t activity, int needed);
  };
  UnchangedRun polls_;
  UnchangedRun passes_;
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
  // Machine time catches up with the wall clock at least this often while the game
  // talks to the ports (a tone start is 430 accesses within microseconds, each of
  // which moves machine time on by itself).
  static constexpr uint64_t ClockCheckNs = 20'000;

  RealTimeHost(machine::Machine& machine, Frontend& frontend);

  // machine::Host
  void Begin() override;
  void End() override;
  void OnPoll(uint64_t site) override;
  void Wait(uint64_t ns) override;
  void OnDue() override;
  void Sync() override;
  void LoopPass() override;
  machine::TimeOfDay Clock() override;
  void Console(std::string_view line) override;

  // Shows the screen as it is now, whatever the frame pacing.
  void PresentNow();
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

  // What every look and every wait does first: brings machine time up to the wall
  // clock, handles the events that came, hands waiting keys to the keyboard when
  // `keys_may_go`, shows a changed screen when a frame is due, and ends the program
  // when the window was closed. Returns the wall time.
  uint64_t Service(bool keys_may_go);
  void Pump(uint64_t now);
  // Puts the repeat of a held key that fell due by `now` in line with the other keys.
  void QueueRepeat(uint64_t now);
  void DeliverKeys(uint64_t now);
  // What a viewer sees now.
  const machine::FrameBuffer& Shown() { return m_.Shown(m_.Now()); }
  // The screen shown still plays pictures of what the program drew in an instant.
  bool ShownBehind() const { return m_.history.NextChangeAfter(m_.screen, m_.Now()) != UINT64_MAX; }
  bool NeedsPresent();
  void MaybePresent(uint64_t now);
  void Present(uint64_t now);
  // The earliest wall time at which something is due without a new event.
  uint64_t NextDue();
  // Sleeps until an event may have come or the time given, then takes the events in.
  void AwaitEvents(uint64_t until_ns);
  // The game only polls: sleep until an event arrives or something is due.
  void Sleep();
  // Holds the program until the screen shown has caught up with what it drew.
  void CatchUp();
  void CheckQuit() const;

  machine::Machine& m_;
  Frontend& front_;
  KeyRouter router_;
  Typematic typematic_;  // on the wall clock: the keyboard repeats from the real press
  KeyGate gate_;
  IdleWatch idle_;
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
