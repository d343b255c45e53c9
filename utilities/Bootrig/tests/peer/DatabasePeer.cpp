// A second program on the same machine root: opens the database its argument names, writes
// "ready", and keeps it open until its input ends.
#include <iostream>
#include <string>

#include "dao/DBEngine.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    auto db = dao::DBEngine::instance().OpenDatabase(argv[1]);
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
  } catch (const std::exception& e) {
    std::cout << "failed: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
