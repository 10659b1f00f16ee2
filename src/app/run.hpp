#pragma once
// The program's startup sequence and its two ways of running.
#include <string>
#include <vector>

#include "util/error.hpp"

namespace vexlon::app {

// Runs the command with the arguments after the program name; returns the
// process status after printing "Error: ..." for a failure.
int Main(const std::vector<std::string>& args);

}  // namespace vexlon::app
