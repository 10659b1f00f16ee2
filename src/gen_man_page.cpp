// Writes the manual page, vexlon.1, to the path given: a build step, so the
// page always matches the flags this build has.
#include <cstdio>

#include "app/man_page.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vexlon_man_page OUTPUT\n", stderr);
    return 2;
  }
  const std::string page = vexlon::app::ManPage();
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
