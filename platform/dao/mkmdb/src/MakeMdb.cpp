// mkmdb OUTPUT SOURCE...: makes the database file OUTPUT from the Jet DDL statements of the
// sources, in order.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dao/DBEngine.h"
#include "dao/JetDdl.h"

// Builds the database in a partial file beside OUTPUT and renames it only once every source has
// run, so a failed run does not replace an existing OUTPUT.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s output.mdb source.sql...\n", argv[0]);
    return 2;
  }
  std::filesystem::path output = argv[1];
  std::filesystem::path partial = output;
  partial += ".partial";
  const char* current = "";
  try {
    std::filesystem::create_directories(output.parent_path());
    std::filesystem::remove(partial);
    {
      // The inner block destroys the engine and the database object before the file is renamed.
      dao::DBEngine engine;
      auto db = engine.CreateDatabase(partial.string());
      for (int i = 2; i < argc; ++i) {
        current = argv[i];
        std::ifstream in(current, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read the source");
        std::stringstream source;
        source << in.rdbuf();
        dao::runDdl(*db, source.str());
      }
      db->Close();
    }
    std::filesystem::rename(partial, output);
  } catch (const std::exception& e) {
    // current is still empty when the failure came before the first source, for example in
    // CreateDatabase.
    std::fprintf(stderr, "%s: %s\n", current, e.what());
    std::filesystem::remove(partial);
    return 1;
  }
  return 0;
}
