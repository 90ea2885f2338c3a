// Placeholder: silence. The sound helper replaces it.
#include "platform/machine/sound_render.h"
namespace machine {
struct SoundRenderer::Impl { uint64_t rendered = 0; };
SoundRenderer::SoundRenderer(int, uint64_t) : impl_(std::make_unique<Impl>()) {}
SoundRenderer::~SoundRenderer() = default;
void SoundRenderer::Queue(const SoundEvent&) {}
void SoundRenderer::Render(int16_t* out, size_t count) { for (size_t i = 0; i < count; ++i) out[i] = 0; impl_->rendered += count; }
uint64_t SoundRenderer::RenderedSamples() const { return impl_->rendered; }
std::vector<int16_t> RenderOffline(const std::vector<SoundEvent>&, uint64_t end_ns, int rate) {
  return std::vector<int16_t>(static_cast<size_t>(end_ns * static_cast<uint64_t>(rate) / 1'000'000'000u), 0);
}
struct SoundEventQueue::Impl {};
SoundEventQueue::SoundEventQueue(size_t) : impl_(std::make_unique<Impl>()) {}
SoundEventQueue::~SoundEventQueue() = default;
void SoundEventQueue::Push(const SoundEvent&) {}
bool SoundEventQueue::Pop(SoundEvent&) { return false; }
const SoundEvent* SoundEventQueue::Peek() { return nullptr; }
}  // namespace machine
