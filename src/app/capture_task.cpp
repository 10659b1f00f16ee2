#include "app/capture_task.hpp"

#include <new>
#include <utility>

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
  std::shared_ptr<const Notify> notify;
  {
    util::MutexLock lock(mu_);
    failure_ = error;
    notify = notify_;
    notifying_ = notify != nullptr;
  }
  if (!notify) return;
  // Outside the lock: the notification calls into the interface.
  try {
    (*notify)(error);
  } catch (const std::bad_alloc&) {
  }
  {
    util::MutexLock lock(mu_);
    notifying_ = false;
  }
  notified_.notify_all();
}

std::optional<util::Error> CaptureTask::Failure() const {
  util::MutexLock lock(mu_);
  return failure_;
}

void CaptureTask::OnFailure(std::function<void(const util::Error&)> notify) {
  auto next = notify ? std::make_shared<const Notify>(std::move(notify)) : nullptr;
  std::shared_ptr<const Notify> old;  // destroyed after the lock is let go
  std::optional<util::Error> failure;
  {
    util::MutexLock lock(mu_);
    // The notification being replaced may still be running on the capture
    // thread: it ends first.
    lock.Wait(notified_, {}, [&] {
      mu_.AssertHeld();
      return !notifying_;
    });
    old = std::exchange(notify_, next);
    if (next) failure = failure_;
  }
  if (failure) (*next)(*failure);
}

void CaptureTask::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace vexlon::app
