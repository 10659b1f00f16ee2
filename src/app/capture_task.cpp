#include "app/capture_task.hpp"

#include <new>

#include "util/log.hpp"

namespace vexlon::app {

CaptureTask::CaptureTask(capture::Source& source, const radius::Decoder& decoder, capture::PacketQueue& queue,
                         std::stop_source run)
    : thread_([this, &source, &decoder, &queue, run]() mutable {
        util::Status st;
        try {
          st = source.Start(run.get_token(), decoder, queue);
        } catch (const std::bad_alloc&) {
          // A packet is allocated here: memory can run out on this thread
          // too. The run then ends with its summary and this error rather
          // than an abort; logging it could need memory, so it is not.
          st = util::Fail("out of memory");
          Record(st.error());
          finished_.request_stop();
          run.request_stop();
          return;
        }
        if (st) {
          finished_.request_stop();
          return;
        }
        util::log::Error("Capture error", {{"source", source.Name()}, {"error", st.error().Message()}});
        Record(st.error());
        finished_.request_stop();
        run.request_stop();
      }) {}

void CaptureTask::Record(const util::Error& error) {
  std::lock_guard lock(mu_);
  failure_ = error;
  try {
    if (notify_) notify_(*failure_);
  } catch (const std::bad_alloc&) {
  }
}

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
