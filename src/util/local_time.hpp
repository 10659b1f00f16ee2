#pragma once
#include <ctime>

namespace vexlon::util {

// localtime_r under one lock of the program's. The C library guards its zone
// data with a lock of its own that race detectors cannot see, so without this
// every zone name it hands out looks like a race between threads.
bool LocalTime(time_t t, struct tm& out);

}  // namespace vexlon::util
