// A second program on the project database, reaching the viewer by ProgID and its members by
// name. Arguments: the database and a mode.
//   save N: shows a raw document of N spectra and saves it in place over and over, every
//           spectrum changed each time, printing "saved <round>" after each save, until killed;
//   processed N: the same with a reduced document and the processed save;
//   hold:   opens the database with a recordset on the raw spectra, prints "holding" and keeps
//           them open until its input ends.
#include <cstdio>
#include <iostream>
#include <string>

#include "DocumentBuilder.h"
#include "LoadSaveDoc.h"
#include "dao/DBEngine.h"
#include "dao/Recordset.h"
#include "interfaces/VornViewer.h"

namespace {

using namespace viewer::test;

int save(const std::string& file, int spectra, bool processed) {
  COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
  COM_CHECK(com::registerServerLibrary(VIEWER_LIBRARY));
  auto viewer = com::createObject<_ViewCtl>("VornViewer.ViewCtl");
  putProperty(viewer.get(), "docPrefix", Variant(processed ? "" : "RAW"));
  auto doc = document("Steel", "run1", spectra, file, 2000);
  COM_CHECK(viewer->putref_cdoc(doc.get()));
  for (int round = 1;; ++round) {
    for (LONG d = 1; d <= spectra; ++d) {
      auto dataset = itemAt(doc.get(), "Datasets", d);
      putProperty(dataset.get(), "Comment", Variant("round " + std::to_string(round)));
      auto properties = getProperty(dataset.get(), "Properties").pdispVal;
      if (round > 1) callMethod(properties, "Remove", {Variant("isDirty")});
    }
    if (processed)
      viewer::SaveProcessedDoc(viewer.get());
    else
      callMethod(viewer.get(), "OldSaveCDocINPlace");
    std::printf("saved %d\n", round);
    std::fflush(stdout);
  }
}

int hold(const std::string& file) {
  auto db = dao::DBEngine::instance().OpenDatabase(file);
  auto rows = db->OpenRecordset("RawDataSets", dao::dbOpenDynaset);
  if (!rows->Eof()) rows->MoveLast();
  std::printf("holding\n");
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);
  rows->Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 2 ? argv[2] : "";
    if ((mode == "save" || mode == "processed") && argc > 3)
      return save(argv[1], std::stoi(argv[3]), mode == "processed");
    if (mode == "hold") return hold(argv[1]);
    std::fprintf(stderr, "usage: %s database save N | processed N | hold\n", argv[0]);
    return 2;
  } catch (const std::exception& error) {
    std::printf("refused %s\n", error.what());
    return 1;
  }
}
