// Runs a replay inside the test process: the same arguments, key script and result
// as test::RunReplay (replay_run.h), without starting a program, so a test can run
// many quickly. Only for test folders linked with zemk_replay_lib.
//
//   test::ReplayRun run = test::RunReplayInProcess({"--until", "800", "--state", "800:s.json"},
//                                                  "100 tap 1\n");
//   test::GameState s = test::ReadState(run.Path("s.json"));
//
// Relative file names in the arguments (and the key script) refer to the run's own
// temporary directory, as with RunReplay. skip_idle_polls = false runs without the
// host's idle-poll skipping (for checking that skipping changes nothing).
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/replay_run.h"
#include "tools/zemk-replay/replay.h"

namespace test {

inline ReplayRun RunReplayInProcess(const std::vector<std::string>& args, std::string_view keys = {},
                                    std::string_view stdin_text = {}, bool skip_idle_polls = true) {
  ReplayRun run;
  run.owner = std::make_shared<TempDir>();
  run.dir = run.owner->path() / "run";
  std::filesystem::create_directory(run.dir);
  auto in_dir = [&](const std::string& name) {
    std::filesystem::path p(name);
    return name.empty() || name == "-" || p.is_absolute() ? name : (run.dir / p).string();
  };
  std::vector<std::string> full;
  if (!keys.empty()) {
    std::ofstream(run.dir / "keys.txt", std::ios::binary) << keys;
    full.insert(full.end(), {"--keys", "keys.txt"});
  }
  full.insert(full.end(), args.begin(), args.end());
  // File names follow these options, directly or after "MS:".
  for (size_t i = 0; i + 1 < full.size(); ++i) {
    const std::string& option = full[i];
    std::string& value = full[i + 1];
    if (option == "--keys" || option == "--wav" || option == "--opl-log" || option == "--tone-log" ||
        option == "--video") {
      value = in_dir(value);
      ++i;
    } else if (option == "--shot" || option == "--state") {
      size_t colon = value.find(':');
      if (colon != std::string::npos) value = value.substr(0, colon + 1) + in_dir(value.substr(colon + 1));
      ++i;
    } else if (option == "--clock" || option == "--until" || option == "--corrupt") {
      ++i;
    }
  }
  std::istringstream in{std::string(stdin_text)};
  std::ostringstream out, err;
  replay::Options options;
  try {
    options = replay::ParseArguments(full);
  } catch (const replay::UsageError& e) {
    run.status = 2;
    run.err = std::string("zemk-replay: ") + e.what() + "\n";
    return run;
  }
  options.skip_idle_polls = skip_idle_polls;
  run.status = replay::Run(options, in, out, err).status;
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace test
