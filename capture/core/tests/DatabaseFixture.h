/*
 * Gives database tests their starting files: the constructor copies the databases and installs the
 * workgroup before a derived fixture's constructor runs, so that one can open the program database
 * at once.
 */
#pragma once
// A machine root with the delivered databases in its program folder.
#include <filesystem>
#include <memory>
#include <string>

#include "schema/InstalledWorkgroup.h"
#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"
#include "testing/MachineRootTest.h"
#include "vorncore/ProgramDatabase.h"
#include "serializetesting/TestWorkgroup.h"

namespace vorncore::test {

class DeliveredDatabasesTest : public ::testing::MachineRootTest {
 protected:
  DeliveredDatabasesTest() {
    for (const char* name : {"programdb.mdb", "VornTemplate.mdb", "aquick.mdb"})
      std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / name, fs::programFolder() / name);
    serialize::test::installTestWorkgroup("operator", "s3cret");
  }

  ~DeliveredDatabasesTest() override {
    // The workspace is null in a test that did not open the program database.
    if (databases.SecuredWorkspace) databases.SecuredWorkspace->Close();
  }

  // A new project database copied from the template.
  std::string newProject(const std::string& name) const {
    auto path = machineRootPath() / name;
    // copy_file throws if the target exists, so each name works once per machine root.
    std::filesystem::copy_file(fs::programFolder() / "VornTemplate.mdb", path);
    return path.string();
  }

  dao::DBEngine engine;
  ProgramDatabases databases;
};

}  // namespace vorncore::test
