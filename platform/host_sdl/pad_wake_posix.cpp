#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_sdl/pad_wake.h"
#if defined(__linux__)
#include <sys/inotify.h>
#endif

namespace sdl_host {

namespace {

using Clock = std::chrono::steady_clock;

// After a device file came or went, the system may take a while to set it up (udev
// gives it its rights and tells SDL only then): SDL looks again at these moments.
constexpr int FollowUpMs[] = {0, 50, 250, 1000, 3000};

void PushWake() {
  SDL_Event ev{};
  ev.type = SDL_USEREVENT;
  SDL_PushEvent(&ev);
}

// Reads what is waiting, to be told only of what comes next; false when the file is gone.
bool Drain(int fd) {
  char buffer[1024];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
  }
}

}  // namespace

// A thread that sleeps in poll() on the pads' device files (its own reading of
// them: each reader gets every event), the folder of input devices and a pipe that
// tells it the list changed, and pushes an event into SDL's queue when one stirs.
struct PadWake::Watcher {
  struct Device {
    int id;
    int fd;
  };
  std::mutex lock;
  std::vector<Device> devices;  // under lock
  bool stop = false;            // under lock
  int pipe_fds[2] = {-1, -1};
  int folder_fd = -1;
  std::thread thread;

  Watcher() {
    if (pipe(pipe_fds) != 0) return;
    fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
#if defined(__linux__)
    folder_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (folder_fd >= 0 && inotify_add_watch(folder_fd, "/dev/input", IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
      close(folder_fd);
      folder_fd = -1;
    }
#endif
    thread = std::thread([this] { Run(); });
  }

  ~Watcher() {
    if (thread.joinable()) {
      {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
      }
      Poke();
      thread.join();
    }
    for (const Device& d : devices) close(d.fd);
    if (folder_fd >= 0) close(folder_fd);
    for (int fd : pipe_fds)
      if (fd >= 0) close(fd);
  }

  void Poke() {
    const char c = 0;
    if (pipe_fds[1] >= 0) (void)!write(pipe_fds[1], &c, 1);
  }

  void Run() {
    std::vector<Clock::time_point> follow_ups;
    for (;;) {
      std::vector<pollfd> fds{{pipe_fds[0], POLLIN, 0}};
      if (folder_fd >= 0) fds.push_back({folder_fd, POLLIN, 0});
      const size_t first_device = fds.size();
      {
        std::lock_guard<std::mutex> hold(lock);
        if (stop) return;
        for (const Device& d : devices) fds.push_back({d.fd, POLLIN, 0});
      }
      int timeout = -1;
      if (!follow_ups.empty()) {
        const auto next = *std::min_element(follow_ups.begin(), follow_ups.end());
        timeout = static_cast<int>(
            std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count()));
      }
      if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
      bool wake = false;
      if (fds[0].revents != 0) Drain(pipe_fds[0]);
      if (folder_fd >= 0 && fds[1].revents != 0) {
        Drain(folder_fd);
        const auto now = Clock::now();
        follow_ups.clear();
        for (int ms : FollowUpMs) follow_ups.push_back(now + std::chrono::milliseconds(ms));
      }
      const auto now = Clock::now();
      const size_t due = follow_ups.size();
      follow_ups.erase(std::remove_if(follow_ups.begin(), follow_ups.end(), [&](auto t) { return t <= now; }),
                       follow_ups.end());
      wake = follow_ups.size() != due;
      for (size_t i = first_device; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        wake = true;
        // A file that is gone or fails is no longer watched; SDL tells the pad's removal.
        if ((fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 || !Drain(fds[i].fd)) Drop(fds[i].fd);
      }
      if (wake) PushWake();
    }
  }

  void Drop(int fd) {
    std::lock_guard<std::mutex> hold(lock);
    for (Device& d : devices)
      if (d.fd == fd) {
        close(d.fd);
        d.fd = -1;
      }
    devices.erase(std::remove_if(devices.begin(), devices.end(), [](const Device& d) { return d.fd < 0; }),
                  devices.end());
  }

  void Add(int id, int fd) {
    {
      std::lock_guard<std::mutex> hold(lock);
      devices.push_back({id, fd});
    }
    Poke();
  }

  void Remove(int id) {
    {
      std::lock_guard<std::mutex> hold(lock);
      for (Device& d : devices)
        if (d.id == id) {
          close(d.fd);
          d.fd = -1;
        }
      devices.erase(std::remove_if(devices.begin(), devices.end(), [](const Device& d) { return d.fd < 0; }),
                    devices.end());
    }
    Poke();
  }
};

PadWake::PadWake() : watcher_(std::make_unique<Watcher>()) {}

PadWake::~PadWake() = default;

bool PadWake::Watch(int id, const char* path) {
  if (path == nullptr || *path == '\0' || !watcher_->thread.joinable()) return false;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  watcher_->Add(id, fd);
  return true;
}

void PadWake::Forget(int id) { watcher_->Remove(id); }

}  // namespace sdl_host
