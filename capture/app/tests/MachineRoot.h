#pragma once
// A temporary machine root set up as an installation: the delivered databases and the workgroup in the
// program folder, the component libraries registered, the instrument configured without motion
// control; and a project database made from the template.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/TempMachineRoot.h"
#include "vorncore/ProgramDatabase.h"

namespace vorncap::test {

class InstalledRoot {
 public:
  InstalledRoot();
  ~InstalledRoot();
  InstalledRoot(const InstalledRoot&) = delete;
  InstalledRoot& operator=(const InstalledRoot&) = delete;

  // A new project database copied from the template into the data folder.
  std::string newProject(const std::string& name) const;
  // Adds entries to the most-recent list, the newest "/data/p<count>.mdb".
  void addRecentEntries(int count) const;
  // Adds a recipe with `lines` script rows; its ID.
  long addRecipe(const std::string& path, const std::string& category, const std::string& name, int lines = 0) const;

  const std::filesystem::path& rootPath() const { return root_.path(); }

  vorncore::ProgramDatabases& databases = vorncore::programDatabases();

 private:
  ::testing::TempMachineRoot root_;
};

class InstalledRootTest : public ::testing::Test, protected InstalledRoot {
 protected:
  InstalledRootTest();
};

}  // namespace vorncap::test
