// A recording or key script shown in a real-time front end (the window, the page):
// the scripted host runs the program on its own clock, exactly as zemk-replay does,
// and this host holds it back to the pace of the wall clock so that it can be
// watched (and heard). At the hand-over time the player's keys take over: the
// real-time host carries on from there. A viewer may watch it faster, skip the
// stretches where no key is down, or take the keys at any moment.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host_common/frontend.h"
#include "platform/host_common/realtime_host.h"
#include "platform/host_scripted/scripted_host.h"

namespace host {

class PacedReplayHost final : public machine::Host {
 public:
  // handover_ns: machine time after which the live host takes over; UINT64_MAX: never.
  PacedReplayHost(machine::Machine& machine, scripted::ScriptedHost& script, RealTimeHost& live, Frontend& front,
                  uint64_t handover_ns);
  bool Live() const { return live_; }

  // A stretch of machine time [from_ns, to_ns) that the skip runs through unpaced.
  struct Stretch {
    uint64_t from_ns;
    uint64_t to_ns;
  };
  // Before Begin: the stretches to skip, in time order.
  void SetQuietStretches(std::vector<Stretch> stretches) { quiet_ = std::move(stretches); }
  // Machine time runs `factor` times as fast as the wall clock (1, 2, 4, ...).
  void SetSpeed(unsigned factor);
  void SetSkip(bool skip) { skip_ = skip; }
  // The player takes the keys at the next look of the program.
  void HandOverNow();
  // How far the viewer has seen: the program may be ahead, waiting for the wall clock.
  uint64_t PlayedNs();
  uint64_t HandoverNs() const { return handover_ns_; }
  // Faster than the wall clock just now (its sound is not worth hearing).
  bool Fast() const { return !live_ && (speed_ != 1 || Skipping() != nullptr); }

  void Begin() override;
  void End() override;
  void OnPoll(uint64_t site) override;
  void Wait(uint64_t ns) override;
  void OnDue() override;
  machine::TimeOfDay Clock() override;
  void Console(std::string_view line) override;
  void ToneOn(uint16_t hz) override;
  void ToneOff() override;
  void LoopPass() override;

 private:
  // Hands over once the time has come; otherwise sleeps while machine time is ahead
  // of the wall clock, and lets the front end show and take events now and then
  // while it is behind.
  void KeepPace();
  // Sleeps while machine time is ahead of the wall clock (at the speed asked for),
  // ending the program when `watch` and the window was closed. The viewer's controls
  // and keys end a sleep.
  void HoldToWall(bool watch);
  // From now on the pace counts from this moment.
  void Rebase();
  // The paced moment: where machine time should be by the wall clock.
  uint64_t Paced(uint64_t wall) const { return base_machine_ns_ + (wall - base_wall_ns_) * speed_; }
  // The quiet stretch the program is in, when the viewer skips them.
  const Stretch* Skipping() const;

  machine::Machine& m_;
  scripted::ScriptedHost& script_;
  RealTimeHost& live_host_;
  Frontend& front_;
  uint64_t handover_ns_;
  bool live_ = false;
  uint64_t base_wall_ns_ = 0;     // the wall clock's reading when the pace last changed
  uint64_t base_machine_ns_ = 0;  // and machine time then
  uint64_t last_yield_ns_ = 0;    // wall time
  unsigned polls_ = 0;
  unsigned speed_ = 1;
  bool skip_ = false;
  bool handed_over_early_ = false;
  std::vector<Stretch> quiet_;
};

}  // namespace host
