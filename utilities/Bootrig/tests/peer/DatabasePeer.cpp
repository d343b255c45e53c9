// A second program on the same machine root: opens the database its argument names, adds a
// row to "tblData" when a second argument "write" asks for it, writes "ready", and keeps the
// database open until its input ends.
#include <iostream>
#include <string>

#include "dao/DBEngine.h"
#include "dao/Database.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  try {
    auto db = dao::DBEngine::instance().OpenDatabase(argv[1]);
    if (argc == 3 && std::string(argv[2]) == "write") db->Execute("INSERT INTO tblData (Body) VALUES ('peer')");
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
  } catch (const std::exception& e) {
    std::cout << "failed: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
