// The bits of a share link (share_link.h has the token around them): the recording's
// text in, its bits out and back. It reports a fault instead of throwing, so that the
// page can build it without the cost of exceptions (ports/web).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scripted {

std::vector<uint8_t> EncodeLinkBits(std::string_view text);
// The text of bytes[first...]; on a fault "" and the fault's one line.
std::string DecodeLinkBits(const std::vector<uint8_t>& bytes, size_t first, std::string& fault);
// "HH:MM:SS.CC" in hundredths of a second, or nothing.
std::optional<uint64_t> TimeOfDayCs(std::string_view text);

}  // namespace scripted
