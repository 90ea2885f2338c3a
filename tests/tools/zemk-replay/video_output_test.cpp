// zemk-replay --video: the lossless video decoded back holds every picture --shot
// shows at its frame's moment and every sample of --wav; the default video is
// H.264 and AAC at the screen's size and 60 frames a second; a pipe gets a video
// that plays; the video's file is refused, kept and replaced as every output is.
#include "tools/zemk-replay/video_output.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/outputs.h"
#include "tests/support/replay_inprocess.h"
#include "tests/support/replay_run.h"
#include "tests/tools/zemk-replay/video_decode.h"

namespace {

namespace fs = std::filesystem;
using test::ReplayRun;

std::string GoldenScript(const char* name) {
  std::ifstream in(std::string(ZEMK_SOURCE_DIR) + "/tests/golden/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The title, the credits, level 1's field, Esc and Y: the program ends at about 5.5 s.
constexpr const char* QuitScript =
    "500 tap Space\n2000 tap Space\n3000 tap 1\n3500 tap Enter\n4500 tap Space\n5000 tap Esc\n5500 tap Y\n";

// The run's end in milliseconds, from its last line ("stopped at MS", "exit CODE at MS").
uint64_t EndMs(const ReplayRun& run) {
  const std::string last = run.LastLine();
  return std::stoull(last.substr(last.rfind(' ') + 1));
}

// The frame showing at a whole multiple of 50 ms: 60 frames a second put one there.
uint64_t FrameAt(uint64_t ms) { return ms * replay::VideoFps / 1000; }

TEST(VideoTiming, FramesBeginEverySixtiethOfASecondUntilTheEnd) {
  struct Case {
    uint64_t end_ns, frames;
  };
  const Case cases[] = {
      {0, 1},               // a run stopped at once still has its first picture
      {1, 1},               //
      {16'666'666, 1},      // frame 1 begins at 16 666 666 ns: not before this end
      {16'666'667, 2},      //
      {1'000'000'000, 60},  //
      {1'000'000'001, 61},  //
      {300'000'000'000, 18'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end_ns);
    EXPECT_EQ(replay::VideoFrames(c.end_ns), c.frames);
    EXPECT_LT(replay::VideoFrameNs(c.frames - 1), std::max<uint64_t>(c.end_ns, 1));
    if (c.end_ns > 0) {
      EXPECT_GE(replay::VideoFrameNs(c.frames), c.end_ns);
    }
  }
  EXPECT_EQ(replay::VideoFrameNs(61), 1'016'666'666u);
  EXPECT_EQ(replay::VideoFrameNs(18'000'003), 300'000'050'000'000u);
}

TEST(VideoTiming, TheNameTellsTheFormat) {
  using replay::VideoFormat;
  EXPECT_EQ(replay::VideoFormatFor("run.mkv"), VideoFormat::Lossless);
  EXPECT_EQ(replay::VideoFormatFor("dir/RUN.MKV"), VideoFormat::Lossless);
  EXPECT_EQ(replay::VideoFormatFor("run.mp4"), VideoFormat::Mp4);
  EXPECT_EQ(replay::VideoFormatFor("/dev/stdout"), VideoFormat::Mp4);
  EXPECT_EQ(replay::VideoFormatFor("a.mkv/fifo"), VideoFormat::Mp4);
  EXPECT_EQ(replay::VideoFormatFor("run.webm"), std::nullopt);
  EXPECT_EQ(replay::VideoFormatFor("run.mkv.txt"), std::nullopt);
}

// Runs the script with the video and --wav and the shots at shot_ms, then decodes
// the video: each shot must be its frame's picture, the sound the WAV's samples.
struct LosslessCase {
  const char* what;
  std::string script;
  std::vector<std::string> args;
  std::vector<uint64_t> shot_ms;  // multiples of 50
  std::pair<uint64_t, uint64_t> distinct_between_ms;
  size_t distinct_at_least;  // different pictures among those frames
};

TEST(Video, LosslessFramesAreTheShotsAndItsSoundIsTheWav) {
  std::vector<uint64_t> reveal;
  for (uint64_t ms = 22200; ms <= 22900; ms += 50) reveal.push_back(ms);
  reveal.insert(reveal.begin(), {0, 4400, 11900, 15100});
  reveal.push_back(23150);
  const LosslessCase cases[] = {
      // The reveal of the bombs after the golden victory: the flicker shows frame by frame.
      {"victory",
       GoldenScript("victory.keys"),
       {"--clock", "21:47:05.12", "--until", "23200"},
       reveal,
       {22200, 22900},
       10},
      // A program that ends: the video ends with it, its last frame the quit prompt.
      {"quit", QuitScript, {}, {4400, 5000, 5450, 5500}, {5000, 5500}, 2},
  };
  for (const LosslessCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--video", "run.mkv", "--wav", "run.wav"});
    for (uint64_t ms : c.shot_ms)
      args.insert(args.end(), {"--shot", std::to_string(ms) + ":" + std::to_string(ms) + ".png"});
    const ReplayRun run = test::RunReplayInProcess(args, c.script);
    ASSERT_EQ(run.status, 0) << run.err;
    const uint64_t end_ms = EndMs(run);

    std::map<uint64_t, test::Image> wanted;  // by frame
    for (uint64_t ms : c.shot_ms) wanted[FrameAt(ms)] = test::ReadPng(run.Path(std::to_string(ms) + ".png"));
    std::map<uint64_t, test::Image> got;
    std::set<std::vector<uint32_t>> distinct;
    const test::DecodedVideo v = test::DecodeVideo(
        run.Path("run.mkv"),
        [&](uint64_t k, const test::Image& picture) {
          if (wanted.count(k)) got[k] = picture;
          if (k >= FrameAt(c.distinct_between_ms.first) && k <= FrameAt(c.distinct_between_ms.second))
            distinct.insert(picture.rgb);
        },
        [&](uint64_t k) {
          return wanted.count(k) > 0 ||
                 (k >= FrameAt(c.distinct_between_ms.first) && k <= FrameAt(c.distinct_between_ms.second));
        });
    EXPECT_EQ(v.container, "matroska,webm");
    EXPECT_EQ(v.video_codec, "ffv1");
    EXPECT_EQ(v.audio_codec, "pcm_s16le");
    EXPECT_EQ(v.width, 640);
    EXPECT_EQ(v.height, 480);
    EXPECT_EQ(v.rate_num, 60);
    EXPECT_EQ(v.rate_den, 1);
    EXPECT_GE(v.frames, replay::VideoFrames(end_ms * 1'000'000));
    EXPECT_LE(v.frames, replay::VideoFrames(end_ms * 1'000'000 + 999'999));
    EXPECT_NEAR(v.last_frame_s, static_cast<double>(v.frames - 1) / 60, 0.001);  // Matroska counts in ms
    for (const auto& [k, shot] : wanted) {
      SCOPED_TRACE("frame " + std::to_string(k));
      const test::Image& picture = got[k];
      ASSERT_EQ(picture.width, 640);
      EXPECT_TRUE(picture.rgb == shot.rgb) << "the frame differs from the shot of its moment";
    }
    EXPECT_GE(distinct.size(), c.distinct_at_least);

    const test::Wav wav = test::ReadWav(run.Path("run.wav"));
    EXPECT_EQ(v.sample_rate, 48000);
    EXPECT_EQ(v.channels, 1);
    ASSERT_EQ(v.sound.size(), wav.samples.size());
    EXPECT_TRUE(v.sound == wav.samples) << "the sound differs from the WAV's";
  }
}

// The mean difference of the two pictures' channels, 0 to 255.
double MeanDifference(const test::Image& a, const test::Image& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i)
    for (int shift : {0, 8, 16}) sum += std::abs(int(a.rgb[i] >> shift & 0xFF) - int(b.rgb[i] >> shift & 0xFF));
  return sum / static_cast<double>(a.rgb.size() * 3);
}

TEST(Video, TheDefaultIsH264AndAacAtTheScreensSizeRateAndLength) {
  const std::vector<uint64_t> shots = {1000, 2500, 4400, 5450};
  std::vector<std::string> args = {"--video", "run.mp4", "--wav", "run.wav"};
  for (uint64_t ms : shots) args.insert(args.end(), {"--shot", std::to_string(ms) + ":" + std::to_string(ms) + ".png"});
  const ReplayRun run = test::RunReplay(args, QuitScript);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const uint64_t end_ms = EndMs(run);
  std::map<uint64_t, test::Image> got;
  const test::DecodedVideo v = test::DecodeVideo(run.Path("run.mp4"), [&](uint64_t k, const test::Image& picture) {
    for (uint64_t ms : shots)
      if (k == FrameAt(ms)) got[ms] = picture;
  });
  EXPECT_THAT(v.container, testing::HasSubstr("mp4"));
  EXPECT_EQ(v.video_codec, "h264");
  EXPECT_EQ(v.audio_codec, "aac");
  EXPECT_EQ(v.width, 640);
  EXPECT_EQ(v.height, 480);
  EXPECT_EQ(v.rate_num, 60);
  EXPECT_EQ(v.rate_den, 1);
  EXPECT_GE(v.frames, replay::VideoFrames(end_ms * 1'000'000));
  EXPECT_LE(v.frames, replay::VideoFrames(end_ms * 1'000'000 + 999'999));
  EXPECT_NEAR(v.duration_s, static_cast<double>(end_ms) / 1000, 0.03);
  EXPECT_EQ(v.sample_rate, 48000);
  EXPECT_EQ(v.channels, 1);
  const size_t samples = test::ReadWav(run.Path("run.wav")).samples.size();
  EXPECT_NEAR(static_cast<double>(v.sound.size()), static_cast<double>(samples), 2048);
  // Lossy, but each picture is close to its shot and far from the others.
  for (uint64_t ms : shots) {
    SCOPED_TRACE(ms);
    ASSERT_TRUE(got.count(ms));
    const double own = MeanDifference(got[ms], test::ReadPng(run.Path(std::to_string(ms) + ".png")));
    EXPECT_LT(own, 3.0);
    for (uint64_t other : shots)
      if (other != ms) {
        EXPECT_GT(MeanDifference(got[ms], test::ReadPng(run.Path(std::to_string(other) + ".png"))), 3 * own);
      }
  }
}

TEST(Video, APipeGetsAVideoThatPlays) {
  for (const char* format : {"mp4", "mkv"}) {
    SCOPED_TRACE(format);
    // Our own standard output, linked as /dev/stdout is: written as it goes, never gone back over.
    test::ReplayLaunch launch;
    const std::string name = std::string("stdout.") + format;
    launch.prepare = [name](const fs::path& d) { fs::create_symlink("/proc/self/fd/1", d / name); };
    const ReplayRun run = test::RunReplay({"--until", "3000", "--video", name}, {}, {}, launch);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string tail = "stopped at 3000\n";
    ASSERT_THAT(run.out, testing::EndsWith(tail));
    EXPECT_TRUE(fs::is_symlink(run.Path(name)));
    std::ofstream(run.Path("copy"), std::ios::binary) << run.out.substr(0, run.out.size() - tail.size());
    const test::DecodedVideo v = test::DecodeVideo(run.Path("copy"));
    EXPECT_EQ(v.video_codec, std::string(format) == "mp4" ? "h264" : "ffv1");
    EXPECT_EQ(v.frames, 180u);
    EXPECT_NEAR(static_cast<double>(v.sound.size()), 3 * 48000.0, std::string(format) == "mp4" ? 2048 : 0);
  }
}

bool IsRoot() { return geteuid() == 0; }

TEST(Video, TheVideoIsRefusedKeptAndReplacedAsEveryOutputIs) {
  constexpr const char* Script = "100 tap A\n";
  constexpr const char* Old = "old contents\n";
  auto old_file = [=](const char* name) {
    return [=](const fs::path& d) { std::ofstream(d / name, std::ios::binary) << Old; };
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> args;
    int status;
    const char* err;  // part of the one line; "" for none
    std::vector<std::string> files;
    const char* old = "";  // a file that held Old: kept after a refusal, replaced after a run
    bool root_only = false;
  };
  const std::vector<Case> cases = {
      {"another kind of name",
       nullptr,
       {"--video", "run.webm"},
       2,
       "--video wants a file name ending in .mp4 or .mkv, got \"run.webm\"",
       {"keys.txt"}},
      {"the key script", nullptr, {"--video", "keys.txt"}, 2, "--video wants a file name ending in", {"keys.txt"}},
      {"a link to the key script",
       [](const fs::path& d) { fs::create_symlink("keys.txt", d / "v.mkv"); },
       {"--video", "v.mkv"},
       2,
       "--video \"v.mkv\" would overwrite the key script",
       {"keys.txt", "v.mkv"}},
      {"another output's file",
       nullptr,
       {"--wav", "v.mp4", "--video", "v.mp4"},
       2,
       "--video \"v.mp4\" would write the same file as --wav \"v.mp4\"",
       {"keys.txt"}},
      {"a folder that is not there",
       nullptr,
       {"--video", "nowhere/v.mp4"},
       2,
       "cannot write \"nowhere/v.mp4\"",
       {"keys.txt"}},
      {"a folder",
       [](const fs::path& d) { fs::create_directory(d / "v.mkv"); },
       {"--video", "v.mkv"},
       2,
       "cannot write \"v.mkv\": it is a directory",
       {"keys.txt", "v.mkv"}},
      {"a run refused for another output keeps the old video",
       old_file("v.mp4"),
       {"--until", "100", "--video", "v.mp4", "--shot", "200:a.png"},
       2,
       "is later than the end of the run",
       {"keys.txt", "v.mp4"},
       "v.mp4"},
      {"an old video is replaced",
       old_file("v.mkv"),
       {"--until", "100", "--video", "v.mkv"},
       0,
       "",
       {"keys.txt", "v.mkv"},
       "v.mkv"},
      {"a device that is full",
       [](const fs::path& d) {
         if (mknod((d / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) throw std::runtime_error("mknod");
       },
       {"--until", "100", "--video", "full"},
       2,
       "cannot write \"full\": No space left on device",
       {"full", "keys.txt"},
       "",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.root_only && !IsRoot()) continue;
    test::ReplayLaunch launch;
    launch.prepare = c.prepare;
    const ReplayRun run = test::RunReplay(c.args, Script, {}, launch);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (*c.err == '\0') {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_THAT(run.err, testing::MatchesRegex("zemk-replay: [^\n]*\n")) << run.err;
      EXPECT_THAT(run.err, testing::HasSubstr(c.err));
    }
    EXPECT_EQ(run.Files(), c.files);  // no temporary file left
    EXPECT_EQ(test::ReadFile(run.Path("keys.txt")), Script);
    if (*c.old != '\0') {
      if (c.status != 0) {
        EXPECT_EQ(test::ReadFile(run.Path(c.old)), Old);
      } else {
        EXPECT_EQ(test::DecodeVideo(run.Path(c.old)).frames, 6u);
      }
    }
  }
}

// The encoder is a module of its own, beside the program or where it is installed;
// a program that finds none says so in its one line, before the run.
TEST(Video, WithoutItsEncoderTheVideoIsOneLineAndStatus2) {
  const test::TempDir dir;
  fs::create_directory(dir.path() / "games");
  fs::copy_file(fs::path(ZEMK_BUILD_DIR) / "zemk-replay", dir.path() / "games" / "zemk-replay");
  const std::string command =
      "cd '" + dir.path().string() + "' && games/zemk-replay --until 100 --video v.mp4 >out 2>err; echo $? >status";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(test::ReadFile(dir.path() / "status"), "2\n");
  EXPECT_THAT(
      test::ReadFile(dir.path() / "err"),
      testing::MatchesRegex("zemk-replay: --video: cannot load the video encoder: [^\n]*zemk-replay-video.so[^\n]*\n"));
  EXPECT_EQ(test::ReadFile(dir.path() / "out"), "");
  EXPECT_FALSE(fs::exists(dir.path() / "v.mp4"));
}

TEST(Video, AnInterruptedRunLeavesTheOldVideoAndNoTemporaryFile) {
  constexpr const char* Old = "old contents\n";
  test::ReplayLaunch launch;
  launch.prepare = [=](const fs::path& d) { std::ofstream(d / "run.mkv", std::ios::binary) << Old; };
  bool seen = false;
  launch.while_running = [&](pid_t pid, const fs::path& d) {
    // The video is written while the run goes on: its temporary file grows from the start.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen && std::chrono::steady_clock::now() < give_up) {
      std::error_code ec;
      for (const fs::directory_entry& e : fs::directory_iterator(d, ec))
        if (e.path().filename() != "run.mkv" && fs::file_size(e.path(), ec) > 100'000 && !ec) seen = true;
      usleep(1000);
    }
    kill(pid, SIGINT);
  };
  const ReplayRun run = test::RunReplay({"--until", "3600000", "--video", "run.mkv"}, {}, {}, launch);
  ASSERT_TRUE(seen) << "no temporary file grew";
  EXPECT_EQ(run.status, 128 + SIGINT);
  EXPECT_EQ(test::ReadFile(run.Path("run.mkv")), Old);
  EXPECT_EQ(run.Files(), std::vector<std::string>{"run.mkv"});
}

}  // namespace
