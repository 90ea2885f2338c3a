#include <iostream>
#include <string>
#include <vector>

#include "tools/zemk-replay/replay.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return replay::Main(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
