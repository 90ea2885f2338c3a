// Every output of a replay checked before the run starts: its time and size within
// what the run and the file format allow, its path resolved (output_target.h), no
// output the key script or the file of another, each one openable. A refused plan
// leaves nothing on disk and nothing written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zemk-replay/output_target.h"
#include "tools/zemk-replay/replay.h"

namespace replay {

struct OutputPlan {
  std::vector<OutputTarget> shots;   // in the order of options.shots
  std::vector<OutputTarget> states;  // in the order of options.states
  std::optional<OutputTarget> wav, opl_log, tone_log, video;
};

// until_ms: when the run will stop at the latest; until_reason: what set it, for messages.
bool PlanOutputs(const Options& options, uint64_t until_ms, const std::string& until_reason, OutputPlan& plan,
                 std::string& error);

}  // namespace replay
