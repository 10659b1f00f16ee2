#pragma once
// Shell completion scripts for `vexlon completion bash|zsh|fish`, written from
// the flag table behind --help: flags, the formats --format takes, network
// interfaces for -i, and file names where a flag takes a file.
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace vexlon::app {

// The script for shell, or an error naming the shells there are.
util::Result<std::string> CompletionScript(std::string_view shell);

}  // namespace vexlon::app
