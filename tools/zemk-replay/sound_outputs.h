// The sound outputs of a replay, written piece by piece so that no output needs a
// second copy of the run in memory: the WAV file is rendered in blocks straight
// into its file, the logs are formatted a block of lines at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host_scripted/scripted_host.h"
#include "platform/machine/sound_event.h"
#include "tools/zemk-replay/output_writer.h"

namespace replay {

// The samples of a run's sound from 0 to end_ns: end_ns * SampleRate / 10^9, rounded down.
uint64_t WavSamples(uint64_t end_ns);
// The longest run whose WAV file RIFF's 32-bit sizes can hold.
uint64_t LongestWavMs();

// The WAV file of a run that ended at end_ns; false when it is too long for one.
bool WriteWav(const std::vector<machine::SoundEvent>& events, uint64_t end_ns, OutputWriter& out);
// "MS REG VAL" for each OPL register write.
void WriteOplLog(const std::vector<machine::SoundEvent>& events, OutputWriter& out);
// "MS on HZ" or "MS off" for each tone.
void WriteToneLog(const std::vector<scripted::ToneRecord>& tones, OutputWriter& out);

}  // namespace replay
