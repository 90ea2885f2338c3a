#include "platform/machine/screen_history.h"

#include <algorithm>
#include <cstring>

namespace machine {

void ScreenHistory::Reset() {
  instant_ns_ = UINT64_MAX;
  base_.reset();
  holds_lone_base_ = false;
  mark_changes_ = 0;
  mark_drawn_ = 0;
  live_changes_ = 0;
  frames_ = {};
  bytes_ = 0;
  full_ = false;
  picture_.reset();
  picture_frame_ = SIZE_MAX;
}

void ScreenHistory::Forget() {
  base_.reset();
  holds_lone_base_ = false;
  frames_ = {};
  bytes_ = 0;
  picture_.reset();
  picture_frame_ = SIZE_MAX;
}

void ScreenHistory::BeforeBackgroundChange(const FrameBuffer& screen, uint8_t background, uint64_t now_ns) {
  const uint64_t after = screen.changes + (background != screen.background ? 1 : 0);
  if (now_ns != instant_ns_) {
    // The first change of an instant: what is on the screen now may become the
    // first picture, should the background change again before time moves on.
    frames_ = {};
    bytes_ = 0;
    full_ = false;
    picture_frame_ = SIZE_MAX;
    instant_ns_ = now_ns;
    if (!base_) base_ = std::make_unique<FrameBuffer>();
    *base_ = screen;
    holds_lone_base_ = true;
    mark_changes_ = after;  // the pixels drawn from here on make the next picture
    mark_drawn_ = screen.drawn;
    live_changes_ = after;
    return;
  }
  // Another change in the same instant: what was drawn since the last one is a
  // picture the PC showed on the background of that time, for as long as it drew.
  const uint64_t drawn = screen.drawn - mark_drawn_;
  if (drawn * DrawNsPerPixel < MinFrameNs) {
    live_changes_ = after;
    return;
  }
  if (!full_) {
    Frame frame;
    frame.background = screen.background;
    for (int y = 0; y < ScreenHeight; ++y) {
      if (screen.row_changed[static_cast<size_t>(y)] <= mark_changes_) continue;
      Row& row = frame.rows.emplace_back();
      row.y = static_cast<uint16_t>(y);
      std::memcpy(row.pixels.data(), &screen.pixels[static_cast<size_t>(y * ScreenWidth)], ScreenWidth);
    }
    frame.end_ns = (frames_.empty() ? 0 : frames_.back().end_ns) + drawn * DrawNsPerPixel;
    bytes_ += frame.rows.size() * sizeof(Row);
    full_ = bytes_ > MaxBytes;
    frames_.push_back(std::move(frame));
    holds_lone_base_ = false;
  }
  mark_changes_ = after;
  mark_drawn_ = screen.drawn;
  live_changes_ = after;
}

size_t ScreenHistory::FrameIndexAt(const FrameBuffer& live, uint64_t t_ns) const {
  // Once the program draws again, the live screen shows.
  if (frames_.empty() || t_ns < instant_ns_ || live.changes != live_changes_) return frames_.size();
  const uint64_t since = t_ns - instant_ns_;
  const auto showing =
      std::upper_bound(frames_.begin(), frames_.end(), since, [](uint64_t t, const Frame& f) { return t < f.end_ns; });
  return static_cast<size_t>(showing - frames_.begin());
}

const FrameBuffer& ScreenHistory::Shown(const FrameBuffer& live, uint64_t t_ns) {
  const size_t k = FrameIndexAt(live, t_ns);
  if (k == frames_.size()) {
    if (!frames_.empty() && t_ns > instant_ns_) Forget();
    return live;
  }
  if (!picture_) picture_ = std::make_unique<FrameBuffer>();
  if (picture_frame_ == SIZE_MAX || k < picture_frame_) {
    // From the base again; every row counts as changed for a viewer that showed
    // this buffer before.
    const uint64_t shown_changes = picture_->changes;
    *picture_ = *base_;
    picture_->changes = std::max(shown_changes, base_->changes) + 1;
    picture_->row_changed.fill(picture_->changes);
    picture_frame_ = 0;
  }
  // While frame k is being drawn the screen shows what the frames before it drew.
  for (; picture_frame_ < k; ++picture_frame_) {
    for (const Row& row : frames_[picture_frame_].rows) {
      std::memcpy(&picture_->pixels[static_cast<size_t>(row.y) * ScreenWidth], row.pixels.data(), ScreenWidth);
      picture_->row_changed[row.y] = ++picture_->changes;
    }
  }
  picture_->SetBackground(frames_[k].background);
  return *picture_;
}

uint64_t ScreenHistory::NextChangeAfter(const FrameBuffer& live, uint64_t t_ns) const {
  const size_t k = FrameIndexAt(live, t_ns);
  if (k == frames_.size()) return UINT64_MAX;
  return instant_ns_ + frames_[k].end_ns;
}

}  // namespace machine
