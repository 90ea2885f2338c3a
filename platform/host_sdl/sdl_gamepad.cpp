#include "platform/host_sdl/sdl_gamepad.h"

#include <algorithm>

#include "platform/host_sdl/pad_wake.h"

namespace sdl_host {

namespace {

// SDL's controller buttons in the standard layout; the extra buttons (share, paddles,
// touch pad) count as the guide button, so that they too are a key.
struct ButtonPair {
  SDL_GameControllerButton sdl;
  host::pad::Button button;
};
// clang-format off
constexpr ButtonPair Buttons[] = {
    {SDL_CONTROLLER_BUTTON_A, host::pad::South},
    {SDL_CONTROLLER_BUTTON_B, host::pad::East},
    {SDL_CONTROLLER_BUTTON_X, host::pad::West},
    {SDL_CONTROLLER_BUTTON_Y, host::pad::North},
    {SDL_CONTROLLER_BUTTON_BACK, host::pad::Back},
    {SDL_CONTROLLER_BUTTON_GUIDE, host::pad::Guide},
    {SDL_CONTROLLER_BUTTON_START, host::pad::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, host::pad::LeftStickPress},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, host::pad::RightStickPress},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, host::pad::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, host::pad::RightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, host::pad::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, host::pad::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, host::pad::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, host::pad::DpadRight},
    {SDL_CONTROLLER_BUTTON_MISC1, host::pad::Guide},
    {SDL_CONTROLLER_BUTTON_PADDLE1, host::pad::Guide},
    {SDL_CONTROLLER_BUTTON_PADDLE2, host::pad::Guide},
    {SDL_CONTROLLER_BUTTON_PADDLE3, host::pad::Guide},
    {SDL_CONTROLLER_BUTTON_PADDLE4, host::pad::Guide},
    {SDL_CONTROLLER_BUTTON_TOUCHPAD, host::pad::Guide},
};
// clang-format on

// SDL holds a guide button's release back until a quarter of a second after its
// press (many pads send the two at once), and gives it only when asked to read
// the pads: while a guide button is down, the pads are read this often.
constexpr uint64_t GuideReleaseCheckNs = 50'000'000;

float Travel(int16_t value) { return std::max(-1.0f, static_cast<float>(value) / 32767.0f); }

}  // namespace

std::unique_ptr<SdlGamepads> SdlGamepads::Start() {
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
  return std::unique_ptr<SdlGamepads>(new SdlGamepads());
}

SdlGamepads::SdlGamepads() : wake_(std::make_unique<PadWake>()) {}

SdlGamepads::~SdlGamepads() {
  wake_.reset();  // the watcher pushes events: it stops before SDL's events do
  for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlGamepads::Update() { SDL_GameControllerUpdate(); }

uint64_t SdlGamepads::MaxSleepNs() const {
  uint64_t ns = UINT64_MAX;
  for (const Pad& p : pads_) {
    if (p.polled) ns = std::min(ns, PadWake::PollNs);
    if (p.buttons & (1u << SDL_CONTROLLER_BUTTON_GUIDE)) ns = std::min(ns, GuideReleaseCheckNs);
  }
  return ns;
}

SdlGamepads::Pad* SdlGamepads::Find(SDL_JoystickID id) {
  for (Pad& p : pads_)
    if (p.id == id) return &p;
  return nullptr;
}

bool SdlGamepads::Added(int device_index) {
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) return false;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (Find(id) != nullptr) {  // told twice: SDL counts the openings
    SDL_GameControllerClose(controller);
    return false;
  }
  Pad& pad = pads_.emplace_back();
  pad.controller = controller;
  pad.id = id;
  // A virtual pad is set by the program itself, which wakes the wait as it needs.
  pad.polled = !SDL_JoystickIsVirtual(device_index) && !wake_->Watch(id, SDL_GameControllerPath(controller));
  // What is held already counts, as SDL sends no event for it.
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
    if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)) != 0) pad.buttons |= 1u << b;
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
    pad.axes[a] = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(a));
  return true;
}

void SdlGamepads::Removed(SDL_JoystickID id, host::InputSink& sink) {
  Pad* pad = Find(id);
  if (pad == nullptr) return;
  keys_.Remove(id, sink);
  wake_->Forget(id);
  SDL_GameControllerClose(pad->controller);
  pads_.erase(pads_.begin() + (pad - pads_.data()));
}

host::PadState SdlGamepads::StateOf(const Pad& pad) {
  host::PadState s;
  for (const ButtonPair& b : Buttons)
    if (pad.buttons & (1u << b.sdl)) s.buttons |= host::pad::Bit(b.button);
  s.left_x = Travel(pad.axes[SDL_CONTROLLER_AXIS_LEFTX]);
  s.left_y = Travel(pad.axes[SDL_CONTROLLER_AXIS_LEFTY]);
  s.left_trigger = Travel(pad.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT]);
  s.right_trigger = Travel(pad.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT]);
  return s;
}

bool SdlGamepads::Handle(const SDL_Event& ev, host::InputSink& sink) {
  switch (ev.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (Added(ev.cdevice.which)) keys_.Update(pads_.back().id, StateOf(pads_.back()), sink);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED: Removed(ev.cdevice.which, sink); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = Find(ev.cbutton.which);
      if (pad == nullptr || ev.cbutton.button >= SDL_CONTROLLER_BUTTON_MAX) return true;
      const uint32_t bit = 1u << ev.cbutton.button;
      pad->buttons = ev.cbutton.state == SDL_PRESSED ? pad->buttons | bit : pad->buttons & ~bit;
      keys_.Update(pad->id, StateOf(*pad), sink);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = Find(ev.caxis.which);
      if (pad == nullptr || ev.caxis.axis >= SDL_CONTROLLER_AXIS_MAX) return true;
      pad->axes[ev.caxis.axis] = ev.caxis.value;
      keys_.Update(pad->id, StateOf(*pad), sink);
      return true;
    }
    default: return false;
  }
}

}  // namespace sdl_host
