// Game pads as keys: which key each control sends, the stick's and the triggers'
// hysteresis, keys shared by several controls or pads, and a pad that goes.
#include "platform/host_common/gamepad.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/host_common/pc_keyboard.h"

namespace {

using host::PadState;
using host::UsbKey;
namespace pad = host::pad;
namespace usb = host::usb;

// The letters are reached by offset from usb::A, which works because USB key codes number the
// letters in alphabetical order: N lies 13 codes after A, Y 24.
constexpr UsbKey KeyN = usb::A + 'N' - 'A';
constexpr UsbKey KeyY = usb::A + 'Y' - 'A';

// One key change as the sink received it. Equality lets whole vectors be compared, so the tests
// fix the order of events as well as their content.
struct Event {
  UsbKey key;
  bool down;
  friend bool operator==(const Event&, const Event&) = default;
  // GoogleTest finds this by argument-dependent lookup and uses it to show events in a failed
  // comparison.
  friend void PrintTo(const Event& e, std::ostream* os) { *os << (e.down ? "down " : "up ") << e.key; }
};

// Stands in for the game's input. It checks the flags of each key event as it arrives and keeps
// only key and direction, in order of arrival.
class Recorder final : public host::InputSink {
 public:
  void Key(const host::KeyInput& input) override {
    EXPECT_FALSE(input.repeat);
    EXPECT_FALSE(input.alt);  // a pad's Enter is never Alt+Enter
    EXPECT_FALSE(input.ctrl);
    events.push_back({input.key, input.down});
  }
  void FocusLost() override { ADD_FAILURE() << "a pad never takes the focus"; }
  void Quit() override { ADD_FAILURE() << "a pad never closes the window"; }
  // Hands over the events and leaves the list empty, so each check sees only what came since the
  // last Take.
  std::vector<Event> Take() { return std::exchange(events, {}); }
  std::vector<Event> events;
};

PadState Buttons(uint32_t bits) {
  PadState s;
  s.buttons = bits;
  return s;
}

TEST(GamepadKeysTest, EachControlPressesAndReleasesItsKey) {
  struct Case {
    const char* name;
    PadState state;
    UsbKey key;
  };
  // 0.6 is just past the half travel at which a key goes down. Negative y is up.
  PadState stick_up, stick_down, stick_left, stick_right, left_trigger, right_trigger;
  stick_up.left_y = -0.6f;
  stick_down.left_y = 0.6f;
  stick_left.left_x = -0.6f;
  stick_right.left_x = 0.6f;
  left_trigger.left_trigger = 0.6f;
  right_trigger.right_trigger = 0.6f;
  const Case cases[] = {
      {"d-pad up", Buttons(pad::Bit(pad::DpadUp)), usb::ArrowUp},
      {"d-pad down", Buttons(pad::Bit(pad::DpadDown)), usb::ArrowDown},
      {"d-pad left", Buttons(pad::Bit(pad::DpadLeft)), usb::ArrowLeft},
      {"d-pad right", Buttons(pad::Bit(pad::DpadRight)), usb::ArrowRight},
      {"stick up", stick_up, usb::ArrowUp},
      {"stick down", stick_down, usb::ArrowDown},
      {"stick left", stick_left, usb::ArrowLeft},
      {"stick right", stick_right, usb::ArrowRight},
      {"A", Buttons(pad::Bit(pad::South)), usb::Enter},
      {"B", Buttons(pad::Bit(pad::East)), usb::Escape},
      {"X", Buttons(pad::Bit(pad::West)), KeyN},
      {"Y", Buttons(pad::Bit(pad::North)), KeyY},
      {"left shoulder", Buttons(pad::Bit(pad::LeftShoulder)), usb::Digit1},
      {"right shoulder", Buttons(pad::Bit(pad::RightShoulder)), usb::Digit1 + 1},
      {"left trigger", left_trigger, usb::Digit1 + 2},
      {"right trigger", right_trigger, usb::Digit1 + 3},
      {"Start", Buttons(pad::Bit(pad::Start)), usb::Enter},
      {"Back", Buttons(pad::Bit(pad::Back)), usb::Escape},
      {"left stick press", Buttons(pad::Bit(pad::LeftStickPress)), usb::Space},
      {"right stick press", Buttons(pad::Bit(pad::RightStickPress)), usb::Space},
      {"Guide", Buttons(pad::Bit(pad::Guide)), usb::Space},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder sink;
    // A new object for each case, so no key still held in one can hide a press in the next.
    host::GamepadKeys keys;
    keys.Update(7, c.state, sink);
    EXPECT_EQ(sink.Take(), (std::vector<Event>{{c.key, true}}));
    keys.Update(7, c.state, sink);  // the same state again: nothing new
    EXPECT_TRUE(sink.Take().empty());
    keys.Update(7, PadState{}, sink);
    EXPECT_EQ(sink.Take(), (std::vector<Event>{{c.key, false}}));
  }
}

TEST(GamepadKeysTest, TriggerBitsCountOnlyByTheTriggersTravel) {
  Recorder sink;
  host::GamepadKeys keys;
  // Both bits are set while the travel of both triggers stays at rest, and no key may come of it.
  keys.Update(0, Buttons(pad::Bit(pad::LeftTrigger) | pad::Bit(pad::RightTrigger)), sink);
  EXPECT_TRUE(sink.Take().empty());
}

// A run of readings of one axis and the events after each.
TEST(GamepadKeysTest, StickAndTriggersPressPastHalfAndLetGoUnderAQuarter) {
  enum Axis { X, Y, LeftTrigger };
  struct Step {
    float travel;
    std::vector<Event> events;
  };
  struct Case {
    const char* name;
    Axis axis;
    std::vector<Step> steps;
  };
  // Both limits are strict: 0.5 does not press yet and 0.25 does not let go yet. What lies between
  // keeps the earlier state, so 0.3 holds after 0.51, while 0.4 after the release at 0.24 presses
  // nothing. A swing from -0.9 to 0.9 in one reading must send the release of Left before the
  // press of Right; from 0.9 to -0.3 only the release comes, as -0.3 is not past half.
  const Case cases[] = {
      {"x right and back",
       X,
       {{0.4f, {}},
        {0.5f, {}},
        {0.51f, {{usb::ArrowRight, true}}},
        {0.3f, {}},
        {0.6f, {}},
        {0.25f, {}},
        {0.24f, {{usb::ArrowRight, false}}},
        {0.4f, {}}}},
      {"x swung across",
       X,
       {{-0.9f, {{usb::ArrowLeft, true}}}, {0.9f, {{usb::ArrowLeft, false}, {usb::ArrowRight, true}}}}},
      {"x across to the near side", X, {{0.9f, {{usb::ArrowRight, true}}}, {-0.3f, {{usb::ArrowRight, false}}}}},
      {"y up and back",
       Y,
       {{-0.7f, {{usb::ArrowUp, true}}},
        {-0.26f, {}},
        {-0.2f, {{usb::ArrowUp, false}}},
        {0.7f, {{usb::ArrowDown, true}}}}},
      {"trigger",
       LeftTrigger,
       {{0.5f, {}}, {0.8f, {{usb::Digit1 + 2, true}}}, {0.3f, {}}, {0.1f, {{usb::Digit1 + 2, false}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder sink;
    // Lives through all steps of a case, since what a reading does depends on the ones before it.
    host::GamepadKeys keys;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.travel);
      PadState s;
      (c.axis == X ? s.left_x : c.axis == Y ? s.left_y : s.left_trigger) = step.travel;
      keys.Update(1, s, sink);
      EXPECT_EQ(sink.Take(), step.events);
    }
  }
}

TEST(GamepadKeysTest, BothStickAxesHoldAnArrowAtOnce) {
  Recorder sink;
  host::GamepadKeys keys;
  PadState s;
  s.left_x = 0.7f;
  s.left_y = -0.7f;
  keys.Update(1, s, sink);
  // Up comes first although x was set first: the order of events does not follow the order in
  // which the state was filled in.
  EXPECT_EQ(sink.Take(), (std::vector<Event>{{usb::ArrowUp, true}, {usb::ArrowRight, true}}));
  s.left_x = 0;
  keys.Update(1, s, sink);
  EXPECT_EQ(sink.Take(), (std::vector<Event>{{usb::ArrowRight, false}}));
}

// The key stays down while any control on any pad holds it, as one key would.
TEST(GamepadKeysTest, AKeyHeldByTwoControlsGoesUpWithTheLast) {
  Recorder sink;
  host::GamepadKeys keys;
  PadState s = Buttons(pad::Bit(pad::DpadUp) | pad::Bit(pad::Start));
  keys.Update(1, s, sink);
  EXPECT_EQ(sink.Take(), (std::vector<Event>{{usb::Enter, true}, {usb::ArrowUp, true}}));
  // Up and Enter now have two controls each, d-pad and stick, Start and A. Keys that are already
  // down send no second press.
  s.left_y = -1;
  s.buttons |= pad::Bit(pad::South);
  keys.Update(1, s, sink);
  EXPECT_TRUE(sink.Take().empty());
  // Drops the d-pad and Start. left_y is still -1, so the stick alone holds Up, and A alone holds
  // Enter.
  s.buttons = pad::Bit(pad::South);
  keys.Update(1, s, sink);
  EXPECT_TRUE(sink.Take().empty());
  keys.Update(2, Buttons(pad::Bit(pad::DpadUp)), sink);  // a second pad
  EXPECT_TRUE(sink.Take().empty());
  // Pad 1 lets go of everything, but only Enter goes up, because pad 2 still holds Up.
  keys.Update(1, PadState{}, sink);
  EXPECT_EQ(sink.Take(), (std::vector<Event>{{usb::Enter, false}}));
  keys.Update(2, PadState{}, sink);
  EXPECT_EQ(sink.Take(), (std::vector<Event>{{usb::ArrowUp, false}}));
}

TEST(GamepadKeysTest, APadThatGoesLetsGoOfWhatItHeld) {
  Recorder sink;
  host::GamepadKeys keys;
  // With the trigger set below, pad 3 holds three keys: Left, Y and the digit 4. Y is the one it
  // shares with pad 4.
  PadState held = Buttons(pad::Bit(pad::DpadLeft) | pad::Bit(pad::North));
  held.right_trigger = 1;
  keys.Update(3, held, sink);
  keys.Update(4, Buttons(pad::Bit(pad::North)), sink);
  sink.Take();
  keys.Remove(3, sink);
  // Y stays down: the other pad holds it.
  EXPECT_EQ(sink.Take(), (std::vector<Event>{{usb::Digit1 + 3, false}, {usb::ArrowLeft, false}}));
  EXPECT_EQ(keys.Pads(), 1u);
  // A pad that is gone reads as one with no button pressed.
  EXPECT_EQ(keys.State(3).buttons, 0u);
  // Removing a pad twice, or one that was never seen, must send nothing.
  keys.Remove(3, sink);  // gone already
  keys.Remove(99, sink);
  EXPECT_TRUE(sink.Take().empty());
  // Plugged in again with the button still held: a new press.
  keys.Update(3, held, sink);
  // Y is missing here because pad 4 has held it down all along.
  EXPECT_EQ(sink.Take(), (std::vector<Event>{{usb::Digit1 + 3, true}, {usb::ArrowLeft, true}}));
  // This sends nothing, as pad 3 holds Y again. All three releases below come from the removal of
  // pad 3.
  keys.Remove(4, sink);
  keys.Remove(3, sink);
  EXPECT_EQ(sink.Take(), (std::vector<Event>{{KeyY, false}, {usb::Digit1 + 3, false}, {usb::ArrowLeft, false}}));
  EXPECT_EQ(keys.Pads(), 0u);
}

TEST(GamepadKeysTest, TheMapNamesEveryControlOnceAndSendsOnlyPcKeys) {
  std::set<std::string> names;
  for (const host::PadKey& k : host::PadMap()) {
    SCOPED_TRACE(k.control);
    // insert reports false for a name already in the set, which catches a control listed twice.
    EXPECT_TRUE(names.insert(k.control).second);
    EXPECT_TRUE(host::PcKey(k.key).has_value());
  }
  // The four entries beyond the buttons are the stick's directions, which have no button bit; the
  // triggers have one each. Raising ButtonCount without adding a map entry fails here.
  EXPECT_EQ(host::PadMap().size(), static_cast<size_t>(pad::ButtonCount) + 4);
}

}  // namespace
