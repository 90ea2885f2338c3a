// Unit tests run pieces of the program on the scripted host with no keys: virtual
// time, console lines and tones recorded.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "game/state.h"
#include "platform/host_common/program_runner.h"
#include "platform/host_scripted/scripted_host.h"
#include "platform/machine/machine.h"

namespace test {

// Every test starts on a freshly switched-on machine with all globals at zero.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { session_.emplace(::host::Program{ClearGlobalData, nullptr}, host); }
  void TearDown() override { session_.reset(); }
  machine::Machine& M() { return machine::TheMachine(); }
  scripted::ScriptedHost host{machine::TheMachine(), {}};

 private:
  std::optional<::host::Session> session_;
};

}  // namespace test
