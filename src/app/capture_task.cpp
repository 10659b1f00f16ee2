#include "app/capture_task.hpp"

#include "util/log.hpp"

namespace vexlon::app {

CaptureTask::CaptureTask(capture::Source& source, const radius::Decoder& decoder, capture::PacketQueue& queue,
                         std::stop_source run)
    : thread_([this, &source, &decoder, &queue, run]() mutable {
        auto st = source.Start(run.get_token(), decoder, queue);
        if (st) return;
        util::log::Error("Capture error", {{"source", source.Name()}, {"error", st.error().Message()}});
        {
          std::lock_guard lock(mu_);
          failure_ = st.error();
          if (notify_) notify_(*failure_);
        }
        run.request_stop();
      }) {}

std::optional<util::Error> CaptureTask::Failure() const {
  std::lock_guard lock(mu_);
  return failure_;
}

void CaptureTask::OnFailure(std::function<void(const util::Error&)> notify) {
  std::lock_guard lock(mu_);
  notify_ = std::move(notify);
  if (notify_ && failure_) notify_(*failure_);
}

void CaptureTask::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace vexlon::app
