/*
 * Works out a session's duration from the reported Acct-Session-Time, else from its start and Stop
 * times, else from its start and now.
 */
#include "session/session.hpp"

#include <chrono>
#include <limits>

namespace vexlon::session {
namespace {

// to − from, saturated: the zero time lies further from today than a duration reaches.
util::Duration Span(const util::Timestamp& from, const util::Timestamp& to) {
  // The largest second count whose nanoseconds still fit in int64, with room left for the
  // nanosecond difference added below.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000000000 - 1;
  const int64_t secs = to.UnixSeconds() - from.UnixSeconds();
  if (secs > kLimit) return util::Duration::max();
  if (secs < -kLimit) return util::Duration::min();
  return util::Duration(secs * 1000000000 + (int64_t{to.Nanos()} - int64_t{from.Nanos()}));
}

}  // namespace

util::Duration Session::Duration() const { return Duration(util::Timestamp::Now()); }

util::Duration Session::Duration(const util::Timestamp& now) const {
  // A reported zero counts as not reported and falls through to the timestamps.
  if (SessionTime != 0) return std::chrono::seconds(SessionTime);
  if (!EndTime.IsZero()) return Span(StartTime, EndTime);
  if (!StartTime.IsZero()) return Span(StartTime, now);
  return util::Duration::zero();
}

}  // namespace vexlon::session
