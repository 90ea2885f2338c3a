#include "platform/machine/machine.h"

namespace machine {

Machine::Machine() { Reset(); }

void Machine::Reset() {
  screen = FrameBuffer{};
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
  if (now_ns_ >= next_due_ns_ && host_ != nullptr) host_->OnDue();
}

void Machine::EmitSound(const SoundEvent& event) {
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
      uint8_t reg = opl.WriteData(value, now_ns_);
      EmitSound({now_ns_, SoundEvent::OplWrite, reg, value, 0});
    }
  }
  Advance(IoAccessNs);
}

void* Machine::Allocate(size_t bytes) {
  if (bytes > HeapBytes - heap_used_) return nullptr;
  blocks_.push_back(std::make_unique<uint8_t[]>(bytes == 0 ? 1 : bytes));
  heap_used_ += bytes;
  return blocks_.back().get();
}

Machine& TheMachine() {
  static Machine the_machine;
  return the_machine;
}

}  // namespace machine
