/*
 * Ties the devices to one machine clock. A port access works on the OPL at the current time and
 * only then pays its bus cost through Advance, which may call back into the host. Reset leaves the
 * attached host and sound sink in place.
 */
#include "platform/machine/machine.h"

namespace machine {

Machine::Machine() { Reset(); }

void Machine::Reset() {
  screen = FrameBuffer{};
  history.Reset();
  keyboard.Reset();
  opl.Reset();
  opl_present = true;
  speaker_divisor = 0;
  speaker_on = false;
  now_ns_ = 0;
  next_due_ns_ = UINT64_MAX;
  sound_events_ = 0;
  extra_activity_ = 0;
  blocks_.clear();
  heap_used_ = 0;
}

void Machine::Advance(uint64_t ns) {
  now_ns_ += ns;
  history.TimePassed(screen, now_ns_);
  // The due time stays set, so OnDue comes again on each later Advance until SetNextDue moves it.
  if (now_ns_ >= next_due_ns_ && host_ != nullptr) host_->OnDue();
}

void Machine::EmitSound(const SoundEvent& event) {
  // Counted even without a sink, because Activity() includes it.
  ++sound_events_;
  if (sound_ != nullptr) sound_->Push(event);
}

uint8_t Machine::PortIn(uint16_t port) {
  uint8_t value = 0xFF;  // an ISA port nothing answers reads as all ones
  if (port == OplAddressPort && opl_present) value = opl.ReadStatus(now_ns_);
  Advance(IoAccessNs);
  return value;
}

void Machine::PortOut(uint16_t port, uint8_t value) {
  if (opl_present) {
    if (port == OplAddressPort) {
      opl.WriteAddress(value);
    } else if (port == OplDataPort) {
      if (host_ != nullptr) host_->Sync();  // the write is stamped with the moment it happens
      uint8_t reg = opl.WriteData(value, now_ns_);
      EmitSound({now_ns_, SoundEvent::OplWrite, reg, value, 0});
    }
  }
  Advance(IoAccessNs);
}

void* Machine::Allocate(size_t bytes) {
  // Subtracting keeps a huge request from wrapping the sum; heap_used_ never exceeds HeapBytes.
  if (bytes > HeapBytes - heap_used_) return nullptr;
  blocks_.push_back(std::make_unique<uint8_t[]>(bytes == 0 ? 1 : bytes));
  heap_used_ += bytes;
  return blocks_.back().get();
}

TimeOfDay TimeOfDayAfter(const TimeOfDay& start, uint64_t ns) {
  constexpr uint64_t HundredthsPerDay = 24ull * 60 * 60 * 100;
  const uint64_t at = ((uint64_t(start.hour) * 60 + uint64_t(start.minute)) * 60 + uint64_t(start.second)) * 100 +
                      uint64_t(start.hundredths);
  // 23:59:59.50 plus one second is 8639950 + 100, which wraps to 50, or 00:00:00.50.
  const uint64_t t = (at + ns / 10'000'000) % HundredthsPerDay;
  TimeOfDay now;
  now.hundredths = static_cast<int>(t % 100);
  now.second = static_cast<int>(t / 100 % 60);
  now.minute = static_cast<int>(t / 6000 % 60);
  now.hour = static_cast<int>(t / 360000);
  return now;
}

}  // namespace machine
