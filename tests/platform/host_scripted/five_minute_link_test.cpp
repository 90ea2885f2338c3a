// The share link of a five-minute game stays short enough for any browser, chat or
// mail program to keep whole: at most 2,000 characters with the page's address.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/host_scripted/share_link.h"

namespace {

constexpr uint64_t Ms = 1'000'000;
constexpr uint64_t MachineStepNs = 1'250;  // what a port access costs: every key lands on a multiple
constexpr const char* PageAddress = "https://zemk.example.org/play/index.html?r=";

// A deterministic generator, the same on every system.
class Dice {
 public:
  explicit Dice(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Below(uint64_t n) {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return (state_ * 0x2545F4914F6CDD1Dull >> 11) % n;
  }
  uint64_t Between(uint64_t low, uint64_t high) { return low + Below(high - low + 1); }
  bool Chance(int percent) { return Below(100) < static_cast<uint64_t>(percent); }

 private:
  uint64_t state_;
};

// A recording as a real-time host writes it: presses at the machine time the keyboard
// got them (anywhere between two port accesses), most releases on a whole millisecond,
// the keyboard's repeats of a held key a little off its 100 ms rhythm, one reading of
// the time of day per field laid.
class FiveMinuteGame {
 public:
  explicit FiveMinuteGame(uint64_t seed) : dice_(seed) {
    text_ = "recording 1\nclock 14:03:27.45\n";
    while (t_ < 300'000 * Ms) Life();
    Line(t_, "end");
  }
  const std::string& text() const { return text_; }
  int events() const { return events_; }
  int repeats() const { return repeats_; }

 private:
  // From the title to an explosion: title, credits, skill, then fields until a bomb.
  void Life() {
    Wait(2'000, 9'000), Tap("Space");
    Wait(1'000, 3'000), Tap("Space");
    Wait(1'000, 4'000), Tap(dice_.Chance(70) ? "1" : "3");
    Wait(400, 1'200), Tap("Enter");
    for (;;) {
      Reading();
      Wait(1'000, 2'500), Tap("Space");  // the taunt
      const int moves = static_cast<int>(dice_.Between(15, 35));
      for (int i = 0; i < moves && t_ < 300'000 * Ms; ++i) {
        Wait(300, 2'500);  // a look at the count of bombs near the tank, then a move
        const char* arrow =
            dice_.Chance(80) ? (dice_.Chance(50) ? "Up" : "Left") : (dice_.Chance(50) ? "Down" : "Right");
        if (dice_.Chance(15))
          Hold(arrow, dice_.Between(600, 1'800) * Ms);
        else
          Tap(arrow);
      }
      if (t_ >= 300'000 * Ms || dice_.Chance(45)) return;  // a bomb: back to the title
      Wait(1'500, 3'000), Tap("Space");                    // the exit reached
    }
  }

  void Wait(uint64_t low_ms, uint64_t high_ms) { t_ += dice_.Between(low_ms, high_ms) * Ms + Step(800); }
  uint64_t Step(uint64_t most) { return dice_.Below(most) * MachineStepNs; }
  // Most releases come while the game waits, and fall on a whole millisecond.
  void Tap(const char* key) {
    const uint64_t release = t_ + dice_.Between(60, 180) * Ms + (dice_.Chance(20) ? Step(800) : 0);
    Line(t_, std::string("down ") + key);
    Line(release, std::string("up ") + key);
    t_ = release;
  }
  void Hold(const char* key, uint64_t held_ns) {
    Line(t_, std::string("down ") + key);
    for (uint64_t at = t_ + 500 * Ms; at < t_ + held_ns; at += 100 * Ms) {
      Line(at - Ms + Step(1'600), std::string("repeat ") + key);  // within a millisecond of its time
      ++repeats_;
    }
    t_ += held_ns + 2 * Ms + Step(800);  // after the last repeat
    Line(t_, std::string("up ") + key);
  }
  // The new field's seed: the time of day a few milliseconds on, as the BIOS counts it.
  void Reading() {
    const uint64_t at = t_ + dice_.Between(2, 30) * Ms + Step(800);
    const uint64_t ticks = (at / Ms + 50'607'450) * 182 / 10'000;
    const uint64_t cs = ticks * 10'000 / 182 / 10 % 8'640'000;
    char line[32];
    std::snprintf(line, sizeof line, "time %02d:%02d:%02d.%02d", static_cast<int>(cs / 360000),
                  static_cast<int>(cs / 6000 % 60), static_cast<int>(cs / 100 % 60), static_cast<int>(cs % 100));
    Line(at, line);
  }
  void Line(uint64_t ns, const std::string& what) {
    char time[40];
    if (ns % Ms == 0)
      std::snprintf(time, sizeof time, "%llu ", static_cast<unsigned long long>(ns / Ms));
    else
      std::snprintf(time, sizeof time, "%llu.%06llu ", static_cast<unsigned long long>(ns / Ms),
                    static_cast<unsigned long long>(ns % Ms));
    text_ += time + what + "\n";
    ++events_;
  }

  Dice dice_;
  std::string text_;
  uint64_t t_ = 0;
  int events_ = 0;
  int repeats_ = 0;
};

TEST(FiveMinuteLink, AtMostTwoThousandCharacters) {
  for (uint64_t seed : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE("game " + std::to_string(seed));
    const FiveMinuteGame game(seed);
    const std::string link = PageAddress + scripted::EncodeLink(game.text());
    std::cout << "game " << seed << ": " << game.events() << " lines (" << game.repeats() << " repeats), "
              << game.text().size() << " characters of text, a link of " << link.size() << " characters\n";
    EXPECT_EQ(scripted::DecodeLink(link.substr(link.find("?r=") + 3)), game.text());
    EXPECT_LE(link.size(), 2000u);
  }
}

}  // namespace
