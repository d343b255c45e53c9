#pragma once
// A machine root set up as an installation: the delivered databases and the workgroup in the
// program folder, the component libraries registered, the instrument configured without motion
// control; and a project database made from the template.
#include <filesystem>
#include <string>

#include "testing/MachineRootTest.h"
#include "vorncore/ProgramDatabase.h"

namespace vorncap::test {

class InstalledRootTest : public ::testing::MachineRootTest {
 protected:
  InstalledRootTest();
  ~InstalledRootTest() override;

  // A new project database copied from the template into the data folder.
  std::string newProject(const std::string& name) const;
  // Adds a recipe with `lines` script rows; its ID.
  long addRecipe(const std::string& path, const std::string& category, const std::string& name, int lines = 0) const;

  vorncore::ProgramDatabases& databases = vorncore::programDatabases();
};

}  // namespace vorncap::test
