/*
 * Turns the sound events and tones recorded in a run into a WAV file or text logs, handing the
 * bytes to an OutputWriter piece by piece. Write failures are not seen here, as the writer keeps
 * them for its Finish. The lists are walked once, in their own order.
 */
#include "tools/zemk-replay/sound_outputs.h"

#include <cstdio>
#include <string>

#include "platform/host_scripted/output_files.h"
#include "platform/machine/sound_render.h"
#include "tools/zemk-replay/replay.h"

namespace replay {

namespace {

constexpr uint64_t NsPerSecond = 1'000'000'000;
constexpr size_t BlockSamples = 512 * 128;  // whole blocks of the renderer's own
constexpr size_t TextBlock = 1 << 16;
// Events are handed to the renderer this far ahead of the samples it renders, more
// than the chip's and the speaker's look-ahead of a few samples.
constexpr uint64_t QueueAheadNs = 10'000'000;

}  // namespace

// Whole seconds and the rest are multiplied apart, since end_ns * rate could overflow 64 bits in a
// long run. At 1000 samples a second, 2500000000 ns would give 2000 + 500.
uint64_t WavSamples(uint64_t end_ns) {
  const auto rate = static_cast<uint64_t>(machine::SampleRate);
  return end_ns / NsPerSecond * rate + end_ns % NsPerSecond * rate / NsPerSecond;
}

uint64_t LongestWavMs() { return scripted::MaxWavSamples * 1000 / machine::SampleRate; }

bool WriteWav(const std::vector<machine::SoundEvent>& events, uint64_t end_ns, OutputWriter& out) {
  const uint64_t total = WavSamples(end_ns);
  // Tested before anything is written, because the header states the total.
  if (total > scripted::MaxWavSamples) return false;
  out.Write(scripted::WavHeader(total, machine::SampleRate));
  machine::SoundRenderer renderer(machine::SampleRate, 0);
  std::vector<int16_t> samples(BlockSamples);
  std::string bytes;
  size_t next_event = 0;
  for (uint64_t done = 0; done < total;) {
    // The last block is shorter when total is not a multiple of BlockSamples.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(BlockSamples, total - done));
    const uint64_t block_end_ns = (done + count) * NsPerSecond / machine::SampleRate;
    // Needs events in time order: the first one too far ahead ends the loop and waits for a later
    // block.
    while (next_event < events.size() && events[next_event].time_ns <= block_end_ns + QueueAheadNs)
      renderer.Queue(events[next_event++]);
    renderer.Render(samples.data(), count);
    bytes.clear();
    scripted::AppendSamples(bytes, samples.data(), count);
    out.Write(bytes);
    done += count;
  }
  return true;
}

void WriteOplLog(const std::vector<machine::SoundEvent>& events, OutputWriter& out) {
  std::string text;
  char line[64];
  for (const machine::SoundEvent& e : events) {
    if (e.kind != machine::SoundEvent::OplWrite) continue;
    std::snprintf(line, sizeof line, "%s %02X %02X\n", FormatMs(e.time_ns).c_str(), e.reg, e.value);
    text += line;
    // Tested after a whole line is added, so a piece can be slightly longer than TextBlock.
    if (text.size() >= TextBlock) {
      out.Write(text);
      text.clear();
    }
  }
  out.Write(text);
}

void WriteToneLog(const std::vector<scripted::ToneRecord>& tones, OutputWriter& out) {
  std::string text;
  for (const scripted::ToneRecord& t : tones) {
    text += FormatMs(t.time_ns) + (t.on ? " on " + std::to_string(t.hz) : std::string(" off")) + "\n";
    if (text.size() >= TextBlock) {
      out.Write(text);
      text.clear();
    }
  }
  // The rest that did not fill a block; without tones this is empty.
  out.Write(text);
}

}  // namespace replay
