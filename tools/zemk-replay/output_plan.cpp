/*
 * Checks a replay's outputs in stages, cheapest first: times and lengths against the run's end,
 * then each path resolved into its slot in the plan, then clashes between them, then a trial
 * opening. The first failure sets the error and stops, so a target is opened only once the whole
 * set has passed the other checks.
 */
#include "tools/zemk-replay/output_plan.h"

#include <tuple>
#include <utility>

#include "platform/host_scripted/message_text.h"
#include "tools/zemk-replay/sound_outputs.h"

namespace replay {

namespace {

// For 100 ms and a.png after --shot this gives --shot "100:a.png".
std::string TimedOption(const char* option, const TimedFile& f) {
  return std::string(option) + " " + scripted::Quoted(std::to_string(f.ms) + ":" + f.path, std::string::npos);
}

std::string PathOption(const char* option, const std::string& path) {
  return std::string(option) + " " + scripted::Quoted(path, std::string::npos);
}

}  // namespace

bool PlanOutputs(const Options& options, uint64_t until_ms, const std::string& until_reason, OutputPlan& plan,
                 std::string& error) {
  const std::string run_end = "the end of the run at " + std::to_string(until_ms) + " ms (" + until_reason + ")";
  // A capture after the end would show the last screen under a time it never had.
  for (const auto& [option, list] : {std::pair{"--shot", &options.shots}, std::pair{"--state", &options.states}})
    for (const TimedFile& f : *list)
      if (f.ms > until_ms) {
        // A capture exactly at the end is accepted: with until_ms 100, 100 passes and 200 is
        // refused.
        error = TimedOption(option, f) + " is later than " + run_end;
        return false;
      }
  if (!options.wav.empty() && until_ms > LongestWavMs()) {
    error = "--wav: a WAV file holds at most " + std::to_string(LongestWavMs()) + " ms of sound, less than " + run_end;
    return false;
  }

  std::vector<OutputTarget*> all;
  auto resolve = [&](const std::string& option, const std::string& path, OutputTarget& target) {
    all.push_back(&target);
    return ResolveOutput(option, path, target, error);
  };
  // Sized before resolving, because all keeps pointers to these elements and a later resize could
  // leave them dangling.
  plan.shots.resize(options.shots.size());
  plan.states.resize(options.states.size());
  for (size_t i = 0; i < options.shots.size(); ++i)
    if (!resolve(TimedOption("--shot", options.shots[i]), options.shots[i].path, plan.shots[i])) return false;
  for (size_t i = 0; i < options.states.size(); ++i)
    if (!resolve(TimedOption("--state", options.states[i]), options.states[i].path, plan.states[i])) return false;
  // Clash messages follow this order, not the command line's: --wav and --video sharing v.mp4 are
  // reported against --video.
  for (auto [option, path, target] :
       {std::tuple{"--wav", &options.wav, &plan.wav}, std::tuple{"--opl-log", &options.opl_log, &plan.opl_log},
        std::tuple{"--tone-log", &options.tone_log, &plan.tone_log},
        std::tuple{"--video", &options.video, &plan.video}}) {
    if (path->empty()) continue;
    if (!resolve(PathOption(option, *path), *path, target->emplace())) return false;
  }

  std::optional<FileId> script;
  // Stays empty when keys_text is set or the name is "-", which turns off FindClash's key script
  // check.
  if (!options.keys_text && !options.keys_file.empty() && options.keys_file != "-") script = IdOf(options.keys_file);
  if (FindClash(all, script, options.keys_file, error)) return false;
  // Last, as opening a FIFO waits for its reader.
  for (OutputTarget* target : all)
    if (!OpenOutput(*target, error)) return false;
  return true;
}

}  // namespace replay
