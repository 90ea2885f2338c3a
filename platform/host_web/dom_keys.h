// The browser's names of the keys (KeyboardEvent.code) as the shared key identity,
// USB HID usages: the PC keyboard tables of the host core take it from there.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/host_common/usb_keys.h"

namespace web_host {

struct DomKey {
  std::string_view code;  // KeyboardEvent.code
  host::UsbKey key;
};

// Every key of a PC keyboard the browser names.
std::span<const DomKey> DomKeys();

// The key of a KeyboardEvent.code; nothing for names of keys a PC keyboard lacks.
std::optional<host::UsbKey> UsbKeyForDomCode(std::string_view code);

// True when the game or the host acts on the key, so the page itself must not.
bool GameTakes(std::string_view code);

}  // namespace web_host
