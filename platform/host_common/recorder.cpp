/*
 * Turns what reaches the game into lines of text, kept whole in text_ and passed piece by piece to
 * the sink if there is one, from Begin, which clears the old text, to End.
 */
#include "platform/host_common/recorder.h"

#include "platform/host_common/recording_text.h"

namespace host {

void Recorder::Begin(const machine::TimeOfDay& clock, bool fm) {
  text_.clear();
  ended_ = false;
  Add("recording 1\nclock " + FormatTimeOfDay(clock) + "\n" + (fm ? "" : "no-fm\n"));
}

void Recorder::Event(uint64_t ns, std::string_view action, const machine::KeyCode* key) {
  std::string rest(action);
  if (key != nullptr) rest += ' ' + NameOfKey(*key);
  Line(ns, rest);
}

void Recorder::Line(uint64_t ns, std::string_view rest) {
  if (ended_) return;
  std::string line = FormatScriptTime(ns);
  line += ' ';
  line += rest;
  line += '\n';
  Add(line);
}

void Recorder::Add(const std::string& text) {
  text_ += text;
  if (sink_ != nullptr) sink_->Add(text);
}

void Recorder::TimeRead(uint64_t ns, const machine::TimeOfDay& t) { Line(ns, "time " + FormatTimeOfDay(t)); }

void Recorder::End(uint64_t ns) {
  // Written before ended_ is set, since Line drops everything after that; a second End adds
  // nothing.
  Line(ns, "end");
  ended_ = true;
}

}  // namespace host
