#pragma once
// Case folding of configuration keys: "Capture", "CAPTURE" and "capture" name
// the same setting, and keys are kept in their lower-case form.
#include <string>
#include <string_view>

namespace vexlon::config {

// key with every letter lower-cased (Unicode simple case mapping; bytes that
// are not valid UTF-8 are kept as they are).
std::string FoldKey(std::string_view key);

}  // namespace vexlon::config
