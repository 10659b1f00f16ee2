#pragma once
// Where the configuration file and the presets file live, and the lexical path
// rules used to name them (so messages show the same paths the user would type).
#include <string>
#include <string_view>

namespace vexlon::config {

// $HOME/.config/vexlon, or "" when HOME is unset or empty: without a home
// directory there is no configuration directory and nothing is searched.
std::string DefaultConfigDir();

// The shortest lexically equivalent path: repeated slashes, "." and "x/.."
// elements removed; "" becomes ".".
std::string CleanPath(std::string_view path);

// dir and name joined with one slash and cleaned; empty parts are skipped and
// two empty parts give "".
std::string JoinPath(std::string_view dir, std::string_view name);

// Everything but the last element, cleaned: "a/b/c.yaml" -> "a/b",
// "c.yaml" -> ".", "/c.yaml" -> "/".
std::string DirOf(std::string_view path);

}  // namespace vexlon::config
