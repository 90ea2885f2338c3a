#include "tools/zemk-replay/temp_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace replay {

namespace {

// The names of the temporary files that exist, for the signal handler: a fixed
// array of C strings, since a handler may neither allocate nor take locks.
constexpr int Slots = 4;
char g_names[Slots][PATH_MAX];
volatile sig_atomic_t g_in_use[Slots];
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[std::size(Signals)];
int g_files = 0;  // temporary files that exist; the handler is installed while there are any

void RemoveAndDie(int signal_number) {
  for (int i = 0; i < Slots; ++i)
    if (g_in_use[i]) unlink(g_names[i]);
  // The handler was reset to the default on entry: the signal ends the program as
  // it would have without us, once this handler returns.
  raise(signal_number);
}

void Install() {
  for (size_t i = 0; i < std::size(Signals); ++i) {
    sigaction(Signals[i], nullptr, &g_previous[i]);
    if (g_previous[i].sa_handler == SIG_IGN) continue;  // an ignored signal ends nothing
    struct sigaction action {};
    action.sa_handler = RemoveAndDie;
    action.sa_flags = SA_RESETHAND;
    sigfillset(&action.sa_mask);
    sigaction(Signals[i], &action, nullptr);
  }
}

void Restore() {
  for (size_t i = 0; i < std::size(Signals); ++i)
    if (g_previous[i].sa_handler != SIG_IGN) sigaction(Signals[i], &g_previous[i], nullptr);
}

// Keeps the handler signals away while the list of names changes.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigemptyset(&all);
    for (int s : Signals) sigaddset(&all, s);
    sigprocmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

std::atomic<unsigned> g_counter{0};

}  // namespace

bool TempFile::Create(const std::string& dir, std::string& error) {
  Remove();
  SignalsHeld held;
  int slot = 0;
  while (slot < Slots && g_in_use[slot]) ++slot;
  if (slot == Slots) {
    error = "too many temporary files";
    return false;
  }
  for (;;) {
    std::string name = (dir.empty() ? std::string(".") : dir) + "/zemk-replay-" + std::to_string(getpid()) + "-" +
                       std::to_string(g_counter++) + ".tmp";
    if (name.size() >= PATH_MAX) {
      error = std::strerror(ENAMETOOLONG);
      return false;
    }
    // O_EXCL: never opens a file of someone else's, nor one a symbolic link points to.
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    std::memcpy(g_names[slot], name.c_str(), name.size() + 1);
    g_in_use[slot] = 1;
    if (g_files++ == 0) Install();
    fd_ = fd;
    slot_ = slot;
    path_ = std::move(name);
    return true;
  }
}

bool TempFile::RenameTo(const std::string& target, std::string& error) {
  SignalsHeld held;
  bool ok = close(fd_) == 0;
  fd_ = -1;
  if (!ok || rename(path_.c_str(), target.c_str()) != 0) {
    error = std::strerror(errno);
    Remove();
    return false;
  }
  g_in_use[slot_] = 0;
  slot_ = -1;
  path_.clear();
  if (--g_files == 0) Restore();
  return true;
}

void TempFile::Remove() {
  if (slot_ < 0) return;
  SignalsHeld held;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  unlink(path_.c_str());
  g_in_use[slot_] = 0;
  slot_ = -1;
  path_.clear();
  if (--g_files == 0) Restore();
}

}  // namespace replay
