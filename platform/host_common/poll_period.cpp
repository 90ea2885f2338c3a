/*
 * Detects when a program's idle polls repeat in a fixed pattern of gaps and sites, then works out
 * how much time can be skipped in whole periods. Any change in activity discards the pattern, and
 * a poll that breaks it starts the search again with that poll as the first mark.
 */
#include "platform/host_common/poll_period.h"

namespace host {

PollPeriod::Look PollPeriod::Poll(uint64_t now_ns, uint64_t site, uint64_t activity) {
  gap_ns_ = now_ns - last_poll_ns_;
  if (activity != last_activity_) {
    last_activity_ = activity;
    last_poll_ns_ = now_ns;
    idle_polls_ = 0;
    period_polls_ = 0;
    return Look::Active;
  }
  const PollMark mark{now_ns - last_poll_ns_, site};
  last_poll_ns_ = now_ns;
  if (period_polls_ != 0 && !(mark == marks_[(idle_polls_ - period_polls_) % History])) {
    period_polls_ = 0;
    idle_polls_ = 0;
  }
  marks_[idle_polls_ % History] = mark;
  ++idle_polls_;
  if (period_polls_ == 0) {
    // The search runs only each time another full window of marks has been gathered, which keeps
    // its cost off most polls.
    if (idle_polls_ < History || idle_polls_ % History != 0) return Look::Searching;
    FindPeriod();
    if (period_polls_ == 0) return Look::Searching;
  }
  return Look::Periodic;
}

uint64_t PollPeriod::SkipBefore(uint64_t now_ns, uint64_t due_ns) const {
  if (period_polls_ == 0 || due_ns == UINT64_MAX || due_ns <= now_ns) return 0;
  // The -1 keeps the landing strictly before the due time: with a period of 300 and 900 to go, it
  // skips 600, where SkipUpTo skips 900.
  return (due_ns - now_ns - 1) / period_ns_ * period_ns_;
}

uint64_t PollPeriod::SkipUpTo(uint64_t now_ns, uint64_t limit_ns) const {
  if (period_polls_ == 0 || limit_ns <= now_ns) return 0;
  return (limit_ns - now_ns) / period_ns_ * period_ns_;
}

void PollPeriod::FindPeriod() {
  const uint64_t newest = idle_polls_ - 1;
  auto mark = [&](uint64_t back) -> const PollMark& { return marks_[(newest - back) % History]; };
  for (uint64_t p = 1; p <= MaxPeriod; ++p) {
    bool periodic = true;
    for (uint64_t back = 0; back + p < History && periodic; ++back) periodic = mark(back) == mark(back + p);
    if (!periodic) continue;
    uint64_t sum = 0;
    for (uint64_t back = 0; back < p; ++back) sum += mark(back).gap_ns;
    // A zero-length period is refused, since the skips divide by it.
    if (sum == 0) return;
    period_polls_ = p;
    period_ns_ = sum;
    return;
  }
}

}  // namespace host
