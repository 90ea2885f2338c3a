// Placeholder; the chip model replaces it.
#include "platform/machine/opl2.h"
namespace machine {
void Opl2::Reset() { *this = Opl2{}; }
uint8_t Opl2::WriteData(uint8_t value, uint64_t) { registers_[address_] = value; return address_; }
uint8_t Opl2::ReadStatus(uint64_t) { return 0xFF; }
void Opl2::UpdateTimers(uint64_t) {}
}  // namespace machine
