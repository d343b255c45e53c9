// A second acquisition program on the same machine root, driven by its first argument:
//   hold PATH     opens the database and keeps it open until its input ends;
//   compact PATH  compacts the database in place again and again until it is killed;
//   trim N        adds N entries to the most-recent list, rebuilding the list after each.
// It writes "ready" once it has started its work and "done" when the work ends.
#include <iostream>
#include <string>

#include "dao/DBEngine.h"
#include "vorncore/ProjectLoader.h"
#include "vorncoretesting/RecordingPorts.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string mode = argv[1];
  std::string argument = argv[2];
  try {
    vorncore::ProgramDatabases databases;
    vorncore::testing::RecordingMainWindow window;
    if (mode == "hold") {
      auto db = vorncore::EnsureSecuredWorkspace(databases).OpenDatabase(argument);
      std::cout << "ready" << std::endl;
      std::string line;
      std::getline(std::cin, line);
    } else if (mode == "compact") {
      std::cout << "ready" << std::endl;
      for (;;) {
        vorncore::CompactDatabaseFile(databases, argument, window);
        window.clearCalls();
      }
    } else if (mode == "trim") {
      vorncore::OpenProgramDatabase(databases);
      vorncore::testing::RecordingDocumentControl documents;
      vorncore::testing::RecordingScript script;
      vorncore::ProjectLoader loader(databases, window, documents, script);
      std::cout << "ready" << std::endl;
      for (int i = 0; i < std::stoi(argument); ++i) {
        auto list = databases.ProgramDb->OpenRecordset("qrytblMostRecent");
        list->AddNew();
        list->Fields("ProjectName")->Value(com::Variant("peer" + std::to_string(i) + ".mdb"));
        list->Update();
        list->Close();
        loader.RefreshRecentList();
      }
    }
    std::cout << "done" << std::endl;
  } catch (const std::exception& e) {
    std::cout << "failed: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
