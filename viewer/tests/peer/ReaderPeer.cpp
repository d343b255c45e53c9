// Another program reading a project database: "open" opens it and keeps a recordset on its raw
// spectra, printing "open" and the rows it sees; "count" prints the rows seen again; "close"
// lets both go. Ends with its input.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Recordset.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    dao::DBEngine engine;
    std::shared_ptr<dao::Database> db;
    std::shared_ptr<dao::Recordset> rows;
    auto count = [&] {
      return static_cast<long>(db->OpenRecordset("SELECT COUNT(*) FROM RawDataSets")->Fields(0L)->Value().toLong());
    };
    for (std::string command; std::getline(std::cin, command);) {
      if (command == "open") {
        db = engine.OpenDatabase(argv[1]);
        rows = db->OpenRecordset("RawDataSets");
        std::printf("open %ld\n", count());
      } else if (command == "count") {
        std::printf("%ld\n", count());
      } else if (command == "close") {
        rows.reset();
        db.reset();
        std::printf("closed\n");
      }
      std::fflush(stdout);
    }
  } catch (const std::exception& error) {
    std::printf("error %s\n", error.what());
    return 1;
  }
  return 0;
}
