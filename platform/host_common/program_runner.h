// Runs a program on the emulated PC, the one way every host does it: the PC is
// switched on, the program's data cleared as its run time does before the first
// statement, the host attached, the program run until it ends or the host stops it.
#pragma once

#include <functional>
#include <utility>

#include "platform/machine/machine.h"

namespace host {

struct Program {
  Program() = default;
  Program(void (*clear)(), std::function<void()> entry, std::function<void(machine::Machine&)> setup = {})
      : clear_globals(clear), main(std::move(entry)), prepare(std::move(setup)) {}

  // Puts every global of the program back to its value at program start (zero).
  void (*clear_globals)() = nullptr;
  std::function<void()> main;
  // Runs after the PC is switched on and the data cleared, before the host begins:
  // for a host's own set-up of the machine (no sound card, a damaged block).
  std::function<void(machine::Machine&)> prepare;
};

struct RunEnd {
  bool exited = false;  // the program ended (false: the host stopped the run)
  int exit_code = 0;
};

// The whole run: RunProgram. Tests that call pieces of a program keep a Session for
// the length of a test and run the pieces through it.
class Session {
 public:
  // Switches the PC on, clears the program's data, prepares the machine, attaches
  // the host and begins it.
  Session(const Program& program, machine::Host& host);
  // Ends the host (if Finish was not called) and detaches it.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the code; the program's end by ExitProgram and the host's own stop are
  // results, anything else is passed on.
  RunEnd Run(const std::function<void()>& code);
  // Ends the host: it shows or writes what the run left.
  void Finish();

 private:
  machine::Machine& m_;
  machine::Host& host_;
  bool finished_ = false;
  bool stopped_ = false;
};

// Runs the program's main from switching on to its end.
RunEnd RunProgram(const Program& program, machine::Host& host);

}  // namespace host
