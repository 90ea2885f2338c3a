// A recording or key script shown in a real-time front end (the window, the page):
// the scripted host runs the program on its own clock, exactly as zemk-replay does,
// and this host holds it back to the pace of the wall clock so that it can be
// watched (and heard). At the hand-over time the player's keys take over: the
// real-time host carries on from there.
#pragma once

#include <cstdint>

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
  // Sleeps while machine time is ahead of the wall clock, ending the program when
  // `watch` and the window was closed; returns the wall clock's reading in machine time.
  uint64_t HoldToWall(bool watch);

  machine::Machine& m_;
  scripted::ScriptedHost& script_;
  RealTimeHost& live_host_;
  Frontend& front_;
  uint64_t handover_ns_;
  bool live_ = false;
  uint64_t origin_ns_ = 0;
  uint64_t last_yield_ns_ = 0;
  unsigned polls_ = 0;
};

}  // namespace host
