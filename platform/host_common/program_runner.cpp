#include "platform/host_common/program_runner.h"

#include "platform/pc/power_on.h"

namespace host {

Session::Session(const Program& program, machine::Host& host) : m_(machine::TheMachine()), host_(host) {
  PowerOn();
  if (program.clear_globals != nullptr) program.clear_globals();
  if (program.prepare) program.prepare(m_);
  m_.AttachHost(&host_);
  try {
    host_.Begin();
  } catch (const machine::RunStopped&) {
    stopped_ = true;  // the host's time limit is already reached
  } catch (...) {
    m_.AttachHost(nullptr);
    throw;
  }
}

Session::~Session() {
  if (!finished_) {
    try {
      host_.End();
    } catch (...) {
      // A host that fails to wind down while an error passes must not end the process.
    }
  }
  m_.AttachHost(nullptr);
}

RunEnd Session::Run(const std::function<void()>& code) {
  RunEnd end;
  if (stopped_) return end;
  try {
    if (code) code();
  } catch (const machine::ProgramExit& e) {
    end.exited = true;
    end.exit_code = e.code;
  } catch (const machine::RunStopped&) {
    end.exited = false;
  }
  return end;
}

void Session::Finish() {
  if (finished_) return;
  finished_ = true;
  host_.End();
}

RunEnd RunProgram(const Program& program, machine::Host& host) {
  Session session(program, host);
  RunEnd end = session.Run(program.main);
  session.Finish();
  return end;
}

}  // namespace host
