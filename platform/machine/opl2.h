// The OPL2 chip as the game sees it at ports 388h/389h: address latch, register
// file and the status register with its two timers, which run on machine time.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

class Opl2 {
 public:
  void Reset();
  void WriteAddress(uint8_t reg) { address_ = reg; }
  // Stores a value in the latched register at machine time now_ns. Returns the register written.
  uint8_t WriteData(uint8_t value, uint64_t now_ns);
  uint8_t ReadStatus(uint64_t now_ns);
  uint8_t Register(uint8_t reg) const { return registers_[reg]; }

 private:
  void UpdateTimers(uint64_t now_ns);

  uint8_t address_ = 0;
  std::array<uint8_t, 256> registers_{};
  uint8_t status_ = 0;        // bits 7..5: IRQ, timer 1 flag, timer 2 flag
  bool timer1_running_ = false, timer2_running_ = false;
  uint64_t timer1_start_ns_ = 0, timer2_start_ns_ = 0;
};

}  // namespace machine
