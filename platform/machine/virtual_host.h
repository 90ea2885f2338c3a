// The least a host can be: waits pass in machine time at once, no keys ever come,
// the time of day stands still and console lines go nowhere. For tools and
// measurements that run pieces of the game without a window or a script.
#pragma once

#include <string_view>

#include "platform/machine/machine.h"

namespace machine {

class VirtualHost : public Host {
 public:
  void OnPoll(uint64_t) override {}
  void Wait(uint64_t ns) override { TheMachine().Advance(ns); }
  void OnDue() override {}
  TimeOfDay Clock() override { return clock; }
  void Console(std::string_view) override {}

  TimeOfDay clock{};
};

}  // namespace machine
