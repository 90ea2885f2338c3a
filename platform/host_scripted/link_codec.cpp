#include "platform/host_scripted/link_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <numeric>
#include <vector>

#include "platform/host_scripted/key_script.h"
#include "platform/host_scripted/message_text.h"

namespace scripted {

namespace {

constexpr uint64_t NsPerMs = 1'000'000;
constexpr uint64_t MaxNs = MaxScriptMs * NsPerMs;
constexpr uint64_t CsPerDay = 8'640'000;
constexpr uint64_t NsPerCs = 10'000'000;
constexpr int MaxCodeBits = 15;

// How a recording writes the fraction of its times (f: the nanoseconds past the millisecond).
enum class Style : uint8_t {
  Trimmed,        // "12" when f is 0, else as few decimals as f needs
  SixIfFraction,  // "12" when f is 0, else six decimals
  AlwaysSix,      // six decimals
  ThreeOrSix,     // three decimals when f is whole microseconds, else six
};
constexpr int StyleCount = 4;

enum Action : uint8_t { Down, Up, Tap, Repeat, TimeRead, End, RecordingLine, ClockLine, NoFm, Literal };

// What a line says. Lines of the recording that the link does not know, or that are
// written otherwise than the recording's own style, are Literal and kept as text.
struct Line {
  Action action = Literal;
  uint64_t ns = 0;     // the lines that start with a time
  int key = 0;         // Down, Up, Tap, Repeat: its place in the link's key list (NameOf)
  uint64_t value = 0;  // TimeRead, ClockLine: the time of day in hundredths; RecordingLine: its number
  std::string text;    // Literal
};

bool Timed(Action a) { return a <= End; }
bool Keyed(Action a) { return a <= Repeat; }

// The symbols of the stream. A repeat or release of the key pressed last and still
// down needs no key of its own: that is what a held arrow sends.
enum Kind : uint8_t {
  RepeatHeld,
  UpHeld,
  DownKey,
  TapKey,
  UpKey,
  RepeatKey,
  TimeKind,
  EndKind,
  RecordingKind,
  ClockKind,
  NoFmKind,
  LiteralKind,
  KindCount
};
// The numbers, each class with a code fitted to it. A class of times may be told
// whole: its gaps in the link's unit; or split: in whole milliseconds, then each time's
// rest past its millisecond in a class of its own. Split pays when most of the times
// fall on a whole millisecond (the releases and repeats a live game meets in its waits)
// while the unit is finer (the presses the play loop meets between two port reads).
enum NumberClass : uint8_t {
  PressGap,
  HoldGap,
  RepeatOffset,
  OtherGap,
  ReadingOffset,
  PressRest,
  HoldRest,
  RepeatRest,
  OtherRest,
  ClassCount
};
constexpr int TimeClasses = 4;
NumberClass RestOf(NumberClass time) { return static_cast<NumberClass>(PressRest + time); }

// The key names a link knows, in an order of its own that never changes (links stay
// readable): the script's names, "All" of a release of every key, then any key by its
// make code ("SC1A", "SCE01C" with the E0 prefix).
constexpr std::string_view NamedKeys[] = {"Esc",  "Enter", "Space",  "Backspace", "Tab",  "Up", "Down",
                                          "Left", "Right", "LShift", "RShift",    "Ctrl", "Alt"};
constexpr int Letters = 13, Digits0 = 39, Keypad = 49, FKeys = 59, BreakKey = 69, AllKeys = 70, MakeCodes = 71;
constexpr int KeyCount = MakeCodes + 2 * 127;

std::string NameOf(int key) {
  if (key < Letters) return std::string(NamedKeys[key]);
  if (key < Digits0) return std::string(1, static_cast<char>('A' + key - Letters));
  if (key < Keypad) return std::string(1, static_cast<char>('0' + key - Digits0));
  if (key < FKeys) return "KP" + std::to_string(key - Keypad);
  if (key < BreakKey) return "F" + std::to_string(key - FKeys + 1);
  if (key == BreakKey) return "Break";
  if (key == AllKeys) return "All";
  const int code = key - MakeCodes;
  return (code < 127 ? "SC" : "SCE0") + UpperHex(static_cast<uint32_t>(code % 127 + 1), 2);
}

// The key's place in the list, or -1.
int KeyOf(std::string_view name) {
  for (int key = 0; key < KeyCount; ++key)
    if (NameOf(key) == name) return key;
  return -1;
}

std::string_view ActionName(Action a) {
  static constexpr std::string_view names[] = {"down", "up", "tap", "repeat", "time", "end"};
  return names[a];
}

bool Digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

uint64_t ToNumber(std::string_view s) {
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() ? v : UINT64_MAX;
}

// The number in decimals, at least this many (zeros before it).
std::string Padded(uint64_t v, size_t digits) {
  std::string text = std::to_string(v);
  return text.size() < digits ? std::string(digits - text.size(), '0') + text : text;
}

std::optional<uint64_t> ParseTime(std::string_view s) {
  const size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  if (!Digits(whole) || whole.size() > 13) return std::nullopt;
  uint64_t ms = ToNumber(whole);
  if (ms > MaxScriptMs) return std::nullopt;
  uint64_t fraction = 0;
  if (dot != std::string_view::npos) {
    std::string_view decimals = s.substr(dot + 1);
    if (!Digits(decimals) || decimals.size() > 6) return std::nullopt;
    fraction = ToNumber(decimals);
    for (size_t i = decimals.size(); i < 6; ++i) fraction *= 10;
  }
  return ms * NsPerMs + fraction;
}

std::string FormatTime(uint64_t ns, Style style) {
  std::string text = std::to_string(ns / NsPerMs);
  const uint64_t f = ns % NsPerMs;
  if (f == 0 && (style == Style::Trimmed || style == Style::SixIfFraction)) return text;
  const std::string decimals = Padded(f, 6);
  size_t n = 6;
  if (style == Style::Trimmed)
    while (decimals[n - 1] == '0') --n;
  if (style == Style::ThreeOrSix && f % 1000 == 0) n = 3;
  return text + '.' + decimals.substr(0, n);
}

}  // namespace

std::optional<uint64_t> TimeOfDayCs(std::string_view s) {
  if (s.size() != 11 || s[2] != ':' || s[5] != ':' || s[8] != '.') return std::nullopt;
  const std::string_view parts[] = {s.substr(0, 2), s.substr(3, 2), s.substr(6, 2), s.substr(9, 2)};
  for (std::string_view p : parts)
    if (!Digits(p)) return std::nullopt;
  const uint64_t h = ToNumber(parts[0]), m = ToNumber(parts[1]), sec = ToNumber(parts[2]), cs = ToNumber(parts[3]);
  if (h >= 24 || m >= 60 || sec >= 60) return std::nullopt;
  return ((h * 60 + m) * 60 + sec) * 100 + cs;
}

namespace {

std::string FormatTimeOfDay(uint64_t cs) {
  return Padded(cs / 360000, 2) + ':' + Padded(cs / 6000 % 60, 2) + ':' + Padded(cs / 100 % 60, 2) + '.' +
         Padded(cs % 100, 2);
}

std::string FormatLine(const Line& line, Style style) {
  switch (line.action) {
    case RecordingLine: return "recording " + std::to_string(line.value);
    case ClockLine: return "clock " + FormatTimeOfDay(line.value);
    case NoFm: return "no-fm";
    case Literal: return line.text;
    default: break;
  }
  std::string text = FormatTime(line.ns, style) + ' ' + std::string(ActionName(line.action));
  if (Keyed(line.action)) text += ' ' + NameOf(line.key);
  if (line.action == TimeRead) text += ' ' + FormatTimeOfDay(line.value);
  return text;
}

std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start <= line.size()) {
    const size_t space = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, space - start));
    start = space + 1;
  }
  return words;
}

// The line as the link knows it, or nothing.
std::optional<Line> ParseLine(std::string_view text) {
  const std::vector<std::string_view> w = SplitWords(text);
  Line line;
  if (w.size() == 1 && w[0] == "no-fm") return Line{NoFm, 0, 0, 0, {}};
  if (w.size() == 2 && w[0] == "recording" && Digits(w[1]) && w[1].size() < 10)
    return Line{RecordingLine, 0, 0, ToNumber(w[1]), {}};
  if (w.size() == 2 && w[0] == "clock") {
    const auto cs = TimeOfDayCs(w[1]);
    if (!cs) return std::nullopt;
    return Line{ClockLine, 0, 0, *cs, {}};
  }
  if (w.size() < 2) return std::nullopt;
  const auto ns = ParseTime(w[0]);
  if (!ns) return std::nullopt;
  line.ns = *ns;
  if (w.size() == 2 && w[1] == "end") {
    line.action = End;
    return line;
  }
  if (w.size() != 3) return std::nullopt;
  if (w[1] == "time") {
    const auto cs = TimeOfDayCs(w[2]);
    if (!cs) return std::nullopt;
    line.action = TimeRead;
    line.value = *cs;
    return line;
  }
  const Action actions[] = {Down, Up, Tap, Repeat};
  const Action* a =
      std::find_if(std::begin(actions), std::end(actions), [&](Action x) { return ActionName(x) == w[1]; });
  if (a == std::end(actions)) return std::nullopt;
  line.key = KeyOf(w[2]);
  if (line.key < 0) return std::nullopt;
  line.action = *a;
  return line;
}

uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// What encoder and decoder both know of the lines so far, so that each line is told
// against what could be expected of it.
class Model {
 public:
  explicit Model(uint64_t unit) : unit_(unit) {}
  uint64_t prev() const { return prev_; }
  int Held() const { return held_.empty() ? -1 : held_.back(); }
  // A repeat of the key is expected this many units after its press or last repeat.
  uint64_t RepeatDue(int key) const {
    if (std::find(held_.begin(), held_.end(), key) == held_.end()) return prev_;
    const uint64_t gap = (repeated_[key] ? RepeatIntervalMs : RepeatDelayMs) * NsPerMs / unit_;
    return last_[key] + gap;
  }
  // The time of day a reading at t is expected to give.
  uint64_t ReadingDue(uint64_t t) const { return (clock_ + t * unit_ / NsPerCs) % CsPerDay; }
  uint64_t Units(uint64_t ns) const { return ns / unit_; }

  void Update(const Line& line) {
    if (Timed(line.action)) prev_ = line.ns / unit_;
    const int key = line.key;
    if (line.action == ClockLine) clock_ = line.value;
    if (line.action == Down || line.action == Up)
      held_.erase(std::remove(held_.begin(), held_.end(), key), held_.end());
    if (line.action == Down) held_.push_back(key);
    if (line.action == Down || line.action == Repeat) {
      last_[key] = prev_;
      repeated_[key] = line.action == Repeat;
    }
  }

 private:
  uint64_t unit_;
  uint64_t prev_ = 0;
  uint64_t clock_ = 0;
  std::vector<int> held_;
  std::array<uint64_t, 512> last_{};
  std::array<bool, 512> repeated_{};
};

int64_t DayOffset(uint64_t actual, uint64_t due) {
  int64_t d = static_cast<int64_t>(actual) - static_cast<int64_t>(due);
  if (d >= static_cast<int64_t>(CsPerDay / 2)) d -= CsPerDay;
  if (d < -static_cast<int64_t>(CsPerDay / 2)) d += CsPerDay;
  return d;
}

// ---- Bits ----

class BitWriter {
 public:
  void Put(uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
      ++used_;
    }
  }
  // Exp-Golomb of order k: the value's high part in Elias gamma, then k low bits.
  void Number(uint64_t v, int k) {
    const uint64_t high = (v >> k) + 1;
    const int width = static_cast<int>(std::bit_width(high));
    Put(0, width - 1);
    Put(high, width);
    Put(v, k);
  }
  std::vector<uint8_t>& bytes() { return bytes_; }
  uint64_t bits() const { return used_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t used_ = 0;
};

int NumberBits(uint64_t v, int k) { return 2 * static_cast<int>(std::bit_width((v >> k) + 1)) - 1 + k; }

// Reads bits; the first fault met is kept, and from then on every read gives 0 and no
// bits are left, so that every loop over the stream ends.
class BitReader {
 public:
  BitReader(const std::vector<uint8_t>& bytes, size_t first) : bytes_(bytes), at_(first * 8) {}
  void Fail(const char* why) {
    if (fault_.empty()) fault_ = why;
  }
  bool Failed() const { return !fault_.empty(); }
  const std::string& fault() const { return fault_; }
  uint64_t Get(int bits) {
    if (bits > 64 || Left() < static_cast<uint64_t>(bits)) {
      Fail("the link is cut short");
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bits; ++i, ++at_) v = v << 1 | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1);
    return v;
  }
  uint64_t Number(int k) {
    int zeros = 0;
    while (Get(1) == 0)
      if (++zeros > 63) {
        Fail("the link is damaged: a number longer than 64 bits");
        return 0;
      }
    const uint64_t high = (uint64_t{1} << zeros) | Get(zeros);
    if (std::bit_width(high - 1) + static_cast<unsigned>(k) > 64) {
      Fail("the link is damaged: a number longer than 64 bits");
      return 0;
    }
    return ((high - 1) << k) | Get(k);
  }
  uint64_t Left() const { return Failed() ? 0 : bytes_.size() * 8 - at_; }

 private:
  const std::vector<uint8_t>& bytes_;
  uint64_t at_;
  std::string fault_;
};

// ---- Codes fitted to the symbols' counts (canonical Huffman codes, at most 15 bits) ----

std::vector<int> CodeLengths(std::vector<uint64_t> counts) {
  // A code has at most a symbol for each key; the tree's nodes live in fixed arrays.
  constexpr size_t MaxNodes = 2 * KeyCount;
  constexpr uint16_t None = UINT16_MAX;
  const size_t n = counts.size();
  std::vector<int> lengths(n);
  for (;;) {
    // Huffman's merges of the two least counts; each symbol's length is its depth.
    std::array<uint64_t, MaxNodes> weight;
    std::array<uint16_t, MaxNodes> parent;
    std::array<bool, MaxNodes> merged{};
    std::array<uint16_t, KeyCount> leaf;
    size_t nodes = 0;
    for (size_t i = 0; i < n; ++i)
      if (counts[i] > 0) leaf[i] = static_cast<uint16_t>(nodes), weight[nodes] = counts[i], parent[nodes++] = None;
    const size_t symbols = nodes;
    for (size_t left = symbols; left > 1; --left) {
      size_t a = SIZE_MAX, b = SIZE_MAX;
      for (size_t i = 0; i < nodes; ++i) {
        if (merged[i]) continue;
        if (a == SIZE_MAX || weight[i] < weight[a])
          b = a, a = i;
        else if (b == SIZE_MAX || weight[i] < weight[b])
          b = i;
      }
      merged[a] = merged[b] = true;
      parent[a] = parent[b] = static_cast<uint16_t>(nodes);
      weight[nodes] = weight[a] + weight[b];
      parent[nodes++] = None;
    }
    int longest = 0;
    for (size_t i = 0; i < n; ++i) {
      lengths[i] = 0;
      if (counts[i] == 0) continue;
      int depth = symbols == 1 ? 1 : 0;
      for (size_t at = leaf[i]; parent[at] != None; at = parent[at]) ++depth;
      lengths[i] = depth;
      longest = std::max(longest, depth);
    }
    if (longest <= MaxCodeBits) return lengths;
    for (uint64_t& c : counts)
      if (c > 0) c = (c + 1) / 2;  // flatter counts, shorter longest code
  }
}

class Code {
 public:
  // Lengths that make no code give a code that reads nothing (Get fails).
  explicit Code(std::vector<int> lengths) : lengths_(std::move(lengths)), codes_(lengths_.size()) {
    std::array<int, MaxCodeBits + 1> count{};
    for (int l : lengths_) ++count[l];
    count[0] = 0;
    int64_t room = 1;
    for (int l = 1; l <= MaxCodeBits; ++l) {
      room = room * 2 - count[l];
      if (room < 0) return;
    }
    uint32_t code = 0;
    for (int l = 1; l <= MaxCodeBits; ++l) {
      first_[l] = code;
      start_[l] = static_cast<int>(order_.size());
      count_[l] = count[l];
      for (size_t s = 0; s < lengths_.size(); ++s)
        if (lengths_[s] == l) {
          codes_[s] = code++;
          order_.push_back(static_cast<int>(s));
        }
      code <<= 1;
    }
  }
  bool Has(int symbol) const { return lengths_[symbol] > 0; }
  void Put(BitWriter& w, int symbol) const { w.Put(codes_[symbol], lengths_[symbol]); }
  int Get(BitReader& r) const {
    uint32_t code = 0;
    for (int l = 1; l <= MaxCodeBits; ++l) {
      code = code << 1 | static_cast<uint32_t>(r.Get(1));
      if (code - first_[l] < static_cast<uint32_t>(count_[l])) return order_[start_[l] + code - first_[l]];
    }
    r.Fail("the link is damaged: a code it does not have");
    return 0;
  }
  uint64_t Bits(int symbol) const { return static_cast<uint64_t>(lengths_[symbol]); }

 private:
  std::vector<int> lengths_;
  std::vector<uint32_t> codes_;
  std::array<uint32_t, MaxCodeBits + 1> first_{};
  std::array<int, MaxCodeBits + 1> start_{};
  std::array<int, MaxCodeBits + 1> count_{};
  std::vector<int> order_;
};

// ---- Code headers ----

// The lengths of a code: how many symbols have one, then each as the step from the
// symbol before and its length.
void PutLengths(BitWriter& w, const std::vector<int>& lengths) {
  w.Number(static_cast<uint64_t>(std::count_if(lengths.begin(), lengths.end(), [](int l) { return l > 0; })), 0);
  size_t prev = 0;
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s] > 0) {
      w.Number(s - prev, 0);
      w.Put(static_cast<uint64_t>(lengths[s]), 4);
      prev = s;
    }
}

std::vector<int> GetLengths(BitReader& r, size_t symbols) {
  std::vector<int> lengths(symbols);
  size_t at = 0;
  for (uint64_t n = r.Number(0); n > 0; --n) {
    const uint64_t step = r.Number(0);
    if (step >= symbols - at) {
      r.Fail("the link is damaged: a code of symbols it does not have");
      break;
    }
    at += step;
    lengths[at] = static_cast<int>(r.Get(4));
    if (lengths[at] == 0) r.Fail("the link is damaged: a code of length 0");
  }
  return lengths;
}

// How the numbers of one class are written: Exp-Golomb of an order fitted to them, or
// their bit widths in a code fitted to them and the bits below the top one.
class NumberCode {
 public:
  static constexpr int Widths = 65;

  static NumberCode Fit(const std::vector<uint64_t>& values, uint64_t* cost = nullptr) {
    NumberCode best;
    uint64_t best_bits = UINT64_MAX;
    for (int k = 0; k < 62; ++k) {
      uint64_t bits = 7;
      for (uint64_t v : values) bits += static_cast<uint64_t>(NumberBits(v, k));
      if (bits < best_bits) best_bits = bits, best.order_ = k;
    }
    std::vector<uint64_t> counts(Widths);
    for (uint64_t v : values) ++counts[std::bit_width(v)];
    NumberCode by_width;
    by_width.by_width_ = true;
    by_width.lengths_ = CodeLengths(counts);
    by_width.code_.emplace(by_width.lengths_);
    BitWriter header;
    by_width.Write(header);
    uint64_t bits = header.bits();
    for (uint64_t v : values) bits += by_width.Bits(v);
    if (cost != nullptr) *cost = std::min(bits, best_bits);
    return bits < best_bits ? by_width : best;
  }

  static NumberCode Read(BitReader& r) {
    NumberCode c;
    c.by_width_ = r.Get(1) != 0;
    if (c.by_width_) {
      c.lengths_ = GetLengths(r, Widths);
      c.code_.emplace(c.lengths_);
    } else {
      c.order_ = static_cast<int>(r.Get(6));
      if (c.order_ > 62) {
        r.Fail("the link is damaged: a code of numbers it does not have");
        c.order_ = 0;
      }
    }
    return c;
  }

  void Write(BitWriter& w) const {
    w.Put(by_width_, 1);
    if (by_width_)
      PutLengths(w, lengths_);
    else
      w.Put(static_cast<uint64_t>(order_), 6);
  }

  void Put(BitWriter& w, uint64_t v) const {
    if (!by_width_) return w.Number(v, order_);
    const int width = static_cast<int>(std::bit_width(v));
    code_->Put(w, width);
    if (width > 1) w.Put(v, width - 1);
  }

  uint64_t Get(BitReader& r) const {
    if (!by_width_) return r.Number(order_);
    const int width = code_->Get(r);
    if (width <= 1) return static_cast<uint64_t>(width);
    return uint64_t{1} << (width - 1) | r.Get(width - 1);
  }

 private:
  uint64_t Bits(uint64_t v) const {
    const int width = static_cast<int>(std::bit_width(v));
    return code_->Bits(width) + static_cast<uint64_t>(std::max(width - 1, 0));
  }

  bool by_width_ = false;
  int order_ = 0;
  std::vector<int> lengths_;
  std::optional<Code> code_;
};

// ---- The stream ----

struct Symbol {
  Kind kind;
  int key = -1;                     // the key's symbol, when the kind carries one
  NumberClass number = ClassCount;  // the time's class, when the line has a time
  uint64_t at = 0, from = 0;        // the line's time and the time it is told from, in units
  uint64_t reading = 0;             // TimeKind: the offset of the time of day (zigzag)
};

// How many of the link's time units make a millisecond; 1 when they do not divide it.
uint64_t UnitsPerMs(uint64_t unit) { return NsPerMs % unit == 0 ? NsPerMs / unit : 1; }

// A time `at` told from `from` (the time before, or when a repeat was due) in steps of
// `per` units: a class told whole has steps of one unit, a split one of a millisecond.
uint64_t WholePart(const Symbol& s, uint64_t per) {
  const uint64_t at = s.at / per, from = s.from / per;
  return s.number == RepeatOffset ? ZigZag(static_cast<int64_t>(at - from)) : at - from;
}

Symbol Describe(const Line& line, const Model& model) {
  const uint64_t t = model.Units(line.ns);
  const bool held = Keyed(line.action) && line.key == model.Held();
  switch (line.action) {
    case Down:
    case Tap: return {line.action == Down ? DownKey : TapKey, line.key, PressGap, t, model.prev()};
    case Up: return {held ? UpHeld : UpKey, held ? -1 : line.key, HoldGap, t, model.prev()};
    case Repeat:
      return {held ? RepeatHeld : RepeatKey, held ? -1 : line.key, RepeatOffset, t, model.RepeatDue(line.key)};
    case TimeRead: return {TimeKind, -1, OtherGap, t, model.prev(), ZigZag(DayOffset(line.value, model.ReadingDue(t)))};
    case End: return {EndKind, -1, OtherGap, t, model.prev()};
    case RecordingLine: return {RecordingKind};
    case ClockLine: return {ClockKind};
    case NoFm: return {NoFmKind};
    case Literal: break;
  }
  return {LiteralKind};
}

// The lines of the text, each known (in the style given) or Literal; and whether the
// text ends with a line break.
std::vector<Line> ReadLines(std::string_view text, Style style, bool& final_break) {
  std::vector<Line> lines;
  final_break = !text.empty() && text.back() == '\n';
  if (final_break) text.remove_suffix(1);
  uint64_t prev = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    std::optional<Line> line = ParseLine(raw);
    // Times are told as gaps: a line out of time order goes in as text.
    if (line && (FormatLine(*line, style) != raw || (Timed(line->action) && line->ns < prev))) line.reset();
    if (!line) line = Line{Literal, 0, 0, 0, std::string(raw)};
    if (Timed(line->action)) prev = line->ns;
    lines.push_back(std::move(*line));
  }
  return lines;
}

// The kinds of line are told apart in two codes: while a key is down (its repeats and
// release likely next) and while none is.
int Context(const Model& model) { return model.Held() >= 0 ? 1 : 0; }

std::vector<uint8_t> EncodeBits(const std::vector<Line>& lines, Style style, bool final_break) {
  uint64_t unit = 0;
  for (const Line& line : lines)
    if (Timed(line.action)) unit = std::gcd(unit, line.ns);
  if (unit == 0) unit = 1;

  std::vector<Symbol> symbols;
  std::vector<int> contexts;
  Model model(unit);
  for (const Line& line : lines) {
    symbols.push_back(Describe(line, model));
    contexts.push_back(Context(model));
    model.Update(line);
  }
  std::array<std::vector<uint64_t>, 2> kind_counts{std::vector<uint64_t>(KindCount), std::vector<uint64_t>(KindCount)};
  std::vector<uint64_t> key_counts(KeyCount);
  // Each class of times told whole or split, whichever is shorter.
  const uint64_t per = UnitsPerMs(unit);
  std::array<std::vector<uint64_t>, ClassCount> numbers, whole_parts;
  for (size_t i = 0; i < symbols.size(); ++i) {
    const Symbol& s = symbols[i];
    ++kind_counts[contexts[i]][s.kind];
    if (s.key >= 0) ++key_counts[s.key];
    if (s.number != ClassCount) {
      numbers[s.number].push_back(WholePart(s, 1));
      whole_parts[s.number].push_back(WholePart(s, per));
      numbers[RestOf(s.number)].push_back(s.at % per);
    }
    if (s.kind == TimeKind) numbers[ReadingOffset].push_back(s.reading);
  }
  std::array<bool, TimeClasses> split{};
  for (int c = 0; c < TimeClasses && per > 1; ++c) {
    uint64_t whole = 0, part = 0, rest = 0;
    NumberCode::Fit(numbers[c], &whole);
    NumberCode::Fit(whole_parts[c], &part);
    NumberCode::Fit(numbers[RestOf(static_cast<NumberClass>(c))], &rest);
    split[c] = part + rest < whole;
    if (split[c]) numbers[c] = std::move(whole_parts[c]);
  }
  for (int c = 0; c < TimeClasses; ++c)
    if (!split[c]) numbers[RestOf(static_cast<NumberClass>(c))].clear();
  const std::array<std::vector<int>, 2> kind_lengths = {CodeLengths(kind_counts[0]), CodeLengths(kind_counts[1])};
  const std::array<Code, 2> kinds = {Code(kind_lengths[0]), Code(kind_lengths[1])};
  const std::vector<int> key_lengths = CodeLengths(key_counts);
  const Code keys(key_lengths);
  std::array<NumberCode, ClassCount> number_codes;
  for (int c = 0; c < ClassCount; ++c) number_codes[c] = NumberCode::Fit(numbers[c]);

  BitWriter w;
  w.Put(final_break, 1);
  w.Put(static_cast<uint64_t>(style), 2);
  w.Number(unit - 1, 0);
  if (per > 1)
    for (bool b : split) w.Put(b, 1);
  PutLengths(w, kind_lengths[0]);
  PutLengths(w, kind_lengths[1]);
  PutLengths(w, key_lengths);
  for (const NumberCode& c : number_codes) c.Write(w);
  w.Number(lines.size(), 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Symbol& s = symbols[i];
    const Line& line = lines[i];
    kinds[contexts[i]].Put(w, s.kind);
    if (s.key >= 0) keys.Put(w, s.key);
    if (s.number != ClassCount) {
      number_codes[s.number].Put(w, WholePart(s, split[s.number] ? per : 1));
      if (split[s.number]) number_codes[RestOf(s.number)].Put(w, s.at % per);
    }
    if (s.kind == TimeKind) number_codes[ReadingOffset].Put(w, s.reading);
    if (s.kind == RecordingKind) w.Number(line.value, 0);
    if (s.kind == ClockKind) w.Put(line.value, 24);
    if (s.kind == LiteralKind) {
      w.Number(line.text.size(), 4);
      for (char c : line.text) w.Put(static_cast<uint8_t>(c), 8);
    }
  }
  return std::move(w.bytes());
}

std::string DecodeBits(BitReader& r) {
  const bool final_break = r.Get(1) != 0;
  const Style style = static_cast<Style>(r.Get(2));
  const uint64_t unit = r.Number(0) + 1;
  if (unit == 0 || unit > MaxNs) r.Fail("the link is damaged: its time unit is out of range");
  if (r.Failed()) return {};
  const uint64_t per = UnitsPerMs(unit);
  std::array<bool, TimeClasses> split{};
  if (per > 1)
    for (bool& b : split) b = r.Get(1) != 0;
  const Code free_kinds(GetLengths(r, KindCount));
  const Code held_kinds(GetLengths(r, KindCount));
  const Code keys(GetLengths(r, KeyCount));
  std::array<NumberCode, ClassCount> numbers;
  for (int c = 0; c < ClassCount; ++c) numbers[c] = NumberCode::Read(r);

  auto time_at = [&](uint64_t t) {
    if (t > MaxNs / unit) r.Fail("the link is damaged: a time beyond the longest script");
    return r.Failed() ? 0 : t * unit;
  };
  auto next = [&](NumberClass c) {
    const uint64_t v = numbers[c].Get(r);
    if (v > MaxNs) r.Fail("the link is damaged: a time beyond the longest script");
    return r.Failed() ? 0 : v;
  };
  // The time of a line of class c told from `from`: its whole gap, or its milliseconds and rest.
  auto time_from = [&](uint64_t from, NumberClass c) -> uint64_t {
    if (!split[c]) {
      const uint64_t v = next(c);
      if (c != RepeatOffset) return time_at(from + v);
      const int64_t offset = UnZigZag(v);
      if (offset < 0 && static_cast<uint64_t>(-offset) > from) r.Fail("the link is damaged: a time before 0");
      return time_at(from + static_cast<uint64_t>(offset));
    }
    const uint64_t v = next(c), rest = next(RestOf(c));
    const int64_t ms = c == RepeatOffset ? UnZigZag(v) : static_cast<int64_t>(v);
    if (rest >= per) r.Fail("the link is damaged: a time's rest beyond its millisecond");
    if (ms < 0 && static_cast<uint64_t>(-ms) > from / per) r.Fail("the link is damaged: a time before 0");
    if (r.Failed()) return 0;
    return time_at((from / per + static_cast<uint64_t>(ms)) * per + rest);
  };
  const uint64_t count = r.Number(0);
  std::string text;
  Model model(unit);
  for (uint64_t i = 0; i < count; ++i) {
    if (r.Left() == 0) r.Fail("the link is cut short");
    if (r.Failed()) return {};
    Line line;
    const Kind kind = static_cast<Kind>((Context(model) ? held_kinds : free_kinds).Get(r));
    switch (kind) {
      case RepeatHeld:
      case UpHeld:
        if (model.Held() < 0) {
          r.Fail("the link is damaged: a key let go that is not down");
          return {};
        }
        line.key = model.Held();
        line.action = kind == RepeatHeld ? Repeat : Up;
        break;
      case DownKey: line.action = Down; break;
      case TapKey: line.action = Tap; break;
      case UpKey: line.action = Up; break;
      case RepeatKey: line.action = Repeat; break;
      case TimeKind: line.action = TimeRead; break;
      case EndKind: line.action = End; break;
      case RecordingKind: line.action = RecordingLine; break;
      case ClockKind: line.action = ClockLine; break;
      case NoFmKind: line.action = NoFm; break;
      default: line.action = Literal; break;
    }
    if (kind == DownKey || kind == TapKey || kind == UpKey || kind == RepeatKey) line.key = keys.Get(r);
    if (line.action == Repeat) {
      line.ns = time_from(model.RepeatDue(line.key), RepeatOffset);
    } else if (Timed(line.action)) {
      const NumberClass c = line.action == Up                           ? HoldGap
                            : line.action == Down || line.action == Tap ? PressGap
                                                                        : OtherGap;
      line.ns = time_from(model.prev(), c);
    }
    if (line.action == TimeRead) {
      const int64_t offset = UnZigZag(numbers[ReadingOffset].Get(r));
      if (offset >= static_cast<int64_t>(CsPerDay) || offset <= -static_cast<int64_t>(CsPerDay)) {
        r.Fail("the link is damaged: a time of day out of range");
        return {};
      }
      line.value = static_cast<uint64_t>(static_cast<int64_t>(model.ReadingDue(model.Units(line.ns))) + offset +
                                         static_cast<int64_t>(CsPerDay)) %
                   CsPerDay;
    }
    if (line.action == RecordingLine) line.value = r.Number(0);
    if (line.action == ClockLine) {
      line.value = r.Get(24);
      if (line.value >= CsPerDay) r.Fail("the link is damaged: a time of day out of range");
    }
    if (line.action == Literal) {
      const uint64_t size = r.Number(4);
      if (size > r.Left() / 8) {
        r.Fail("the link is cut short");
        return {};
      }
      for (uint64_t c = 0; c < size; ++c) line.text += static_cast<char>(r.Get(8));
    }
    if (i > 0) text += '\n';
    text += FormatLine(line, style);
    model.Update(line);
  }
  if (final_break) text += '\n';
  if (r.Left() >= 8 || (r.Left() > 0 && r.Get(static_cast<int>(r.Left())) != 0))
    r.Fail("the link is damaged: it goes on after its last line");
  return r.Failed() ? std::string() : text;
}

}  // namespace

std::vector<uint8_t> EncodeLinkBits(std::string_view text) {
  std::vector<uint8_t> best;
  for (int s = 0; s < StyleCount; ++s) {
    bool final_break = false;
    const std::vector<Line> lines = ReadLines(text, static_cast<Style>(s), final_break);
    std::vector<uint8_t> bits = EncodeBits(lines, static_cast<Style>(s), final_break);
    if (best.empty() || bits.size() < best.size()) best = std::move(bits);
  }
  return best;
}

std::string DecodeLinkBits(const std::vector<uint8_t>& bytes, size_t first, std::string& fault) {
  BitReader r(bytes, first);
  std::string text = DecodeBits(r);
  fault = r.fault();
  return text;
}

}  // namespace scripted
