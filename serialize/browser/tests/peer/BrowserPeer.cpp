// A second program working on the project database that a browser shows. Argument: the
// database. Commands, one a line: "save <project> <experiment>" saves a raw unit of one
// spectrum and prints "saved <DocID>"; "hold" begins a save that changes the raw units and
// prints "holding"; "release" rolls it back and prints "released"; "deny" keeps everyone else
// from writing the spectrum tables and prints "denying", "allow" lets them again and prints
// "allowed". Ends with its input.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "com/Com.h"
#include "com/Dispatch.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"

namespace {

using com::Variant;

long saveUnit(IDispatch* serializer, const Variant& database, const std::string& project,
              const std::string& experiment) {
  auto doc = com::createObject<IDispatch>("Spectrel.EDoc");
  auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
  com::SafeArray counts(VT_I4, {{3, 0}});
  for (LONG i = 0; i < 3; ++i) COM_CHECK(SafeArrayPutElement(counts.get(), &i, &i));
  com::putProperty(spectrum.get(), "Data", Variant::fromArray(counts.Detach()));
  com::putProperty(spectrum.get(), "Name", Variant("C 1s"));
  com::callMethod(com::getProperty(doc.get(), "Datasets").pdispVal, "Add", {Variant(spectrum.get())});
  Variant prj(project), exp(experiment), desc("");
  return com::callMethod(
             serializer, "SaveRawDataUnit",
             {database, Variant(doc.get()), Variant::byRef(&prj), Variant::byRef(&exp), Variant::byRef(&desc)})
      .toLong();
}

int run(const char* file) {
  COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
  dao::DBEngine engine;
  // Waits for the browser's reads as long as a busy machine may keep them from a core.
  engine.SetOption(dao::dbLockRetry, Variant(600L));
  auto db = engine.OpenDatabase(file);
  Variant database(static_cast<IDispatch*>(dao::automationOf(db).get()));
  auto serializer = com::createObject<IDispatch>("Serdalon.EDocSerializer2");
  std::vector<std::shared_ptr<dao::Recordset>> denied;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command, project, experiment;
    words >> command >> project >> experiment;
    if (command == "save") {
      std::printf("saved %ld\n", saveUnit(serializer.get(), database, project, experiment));
    } else if (command == "hold") {
      db->BeginTrans();
      db->Execute("UPDATE RawtblDoc SET DocDesc = 'held'");
      std::printf("holding\n");
    } else if (command == "release") {
      db->Rollback();
      std::printf("released\n");
    } else if (command == "deny") {
      for (const char* table : {"RawDataSets", "DataSets"})
        denied.push_back(db->OpenRecordset(table, dao::dbOpenTable, dao::dbDenyWrite));
      std::printf("denying\n");
    } else if (command == "allow") {
      denied.clear();
      std::printf("allowed\n");
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    return run(argv[1]);
  } catch (const std::exception& e) {
    std::printf("failed %s\n", e.what());
    return 1;
  }
}
