#pragma once
// The capture task: the run's one source on its own thread. It keeps the error
// that ended the source, so that a run can end with it (a script must be able
// to tell a failed capture from a good run) and an interface can show it where
// a log line would be painted over.
#include <condition_variable>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include "capture/source.hpp"
#include "radius/decoder.hpp"
#include "util/error.hpp"
#include "util/mutex.hpp"

namespace vexlon::app {

class CaptureTask {
 public:
  // Starts source.Start on a new thread. A failure is logged ("Capture error"),
  // recorded, and then stops the run.
  CaptureTask(capture::Source& source, const radius::Decoder& decoder, capture::PacketQueue& queue,
              std::stop_source run);
  CaptureTask(const CaptureTask&) = delete;
  CaptureTask& operator=(const CaptureTask&) = delete;
  // Waits for the source to end: the run must have been stopped first.
  ~CaptureTask() = default;

  // The error the source failed with; none while it runs and after it ended
  // without one. Recorded before the run is stopped, so whoever sees the stop
  // a failure caused also sees the failure. Callable from any thread.
  std::optional<util::Error> Failure() const EXCLUDES(mu_);
  // Calls notify with the failure at once if there was one, else when it
  // happens (on the capture thread); nullptr stops the calls. For an interface
  // that is not up yet when the source fails, or is. Once it returns, the
  // notification it replaced is not running and never runs again, so what
  // that one used may go. A notification must not call OnFailure itself.
  void OnFailure(std::function<void(const util::Error&)> notify) EXCLUDES(mu_);

  // Waits until the source has ended (the run must be stopping).
  void Join();

  // Stopped once the source has ended, whether it failed or ran out of input
  // (a capture file read to its end): by then everything it read is queued.
  std::stop_token Finished() const { return finished_.get_token(); }

 private:
  using Notify = std::function<void(const util::Error&)>;

  void Record(const util::Error& error) EXCLUDES(mu_);

  mutable util::Mutex mu_;
  std::optional<util::Error> failure_ GUARDED_BY(mu_);
  // Shared, so the capture thread takes a copy under the lock without
  // allocating and calls it after letting go.
  std::shared_ptr<const Notify> notify_ GUARDED_BY(mu_);
  bool notifying_ GUARDED_BY(mu_) = false;  // the capture thread is calling a copy of notify_
  std::condition_variable_any notified_;
  std::stop_source finished_;
  std::jthread thread_;  // last: it must end before the members it uses go
};

}  // namespace vexlon::app
