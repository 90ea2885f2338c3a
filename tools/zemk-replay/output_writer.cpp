/*
 * Gathers an output's bytes in a buffer and sends them to one descriptor: the target's own for a
 * Direct output, a temporary file's otherwise. Start chooses the descriptor and must come first;
 * Write and Seek work through it, and Finish flushes, then renames or copies the temporary file to
 * its path. The first errno is kept in errno_, after which writes and seeks do nothing and Finish
 * reports it.
 */
#include "tools/zemk-replay/output_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace replay {

namespace {

constexpr size_t BufferBytes = 1 << 16;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // Windows' C library takes an unsigned int count.
    const auto chunk = static_cast<unsigned>(std::min<size_t>(size, 1u << 30));
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    auto n = write(fd, data, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool OutputWriter::Start(std::string& error) {
  buffer_.reserve(BufferBytes);
  if (target_.kind == OutputTarget::Direct) {
    fd_ = target_.fd.get();
    // Start still returns true here; the kept errno makes Finish fail instead.
    if (target_.seek_to_end && lseek(fd_, 0, SEEK_END) < 0) Fail(errno);
    return true;
  }
  std::string why;
  if (!temp_.Create(TempFolderFor(target_), why)) {
    error = CannotWrite(target_.name, why);
    return false;
  }
  fd_ = temp_.fd();
  return true;
}

bool OutputWriter::Fail(int error_number) {
  if (errno_ == 0) errno_ = error_number;
  return false;
}

void OutputWriter::Write(std::string_view bytes) {
  if (errno_ != 0) return;
  // With 65000 bytes held, 1000 more would pass 65536, so the held ones go out first and the order
  // is kept.
  if (buffer_.size() + bytes.size() > BufferBytes && !Flush()) return;
  if (bytes.size() >= BufferBytes) {
    if (!WriteAll(fd_, bytes.data(), bytes.size())) Fail(errno);
    return;
  }
  buffer_.append(bytes);
}

int64_t OutputWriter::Seek(int64_t offset, int whence) {
  if (!Seekable() || !Flush()) return -1;
  const int64_t at = lseek(fd_, static_cast<off_t>(offset), whence);  // videos: only on 64-bit systems
  if (at < 0) Fail(errno);
  return at;
}

int64_t OutputWriter::ReadAt(int64_t offset, char* data, size_t size) {
  // Seek flushes even for a move of 0, so bytes still in the buffer can be read back.
  const int64_t at = Seek(0, SEEK_CUR);
  if (at < 0 || Seek(offset, SEEK_SET) < 0) return -1;
  int64_t n = -1;
  do n = read(fd_, data, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
  while (n < 0 && errno == EINTR);
  if (n < 0) Fail(errno);
  return Seek(at, SEEK_SET) < 0 ? -1 : n;
}

bool OutputWriter::Flush() {
  if (errno_ != 0) return false;
  if (!WriteAll(fd_, buffer_.data(), buffer_.size())) return Fail(errno);
  buffer_.clear();
  return true;
}

// Another name of the file keeps seeing it: the finished contents are copied over
// the old ones rather than renamed over the name.
bool OutputWriter::CopyIntoPlace() {
  int to = OpenToRewrite(target_.path);
  if (to < 0) return Fail(errno);
  if (lseek(fd_, 0, SEEK_SET) < 0) {
    close(to);
    return Fail(errno);
  }
  std::string chunk(BufferBytes, '\0');
  for (;;) {
    auto n = read(fd_, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !WriteAll(to, chunk.data(), static_cast<size_t>(n)))) {
      // The errno is kept before close can change it.
      Fail(errno);
      close(to);
      return false;
    }
    if (n == 0) break;
  }
  // close may be the first to report a failed write, so its result counts too.
  if (close(to) != 0) return Fail(errno);
  temp_.Remove();
  return true;
}

bool OutputWriter::Finish(std::string& error) {
  auto fail = [&] {
    error = CannotWrite(target_.name, std::strerror(errno_));
    temp_.Remove();
    return false;
  };
  if (!Flush()) return fail();
  if (target_.kind == OutputTarget::Direct) return true;
  if (target_.in_place) return CopyIntoPlace() || fail();
  if (target_.kind == OutputTarget::ExistingFile && !KeepModeAndOwner(fd_, target_)) {
    Fail(errno);
    return fail();
  }
  std::string why;
  // RenameTo gives its reason in why and leaves errno_ at 0, so the fail lambda would have no
  // cause to show.
  if (!temp_.RenameTo(target_.path, why)) {
    error = CannotWrite(target_.name, why);
    return false;
  }
  return true;
}

bool WriteOutput(OutputTarget& target, std::string_view bytes, std::string& error) {
  OutputWriter writer(target);
  if (!writer.Start(error)) return false;
  writer.Write(bytes);
  return writer.Finish(error);
}

}  // namespace replay
