// Position tables in a project database made from the delivered template.
#include <gtest/gtest.h>

#include <filesystem>

#include "com/ComError.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "testing/MachineRootTest.h"
#include "vorncore/SchemaUpgrade.h"
#include "vornstage/PositionTables.h"

namespace vornstage {
namespace {

// Each test works on its own copy of the template database, made under the test's machine root, so
// rows that one test writes reach neither the delivered file nor another test. The schema upgrade
// runs on that copy before a test body or a derived fixture touches it.
class PositionTablesTest : public ::testing::MachineRootTest {
 protected:
  PositionTablesTest() {
    const auto path = machineRootPath() / "project.mdb";
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path);
    db = dao::DBEngine::instance().OpenDatabase(path.string());
    vorncore::UpgradePositionTables(*db);
  }

  // The failure text of a refused operation.
  template <class Operation>
  std::string refusal(Operation operation) {
    // Only com::ComError is turned into text. Any other exception leaves the helper and fails the
    // test, and an operation that goes through gives "accepted", so a missing refusal shows up as
    // a plain text mismatch.
    try {
      operation();
    } catch (const com::ComError& e) { return e.description(); }
    return "accepted";
  }
  // Keeps the order in which rows() returns the rows, so a comparison with {1, 2, 3} checks the
  // order as well as the numbers.
  std::vector<long> sorts(const std::string& table) {
    std::vector<long> numbers;
    for (const PositionRow& row : tables.rows(table)) numbers.push_back(row.sort);
    return numbers;
  }
  std::vector<std::string> labels(const std::string& table) {
    std::vector<std::string> texts;
    for (const PositionRow& row : tables.rows(table)) texts.push_back(row.position);
    return texts;
  }
  // Writes straight to tblExperiment and not through PositionTables, which lets a test store a
  // project name holding a tab character.
  void addRecipe(const std::string& project, const std::string& experiment) {
    auto rows = db->OpenRecordset("tblExperiment");
    rows->AddNew();
    (*rows)["project name"] = com::Variant(project);
    (*rows)["experiment name"] = com::Variant(experiment);
    rows->Update();
  }

  std::shared_ptr<dao::Database> db;
  // Bound to no database until a derived fixture assigns it; the helpers above that read rows may
  // be called only after that.
  PositionTables tables{nullptr};
};

class Tables : public PositionTablesTest {
 protected:
  // The base constructor has finished by now, so db is open and upgraded when the tables are bound
  // to it.
  Tables() { tables = PositionTables(db); }
};

// A number counts as held when its digits occur anywhere in a name. The search does not start at
// the lowest free number: with Default and Table 13 the 2 is free, yet the answer is 4. Starting
// at the count of tables plus one fits all three cases: 1 + 1 = 2; 2 + 1 = 3, held, so 4; 3 + 1 =
// 4, held like 5, so 6.
TEST_F(Tables, ANewTableGetsTheFirstNumberNoNameHolds) {
  EXPECT_EQ(tables.names(), std::vector<std::string>{"Default"});
  EXPECT_EQ(tables.proposedName(), "Table 2");
  tables.create("Table 13");
  EXPECT_EQ(tables.proposedName(), "Table 4") << "3 is held by Table 13";
  tables.create("Table 45");
  EXPECT_EQ(tables.proposedName(), "Table 6") << "4 and 5 are held by Table 45";
}

TEST_F(Tables, ANewTableStartsWithOneRowWithoutRecipe) {
  tables.create("Steel");
  EXPECT_EQ(tables.names(), (std::vector<std::string>{"Default", "Steel"}));
  const auto rows = tables.rows("Steel");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].position, "1");
  EXPECT_EQ(rows[0].sort, 1);
  EXPECT_EQ(rows[0].recipe, "");
  EXPECT_EQ(tables.xyzUnit("Steel"), "MM");
  EXPECT_EQ(tables.rUnit("Steel"), "DEG");
  // The head row is read directly from the database because the column captions and the creation
  // date are not asked of PositionTables here.
  auto head = db->OpenRecordset("SELECT * FROM tblTemplate WHERE templateName = 'Steel'");
  EXPECT_EQ((*head)["o1"].Value().toString(), "Recipe");
  EXPECT_EQ((*head)["o2"].Value().toString(), "Positions");
  // A date is stored as days with the time of day as the fraction, so a value equal to its own
  // truncation carries no time.
  const double created = (*head)["CreateDate"].Value().toDouble();
  EXPECT_DOUBLE_EQ(created, static_cast<double>(static_cast<long>(created))) << "the day only";
}

TEST_F(Tables, NamesInUseInAnyCaseOrWithATabAreRefused) {
  tables.create("Steel");
  EXPECT_EQ(refusal([&] { tables.create("STEEL"); }),
            "The name STEEL already exist.  The Name is not case sensitive. Please choose a new name.");
  EXPECT_EQ(refusal([&] { tables.create("a\tb"); }), "A table name may not hold a tab character.");
  EXPECT_EQ(refusal([&] { tables.create(""); }), "A table needs a name.");
  // Default and Steel remain: none of the three refused calls left a table behind.
  EXPECT_EQ(tables.names().size(), 2u);
}

// The returned name is the table to show next: removing B gives A, and removing A gives Default.
// Default is protected under any case, here as "default", and only the first 47 characters of the
// refusal are compared.
TEST_F(Tables, DeletingShowsTheTableBeforeAndNeverDeletesDefault) {
  tables.create("A");
  tables.create("B");
  EXPECT_EQ(tables.remove("B"), "A");
  EXPECT_TRUE(tables.rows("B").empty());
  EXPECT_EQ(tables.remove("A"), "Default");
  EXPECT_EQ(tables.names(), std::vector<std::string>{"Default"});
  EXPECT_EQ(refusal([&] { tables.remove("default"); }).substr(0, 47),
            "You can NOT use [Delete] with the 'Default' tab");
  EXPECT_EQ(tables.names(), std::vector<std::string>{"Default"});
}

// Sort numbers are closed up after a removal, while labels stay with their rows. Labels 1, 2, 3, 4
// become 1, 3, 4 after the middle removal and 1, 3 after the last one; the swap turns them into 3,
// 1 with the sorts still 1, 2.
TEST_F(Tables, RowsKeepTheirSortWithoutGaps) {
  tables.create("T");
  tables.add("T", 1, 0, 0, 0);
  tables.add("T", 2, 0, 0, 0);
  tables.add("T", 3, 0, 0, 0);
  EXPECT_EQ(sorts("T"), (std::vector<long>{1, 2, 3, 4}));
  // The id comes from a fresh read each time, since an index into the rows shifts with every
  // removal.
  tables.removeRow("T", tables.rows("T")[1].id);  // the middle
  EXPECT_EQ(sorts("T"), (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(labels("T"), (std::vector<std::string>{"1", "3", "4"})) << "labels keep their gaps";
  tables.removeRow("T", tables.rows("T")[2].id);  // the last
  EXPECT_EQ(sorts("T"), (std::vector<long>{1, 2}));
  tables.swap("T", 1, 2);
  EXPECT_EQ(labels("T"), (std::vector<std::string>{"3", "1"}));
  EXPECT_EQ(sorts("T"), (std::vector<long>{1, 2}));
  // Leaves the single row labelled "1", so the next removal meets the last-row rule.
  tables.removeRow("T", tables.rows("T")[0].id);
  EXPECT_EQ(refusal([&] { tables.removeRow("T", tables.rows("T")[0].id); }), "You may not delete the last record.");
}

TEST_F(Tables, ClearLeavesOneRowWithoutRecipe) {
  tables.create("T");
  // The first row gets a recipe before the clearing, so the test also fails if that row merely
  // survives unchanged.
  tables.setRecipe("T", 1, "Steel:Depth");
  tables.add("T", 1, 2, 3, 4);
  tables.add("T", 5, 6, 7, 8);
  tables.clear("T");
  const auto rows = tables.rows("T");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].position, "1");
  EXPECT_EQ(rows[0].sort, 1);
  EXPECT_EQ(rows[0].recipe, "") << "no recipe, which the recipe check catches";
  EXPECT_DOUBLE_EQ(rows[0].x + rows[0].y + rows[0].z + rows[0].r, 0);
}

TEST_F(Tables, CoordinatesUnitsAndRecipes) {
  tables.create("T");
  tables.setCoordinates("T", 1, 1.5, 2.5, 3.5, 3000);
  // Replaces both the r of 3000 set just above and the row's label "1". The pair belongs together:
  // under TLT2 at 300 steps a degree, -9000 steps are 65 degrees.
  tables.setR("T", 1, -9000, "65 Deg");
  tables.setXyzUnit("T", "IN");
  tables.setRUnit("T", "TLT2");
  const auto row = tables.rows("T").at(0);
  EXPECT_DOUBLE_EQ(row.x, 1.5);
  EXPECT_DOUBLE_EQ(row.z, 3.5);
  EXPECT_DOUBLE_EQ(row.r, -9000);
  EXPECT_EQ(row.position, "65 Deg");
  EXPECT_EQ(tables.xyzUnit("T"), "IN");
  EXPECT_EQ(tables.rUnit("T"), "TLT2");
  auto head = db->OpenRecordset("SELECT * FROM tblTemplate WHERE templateName = 'T'");
  EXPECT_EQ((*head)["Zms"].Value().toString(), "IN") << "Xms, Yms and Zms are equal";
  EXPECT_EQ(refusal([&] { tables.setRecipe("T", 1, "a\tb"); }), "A recipe name may not hold a tab character.");
}

// Glass comes out before Steel although it was added later, so the list is sorted. Every entry
// ends with a tab, which is why the name holding one is left out: it would read as two entries.
TEST_F(Tables, TheRecipeListJoinsProjectAndExperiment) {
  addRecipe("Steel", "Depth");
  addRecipe("Glass", "Survey");
  addRecipe("Bad\tName", "X");
  EXPECT_EQ(tables.recipeList(), "Glass:Survey\tSteel:Depth\t");
}

}  // namespace
}  // namespace vornstage
