/*
 * Lexical path helpers for the configuration directory. DefaultConfigDir joins HOME with
 * .config/vexlon, JoinPath glues two parts and cleans the result, and DirOf cuts at the last slash
 * before cleaning. None of them look at the file system, so symlinks and whether a path exists
 * play no part.
 */
#include "config/config_dir.hpp"

#include <cstdlib>
#include <vector>

namespace vexlon::config {

std::string DefaultConfigDir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return "";
  return JoinPath(JoinPath(home, ".config"), "vexlon");
}

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Example: "a/../.." pops "a", then keeps the second "..", giving "..". A kept ".." is never
      // popped, because it is itself a climb.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);  // a relative path may climb above its start
      }                         // "/.." is "/"
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  // A rooted path always yields at least "/", so only a relative path that cancels out, like
  // "a/..", becomes ".".
  return out.empty() ? "." : out;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty() && name.empty()) return "";
  if (dir.empty()) return CleanPath(name);
  if (name.empty()) return CleanPath(dir);
  std::string joined(dir);
  joined += '/';
  joined += name;
  return CleanPath(joined);
}

std::string DirOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // Keeping the slash in the substring makes "/c.yaml" clean to "/" rather than ".".
  return CleanPath(path.substr(0, slash + 1));
}

}  // namespace vexlon::config
