#include "platform/world_renderer.h"

namespace plimsy::platform {

WorldRenderer::WorldRenderer(Engine& engine) : engine_(engine) {
  passId_ = engine_.AddRenderPass(kWorldPass, [this](const RenderContext& c) { Render(c); });
}

WorldRenderer::~WorldRenderer() { engine_.RemoveRenderPass(passId_); }

void WorldRenderer::Submit(std::shared_ptr<LineDrawable> drawable) {
  pending_.push_back(std::move(drawable));
}

void WorldRenderer::Render(const RenderContext&) {
  // TODO: tessellate and draw (the line-rendering layer); for now only the bookkeeping.
  lastFrame_.swap(pending_);
  pending_.clear();
}

}  // namespace plimsy::platform
