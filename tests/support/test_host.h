// A minimal host for unit tests: virtual time, no keys, console lines and tones recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/state.h"
#include "platform/machine/machine.h"
#include "platform/machine/virtual_host.h"
#include "platform/power_on.h"

namespace test {

class TestHost : public machine::VirtualHost {
 public:
  std::vector<std::string> console;
  struct Tone {
    uint64_t time_ns;
    int hz;  // -1: off
  };
  std::vector<Tone> tones;

  void Console(std::string_view line) override { console.emplace_back(line); }
  void ToneOn(uint16_t hz) override { tones.push_back({machine::TheMachine().Now(), hz}); }
  void ToneOff() override { tones.push_back({machine::TheMachine().Now(), -1}); }
};

// Every test starts on a freshly switched-on machine with all globals at zero.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerOn();
    machine::TheMachine().AttachHost(&host);
    ClearGlobalData();
  }
  void TearDown() override { machine::TheMachine().AttachHost(nullptr); }
  machine::Machine& M() { return machine::TheMachine(); }
  TestHost host;
};

}  // namespace test
