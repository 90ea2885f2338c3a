/*
 * Keeps a shadow of the chip's registers and the speaker from the events pushed, and passes the
 * same events to the pump while there is one. Start replays that shadow into a new pump, so Hold
 * can drop the pump without losing the lasting state. Fill draws its samples from the pump, or
 * gives silence without one.
 */
#include "platform/host_web/page_audio.h"

#include <algorithm>

namespace web_host {

namespace {
bool IsKeyOn(int reg) { return reg >= 0xB0 && reg <= 0xB8; }
}  // namespace

void PageAudio::Push(const machine::SoundEvent& event) {
  if (pump_) {
    pump_->Sink().Push(event);
    if (paused_) {
      // Clearing paused_ leaves one wake request per pause, however many events follow.
      paused_ = false;
      wake_ = true;
    }
  }
  if (event.kind == machine::SoundEvent::OplWrite)
    registers_[event.reg] = event.value;
  else
    speaker_ = event;
}

// A Start during a hold only stores the rate; the pump is then built on release. Released before
// any Start, rate_ is still 0 and nothing is built.
void PageAudio::Hold(bool hold) {
  if (hold == held_) return;
  held_ = hold;
  if (hold) {
    pump_.reset();
  } else if (rate_ != 0) {
    Start(rate_);
    // The page may have let its silent output rest meanwhile.
    if (paused_) {
      paused_ = false;
      wake_ = true;
    }
  }
}

void PageAudio::Start(int rate) {
  rate_ = rate;
  if (pump_ || held_) return;
  pump_.emplace(rate);
  pump_->Prepare(static_cast<uint64_t>(block_));
  // The state so far, at the stream's first sample: the notes' keys last, once
  // their instruments and frequencies are in place.
  machine::SoundSink& sink = pump_->Sink();
  auto put = [&](int reg) {
    if (registers_[reg] >= 0)
      sink.Push(
          {0, machine::SoundEvent::OplWrite, static_cast<uint8_t>(reg), static_cast<uint8_t>(registers_[reg]), 0});
  };
  for (int reg = 0; reg < 256; ++reg)
    if (!IsKeyOn(reg)) put(reg);
  for (int reg = 0xB0; reg <= 0xB8; ++reg) put(reg);
  if (speaker_.kind == machine::SoundEvent::SpeakerOn) sink.Push({0, speaker_.kind, 0, 0, speaker_.divisor});
}

bool PageAudio::Fill(uint64_t wall_ns, float* out, size_t count) {
  if (!pump_) {
    std::fill(out, out + count, 0.0f);
    return true;
  }
  samples_.resize(count);
  pump_->Fill(samples_.data(), count, static_cast<int64_t>(wall_ns));
  bool silent = true;
  for (size_t i = 0; i < count; ++i) {
    // Sample -32768 becomes -1.0 and 32767 just under 1.
    out[i] = static_cast<float>(samples_[i]) / 32768.0f;
    silent = silent && samples_[i] == 0;
  }
  return silent;
}

}  // namespace web_host
