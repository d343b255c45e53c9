// A second program on the machine root of a test: opens the database its argument names and
// writes "ready"; then, one command a line, "save <data file>" imports the file and saves it
// into the database as the import utility does, writing "saved <document id>". It keeps the
// database open until its input ends.
#include <iostream>
#include <string>

#include "com/Com.h"
#include "com/Dispatch.h"
#include "com/Module.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
    auto db = dao::DBEngine::instance().OpenDatabase(argv[1]);
    com::Variant database(static_cast<IDispatch*>(dao::automationOf(db).get()));
    auto engine = com::createObject<IDispatch>("Spectrel.DataReductionEngine");
    auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
      if (!line.starts_with("save ")) continue;
      com::Variant doc =
          com::callMethod(engine.get(), "ImportSpectra", {com::Variant(line.substr(5)), com::Variant(3)});
      com::Variant message("");
      const long id =
          com::callMethod(serializer.get(), "SaveZuziviImport", {database, doc, com::Variant::byRef(&message)})
              .toLong();
      std::cout << "saved " << id << std::endl;
    }
  } catch (const std::exception& e) {
    std::cout << "failed: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
