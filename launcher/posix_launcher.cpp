// ZEMKLAUNCH: starts the game file of the current directory, ./ZEMK, once and with
// no arguments, then ends at once with exit code 0, whatever became of the start.
// The game runs in its own session, so it lives on after the launcher has ended.
#include <spawn.h>

extern char** environ;

int main() {
  // A path with a slash: posix_spawn never searches PATH for it.
  char program[] = "./ZEMK";
  char* argv[] = {program, nullptr};
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) == 0) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid;
    // The result is deliberately ignored: a missing or broken game ends the launcher
    // exactly as a successful start does.
    (void)posix_spawn(&pid, program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
  }
  return 0;
}
