// The OPL2 chip as the game sees it at ports 388h/389h: address latch, register
// file and the status register with its two timers, which run on machine time.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

class Opl2 {
 public:
  // Status bits.
  static constexpr uint8_t StatusIrq = 0x80;
  static constexpr uint8_t StatusTimer1 = 0x40;
  static constexpr uint8_t StatusTimer2 = 0x20;
  // One count of each timer.
  static constexpr uint64_t Timer1StepNs = 80'000;
  static constexpr uint64_t Timer2StepNs = 320'000;

  void Reset();
  void WriteAddress(uint8_t reg) { address_ = reg; }
  // Stores a value in the latched register at machine time now_ns. Returns the register written.
  uint8_t WriteData(uint8_t value, uint64_t now_ns);
  uint8_t ReadStatus(uint64_t now_ns);
  uint8_t Register(uint8_t reg) const { return registers_[reg]; }

 private:
  struct Timer {
    uint64_t step_ns = 0;
    uint8_t flag = 0;  // its status bit
    bool running = false;
    bool masked = false;
    uint64_t next_overflow_ns = 0;
  };
  void UpdateTimers(uint64_t now_ns);
  void UpdateTimer(Timer& timer, uint8_t preset, uint64_t now_ns);
  void WriteControl(uint8_t value, uint64_t now_ns);

  uint8_t address_ = 0;
  std::array<uint8_t, 256> registers_{};
  uint8_t status_ = 0;  // bits 7..5: IRQ, timer 1 flag, timer 2 flag
  Timer timer1_{Timer1StepNs, StatusTimer1};
  Timer timer2_{Timer2StepNs, StatusTimer2};
};

}  // namespace machine
