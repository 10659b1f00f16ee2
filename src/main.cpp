/*
 * Passes the arguments, without the program name, to the application's Main.
 */
#include <string>
#include <vector>

#include "app/run.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return vexlon::app::Main(args);
}
