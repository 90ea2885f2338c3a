#include "platform/machine/sound_render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "platform/machine/sound_fm.h"
#include "platform/machine/sound_speaker.h"

namespace machine {

namespace {

// The emulator's output of one channel at full volume peaks near 4100; this gain
// puts the game's single tone at about a third of the 16-bit range.
constexpr double FmGain = 3;
// A square wave of this height has the loudness (RMS) of the game's FM tone.
constexpr double SpeakerAmplitude = 9300.0;
constexpr size_t Chunk = 512;
// The sound card's output is AC-coupled: a first-order high-pass at 5 Hz takes away
// the level a key-off leaves behind (the chip goes on at the few hertz the key-off
// write leaves in the F-number while the envelope fades), as a real card's coupling would.
constexpr double CouplingHz = 5.0;

uint64_t SampleAt(uint64_t time_ns, uint64_t start_ns, int rate) {
  if (time_ns <= start_ns) return 0;
  uint64_t dt = time_ns - start_ns;
  auto r = static_cast<uint64_t>(rate);
  constexpr uint64_t NsPerSecond = 1'000'000'000;
  return dt / NsPerSecond * r + ((dt % NsPerSecond) * r + NsPerSecond / 2) / NsPerSecond;
}

// Events waiting for their sample, oldest first.
struct Pending {
  struct Item {
    uint64_t sample;
    SoundEvent event;
  };
  std::vector<Item> items;
  size_t head = 0;

  bool Empty() const { return head == items.size(); }
  const Item& Front() const { return items[head]; }
  void PopFront() {
    if (++head == items.size()) {
      items.clear();
      head = 0;
    }
  }
  void Push(uint64_t sample, const SoundEvent& event) {
    if (head > 1024 && head * 2 > items.size()) {
      items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(head));
      head = 0;
    }
    items.push_back({sample, event});
  }
};

}  // namespace

struct SoundRenderer::Impl {
  Impl(int r, uint64_t start)
      : rate(r),
        start_ns(start),
        fm(r),
        speaker(r, SpeakerAmplitude),
        coupling(1.0 / (1.0 + 2 * std::numbers::pi * CouplingHz / r)) {}

  // Both devices run ahead of the output: the chip by the resampler's half width,
  // the speaker by half the length of an edge.
  void AdvanceSpeaker(uint64_t to) {
    while (!speaker_events.Empty() && speaker_events.Front().sample < to) {
      const auto& item = speaker_events.Front();
      speaker.AdvanceTo(item.sample);
      if (item.event.kind == SoundEvent::SpeakerOn) {
        speaker.On(item.event.divisor);
      } else {
        speaker.Off();
      }
      speaker_events.PopFront();
    }
    speaker.AdvanceTo(to);
  }

  void AdvanceFm(uint64_t to) {
    while (fm.Position() < to) {
      while (!opl_events.Empty() && opl_events.Front().sample <= fm.Position()) {
        fm.Write(opl_events.Front().event.reg, opl_events.Front().event.value);
        opl_events.PopFront();
      }
      uint64_t next = to;
      if (!opl_events.Empty()) next = std::min(next, opl_events.Front().sample);
      fm.AdvanceTo(next);
    }
  }

  void Render(int16_t* out, size_t count) {
    const uint64_t end = rendered + count;
    while (rendered < end) {
      const uint64_t stop = std::min<uint64_t>(end, rendered + Chunk);
      AdvanceSpeaker(stop + SpeakerSynth::EdgeHalfWidth);
      AdvanceFm(fm.NeededFor(stop - 1));
      for (; rendered < stop; ++rendered) {
        double chip = fm.Output(rendered) * FmGain;
        coupled = coupling * (coupled + chip - last_chip);
        last_chip = chip;
        double mixed = coupled + speaker.Next();
        *out++ = static_cast<int16_t>(std::clamp(std::lround(mixed), -32768L, 32767L));
      }
    }
  }

  int rate;
  uint64_t start_ns;
  FmSynth fm;
  SpeakerSynth speaker;
  double coupling;
  double coupled = 0, last_chip = 0;
  Pending opl_events;      // by chip sample
  Pending speaker_events;  // by output sample
  uint64_t rendered = 0;
};

SoundRenderer::SoundRenderer(int rate, uint64_t start_ns) : impl_(std::make_unique<Impl>(rate, start_ns)) {}
SoundRenderer::~SoundRenderer() = default;

void SoundRenderer::Queue(const SoundEvent& event) {
  if (event.kind == SoundEvent::OplWrite) {
    uint64_t dt = event.time_ns > impl_->start_ns ? event.time_ns - impl_->start_ns : 0;
    impl_->opl_events.Push(FmSynth::NativeSampleAt(dt), event);
  } else {
    impl_->speaker_events.Push(SampleAt(event.time_ns, impl_->start_ns, impl_->rate), event);
  }
}

void SoundRenderer::Render(int16_t* out, size_t count) { impl_->Render(out, count); }
uint64_t SoundRenderer::RenderedSamples() const { return impl_->rendered; }

std::vector<int16_t> RenderOffline(const std::vector<SoundEvent>& events, uint64_t end_ns, int rate) {
  SoundRenderer renderer(rate, 0);
  for (const SoundEvent& event : events) renderer.Queue(event);
  std::vector<int16_t> samples(static_cast<size_t>(end_ns * static_cast<uint64_t>(rate) / 1'000'000'000u));
  renderer.Render(samples.data(), samples.size());
  return samples;
}

// A ring of a power-of-two size; the producer owns head, the consumer tail.
struct SoundEventQueue::Impl {
  explicit Impl(size_t capacity) {
    size_t size = 1;
    while (size < capacity) size *= 2;
    ring.resize(size);
    mask = size - 1;
  }
  std::vector<SoundEvent> ring;
  size_t mask;
  alignas(64) std::atomic<size_t> head{0};
  alignas(64) std::atomic<size_t> tail{0};
  alignas(64) std::atomic<uint64_t> dropped{0};
};

SoundEventQueue::SoundEventQueue(size_t capacity) : impl_(std::make_unique<Impl>(capacity)) {}
SoundEventQueue::~SoundEventQueue() = default;

void SoundEventQueue::Push(const SoundEvent& event) {
  size_t head = impl_->head.load(std::memory_order_relaxed);
  size_t tail = impl_->tail.load(std::memory_order_acquire);
  if (head - tail > impl_->mask) {
    impl_->dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  impl_->ring[head & impl_->mask] = event;
  impl_->head.store(head + 1, std::memory_order_release);
}

const SoundEvent* SoundEventQueue::Peek() {
  size_t tail = impl_->tail.load(std::memory_order_relaxed);
  if (tail == impl_->head.load(std::memory_order_acquire)) return nullptr;
  return &impl_->ring[tail & impl_->mask];
}

bool SoundEventQueue::Pop(SoundEvent& event) {
  const SoundEvent* oldest = Peek();
  if (oldest == nullptr) return false;
  event = *oldest;
  impl_->tail.store(impl_->tail.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  return true;
}

uint64_t SoundEventQueue::Dropped() const { return impl_->dropped.load(std::memory_order_relaxed); }

}  // namespace machine
