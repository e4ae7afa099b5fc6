// The gallery's worker threads (ui/photo_picker/picture_workers.h).
#include "ui/photo_picker/picture_workers.h"

#include "platform/images.h"

namespace plimsy::platform {

namespace {
WorkerLanes::Options PoolOptions() {
  WorkerLanes::Options options;
  using Order = WorkerLanes::Order;
  options.lanes = {Order::OldestFirst, Order::OldestFirst, Order::NewestFirst};
  // Two threads: a long listing never holds up the thumbnails, and a two-core machine keeps a
  // core for the frame loop most of the time.
  options.threads = 2;
  options.atExit = WorkerLanes::AtExit::DropQueued;
  // The decoders report errors through the backend, which may keep them per thread.
  options.onThreadExit = ReleaseImageDecoderThreadState;
  return options;
}
}  // namespace

PictureWorkers::PictureWorkers() : pool_(PoolOptions()) {}

PictureWorkers& PictureWorkers::Instance() {
  static PictureWorkers workers;
  return workers;
}

PictureWorkers::CancelFlag PictureWorkers::Post(Lane lane, Job job) {
  return pool_.Post(static_cast<size_t>(lane), std::move(job));
}

size_t PictureWorkers::Waiting() const {
  return pool_.Waiting();
}

}  // namespace plimsy::platform
