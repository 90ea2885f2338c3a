#include "platform/machine/opl2.h"

namespace machine {

namespace {
constexpr uint8_t RegTimer1 = 0x02;
constexpr uint8_t RegTimer2 = 0x03;
constexpr uint8_t RegControl = 0x04;
// Register 04h.
constexpr uint8_t ControlFlagReset = 0x80;
constexpr uint8_t ControlMask1 = 0x40;
constexpr uint8_t ControlMask2 = 0x20;
constexpr uint8_t ControlStart2 = 0x02;
constexpr uint8_t ControlStart1 = 0x01;
}  // namespace

void Opl2::Reset() { *this = Opl2{}; }

// A running timer counts up from its preset once per step and overflows after
// the count 255; it then reloads the preset and goes on. An unmasked overflow
// sets the timer's flag and the IRQ bit, which stay set until the flag reset.
void Opl2::UpdateTimer(Timer& timer, uint8_t preset, uint64_t now_ns) {
  if (!timer.running || now_ns < timer.next_overflow_ns) return;
  if (!timer.masked) status_ |= static_cast<uint8_t>(timer.flag | StatusIrq);
  uint64_t period = (256u - preset) * timer.step_ns;
  uint64_t overflows = (now_ns - timer.next_overflow_ns) / period + 1;
  timer.next_overflow_ns += overflows * period;
}

void Opl2::UpdateTimers(uint64_t now_ns) {
  UpdateTimer(timer1_, registers_[RegTimer1], now_ns);
  UpdateTimer(timer2_, registers_[RegTimer2], now_ns);
}

void Opl2::WriteControl(uint8_t value, uint64_t now_ns) {
  if (value & ControlFlagReset) {
    // The flag reset ignores the other bits of the write.
    status_ = 0;
    return;
  }
  auto control = [&](Timer& timer, bool start, bool masked, uint8_t preset) {
    timer.masked = masked;
    if (start && !timer.running) timer.next_overflow_ns = now_ns + (256u - preset) * timer.step_ns;
    timer.running = start;
  };
  control(timer1_, (value & ControlStart1) != 0, (value & ControlMask1) != 0, registers_[RegTimer1]);
  control(timer2_, (value & ControlStart2) != 0, (value & ControlMask2) != 0, registers_[RegTimer2]);
}

uint8_t Opl2::WriteData(uint8_t value, uint64_t now_ns) {
  UpdateTimers(now_ns);
  uint8_t reg = address_;
  registers_[reg] = value;
  if (reg == RegControl) WriteControl(value, now_ns);
  return reg;
}

uint8_t Opl2::ReadStatus(uint64_t now_ns) {
  UpdateTimers(now_ns);
  return status_;
}

}  // namespace machine
