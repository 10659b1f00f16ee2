#pragma once
#include <memory>

#include "capture/source.hpp"
#include "config/config.hpp"
#include "util/error.hpp"

namespace vexlon::app {

// The one capture source the settings name: nullptr when none is named, an
// error when more than one is.
util::Result<std::unique_ptr<capture::Source>> SelectCaptureSource(const config::Config& settings);

}  // namespace vexlon::app
