// Ctrl+Break on Windows: the system sends it as the virtual key VK_CANCEL, which SDL
// reports under the scan code of Scroll Lock (Num Lock under wine), so the key router
// would never see it.
#pragma once

namespace sdl_host {

// Installs a message hook, run before SDL handles each message, that queues SDL's
// Cancel key ahead of SDL's own event; the router takes Cancel for Ctrl+Break. The
// desktop host installs it as it opens its window.
void InstallCtrlBreakHook();

}  // namespace sdl_host
