// What a viewer of the PC saw while the program drew. Drawing takes no machine time
// here, but on the PC it took milliseconds, and where the program changes the
// background color again and again in one instant (the reveal of the bombs after
// a victory sets a random color after every cell), the PC showed every picture in
// between, each for as long as its drawing took. The history keeps those pictures
// and plays them back from that instant, paced by a cost per pixel drawn, so that a
// host shows them in order before the screen catches up. Machine time, the game's
// state and every later moment stay as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine/frame_buffer.h"

namespace machine {

class ScreenHistory {
 public:
  // About what the period's graphics library took for one pixel of a filled shape
  // on a slow PC: a large bomb is some 1000 pixels, 20 ms, and the reveal of a
  // large board's 15 to 35 bombs takes a few tenths of a second.
  static constexpr uint64_t DrawNsPerPixel = 20'000;
  // The pictures of one instant are kept up to this size; later ones show at once.
  static constexpr size_t MaxBytes = 4u << 20;
  // A picture drawn in less time than this (a cleared screen, a few pixels) is not
  // kept on its own: its drawing shows with the next one.
  static constexpr uint64_t MinFrameNs = 1'000'000;

  void Reset();
  // The background is about to change to `background`, at machine time now.
  void BeforeBackgroundChange(const FrameBuffer& screen, uint8_t background, uint64_t now_ns);
  // Machine time has moved on: an instant with one background change needs no
  // picture kept, and pictures the program has drawn over are let go.
  void TimePassed(const FrameBuffer& live, uint64_t now_ns) {
    if (now_ns == instant_ns_) return;
    if (holds_lone_base_ || (!frames_.empty() && live.changes != live_changes_)) Forget();
  }
  // The picture a viewer sees at machine time t: a picture of the history while it
  // plays, or the live screen. Time never goes back: once the live screen shows, the
  // pictures are let go.
  const FrameBuffer& Shown(const FrameBuffer& live, uint64_t t_ns);
  // When the picture shown next changes by itself; UINT64_MAX when the live screen shows.
  uint64_t NextChangeAfter(const FrameBuffer& live, uint64_t t_ns) const;

 private:
  struct Row {
    uint16_t y;
    std::array<uint8_t, ScreenWidth> pixels;
  };
  // The picture between two background changes: the rows its drawing changed, the
  // background it was drawn on, and when it stops showing (from the instant).
  struct Frame {
    std::vector<Row> rows;
    uint8_t background;
    uint64_t end_ns;
  };

  // The frame showing at t, or frames_.size() when the live screen shows.
  size_t FrameIndexAt(const FrameBuffer& live, uint64_t t_ns) const;
  // Lets every kept picture go.
  void Forget();

  uint64_t instant_ns_ = UINT64_MAX;
  std::unique_ptr<FrameBuffer> base_;  // the screen at the instant's first background change
  bool holds_lone_base_ = false;       // base_ is kept, no frame yet
  uint64_t mark_changes_ = 0;          // the screen's change count just after the last picture began
  uint64_t mark_drawn_ = 0;            // and its count of pixels drawn
  uint64_t live_changes_ = 0;          // the same, kept to tell when the program draws again
  std::vector<Frame> frames_;
  size_t bytes_ = 0;
  bool full_ = false;
  std::unique_ptr<FrameBuffer> picture_;  // frame picture_frame_ built from the base
  size_t picture_frame_ = SIZE_MAX;
};

}  // namespace machine
