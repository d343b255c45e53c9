/*
 * Gives each test database files of its own, so that it can write freely without touching the
 * delivered ones. The constructor copies and opens them and the destructor closes them. Between
 * the two, addRecipe writes a head with its lines straight into the tables, and rows reads a table
 * or query back as text for comparison.
 */
#pragma once
// A machine root with a program database and a project database copied from the delivered ones,
// opened in the engine's default workspace, and recipes written into the project database.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "testing/MachineRootTest.h"

namespace vornscript::test {

// One recipe line as addRecipe stores it. The three lists may differ in length; fields beyond the
// end of a list are not set.
struct Line {
  std::string funcType;
  std::string funcName;
  std::vector<std::optional<std::string>> captions;  // o1…; none: Null
  std::vector<std::string> values;                   // ov1…
  std::vector<bool> marked = {};                     // P1…
  // Zero counts as given; only a negative number falls back. Three captions with cols 6 store 6,
  // and with -1 they store 3.
  int cols = -1;                                     // Cols, else the number of captions
};

class ScriptDatabasesTest : public ::testing::MachineRootTest {
 protected:
  ScriptDatabasesTest()
      : programPath(copied("programdb.mdb", "programdb.mdb")),
        projectPath(copied("VornTemplate.mdb", "project.mdb")),
        programDb(dao::DBEngine::instance().OpenDatabase(programPath.string())),
        projectDb(dao::DBEngine::instance().OpenDatabase(projectPath.string())) {
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "pencil.BMP",
                               fs::programFolder() / "pencil.BMP");
  }

  ~ScriptDatabasesTest() override {
    programDb->Close();
    projectDb->Close();
  }

  // A recipe's head with its lines, Sort 1…n; its head ID.
  static long addRecipe(dao::Database& db, const std::string& project, const std::string& experiment,
                        const std::vector<Line>& lines, const char* heads = "tblExperiment",
                        const char* rows = "tblExpList") {
    auto head = db.OpenRecordset(heads);
    // The other texts are derived from the names: "Steel" and "Depth" give the description "about
    // Depth" and the data set names "data Steel" and "data Depth".
    head->AddNew();
    (*head)["project name"] = com::Variant(project);
    (*head)["experiment name"] = com::Variant(experiment);
    (*head)["experiment desc"] = com::Variant("about " + experiment);
    (*head)["cproject name"] = com::Variant("data " + project);
    (*head)["cexperiment name"] = com::Variant("data " + experiment);
    // Read before Update, while the new head is still the current row; the lines below need it for
    // experimentlink.
    const long id = (*head)["ID"].Value().toLong();
    head->Update();
    auto list = db.OpenRecordset(rows);
    short sort = 0;
    for (const auto& line : lines) {
      list->AddNew();
      (*list)["experimentlink"] = com::Variant(id);
      (*list)["Sort"] = com::Variant(static_cast<short>(++sort));
      (*list)["funcType"] = com::Variant(line.funcType);
      (*list)["funcName"] = com::Variant(line.funcName);
      // Lists count from 0 and fields from 1, so captions[0] goes to o1. A caption without a value
      // is written as an explicit Null.
      for (std::size_t i = 0; i < line.captions.size(); ++i)
        (*list)["o" + std::to_string(i + 1)] =
            line.captions[i] ? com::Variant(*line.captions[i]) : com::Variant::null();
      for (std::size_t i = 0; i < line.values.size(); ++i)
        (*list)["ov" + std::to_string(i + 1)] = com::Variant(line.values[i]);
      for (std::size_t i = 0; i < line.marked.size(); ++i)
        (*list)["P" + std::to_string(i + 1)] = com::Variant(line.marked[i]);
      (*list)["Cols"] = com::Variant(static_cast<short>(line.cols < 0 ? line.captions.size() : line.cols));
      list->Update();
    }
    return id;
  }

  // The rows of a table or query as "field=value" texts of the named fields.
  static std::vector<std::vector<std::string>> rows(dao::Database& db, const std::string& source,
                                                    const std::vector<std::string>& fields) {
    std::vector<std::vector<std::string>> found;
    auto rs = db.OpenRecordset(source);
    for (; !rs->Eof(); rs->MoveNext()) {
      std::vector<std::string> row;
      for (const auto& field : fields) {
        // Null becomes the text "Null", which keeps it apart from an empty string in comparisons.
        auto value = (*rs)[field].Value();
        row.push_back(value.isNull() ? "Null" : value.toString());
      }
      found.push_back(row);
    }
    return found;
  }

  // The paths must stay declared above the databases: members are initialised in this order, and
  // the databases are opened from the paths.
  const std::filesystem::path programPath;
  const std::filesystem::path projectPath;
  std::shared_ptr<dao::Database> programDb;
  std::shared_ptr<dao::Database> projectDb;

 private:
  // Runs while the first members are still being initialised, so it may use only what the base
  // class provides. copy_file throws if the target exists, so each name serves once per machine
  // root.
  std::filesystem::path copied(const char* delivered, const char* name) const {
    auto path = machineRootPath() / name;
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / delivered, path);
    return path;
  }
};

}  // namespace vornscript::test
