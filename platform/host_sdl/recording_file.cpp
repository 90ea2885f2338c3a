/*
 * Reads recordings, compares paths, and writes a recording through a temporary file. The path
 * temp_ doubles as the state: Open sets it, a failed Open or a successful Finish empties it, and
 * the destructor deletes whatever it still names.
 */
#include "platform/host_sdl/recording_file.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sdl_host {

namespace fs = std::filesystem;

std::optional<std::string> ReadWholeFile(const fs::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file sets failbit on `text` alone, so it yields an empty string, not an error.
  if (in.bad()) {
    error = "cannot be read";
    return std::nullopt;
  }
  return text.str();
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  // A name that does not exist yet: the same place written another way.
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  // A failed conversion gives an empty path; without the first test two failures would compare
  // equal.
  return !ca.empty() && ca == cb;
}

bool RecordingFile::Open(const fs::path& target, std::string& error) {
  target_ = target;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  temp_ = target;
  // Appended to the whole name, so a.rec becomes a.rec.zemk-123.tmp in the same directory, which
  // keeps the rename within one file system.
  temp_ += ".zemk-" + std::to_string(stamp) + ".tmp";
  out_.open(temp_, std::ios::binary | std::ios::trunc);
  if (!out_) {
    error = "no file can be made beside it";
    temp_.clear();
    return false;
  }
  return true;
}

void RecordingFile::Add(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
}

bool RecordingFile::Finish(std::string& error) {
  out_.close();
  // Add reports nothing itself: a failed write leaves the stream's error state set, and close does
  // not clear it.
  if (!out_) {
    error = "cannot be written";
    return false;
  }
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) {
    // Windows' rename does not replace a file.
    fs::remove(target_, ec);
    fs::rename(temp_, target_, ec);
  }
  if (ec) {
    error = ec.message();
    return false;
  }
  temp_.clear();
  return true;
}

RecordingFile::~RecordingFile() {
  if (temp_.empty()) return;
  // Windows will not delete a file this stream still holds open.
  out_.close();
  std::error_code ec;
  fs::remove(temp_, ec);
}

}  // namespace sdl_host
