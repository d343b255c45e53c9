// Position tables of hostile project databases: header, position and recipe rows of any
// content (lines "H<type>|<name>|<Xms>|<RMS>", "P<table>|<Sort>|<position>|<Recipe>|<x>|<y>|
// <Z>|<r>", "E<project>|<experiment>", values separated by '|', "~" for Null). Reading the
// tables, converting their rows and editing the first table either works or refuses with an
// error; a table that was numbered 1..n stays so, and the recipe list holds no stray tab.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "com/ComError.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "serializetesting/FuzzRows.h"
#include "testing/TempMachineRoot.h"
#include "vornstage/PositionTables.h"
#include "vornstage/PositionUnits.h"
#include "vornstage/Tilt.h"

namespace {

const serialize::fuzz::Table kTables[] = {
    {'H', "tblTemplate", {"TemplateType", "templateName", "Xms", "RMS"}},
    {'P', "tblPositionTabls", {"TableName", "Sort", "position", "Recipe", "x", "y", "Z", "r"}},
    {'E', "tblExperiment", {"project name", "experiment name"}},
};

// Relies on rows() answering in Sort order, so a gap or a duplicate shows as a mismatch: Sorts 1,
// 1, 2 fail at the second row, where 2 is expected. An empty list passes.
bool numbered(const std::vector<vornstage::PositionRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].sort != static_cast<long>(i) + 1) return false;
  return true;
}

void check(bool condition) {
  if (!condition) std::abort();
}

void exercise(vornstage::PositionTables& tables) {
  const auto names = tables.names();
  check(tables.proposedName().rfind("Table ", 0) == 0);
  const std::string list = tables.recipeList();
  if (!list.empty()) {
    // The closing tab is cut off before the split, since an empty last entry would have no ':' and
    // would fail the check below.
    check(list.back() == '\t');
    for (std::string_view entry : serialize::fuzz::split(std::string_view(list).substr(0, list.size() - 1), '\t'))
      check(entry.find(':') != std::string_view::npos);
  }
  // The numbers agree with each other under the "6K4" rule: 36000 steps per revolution / 120 = 300
  // steps per degree.
  const vornstage::TiltGeometry tilt{"TLT1", 300, 36000};
  for (const std::string& name : names) {
    for (const vornstage::PositionRow& row : tables.rows(name)) {
      // The results of these three conversions are dropped; the calls are there to run on whatever
      // the rows hold.
      vornstage::convertXYZ(row.x, tables.xyzUnit(name), "RAW");
      vornstage::convertR({row.r, row.position}, row.sort, "DEG", "TILT", tilt);
      vornstage::remapTiltSteps(row.r, tables.rUnit(name), "TLT2", 300);
    }
  }
  if (names.empty()) return;
  const std::string& first = names.front();
  // Taken before the first edit, because the edits have to keep a numbering that was there, not to
  // bring one about.
  const bool wasNumbered = numbered(tables.rows(first));
  // Besides testing the append, this gives the table at least one row. clear() leaves an empty
  // table empty, so the size check at the end depends on it.
  tables.add(first, 1, 2, 3, 4);
  const auto rows = tables.rows(first);
  // The size guards matter: removeRow refuses the last row with an error, which would leave this
  // function before the remaining checks.
  if (rows.size() > 1) tables.removeRow(first, rows.front().id);
  if (tables.rows(first).size() > 1) tables.swap(first, 1, 2);
  if (wasNumbered) check(numbered(tables.rows(first)));
  tables.clear(first);
  check(tables.rows(first).size() == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The folder and the engine are made once per process and shared by later inputs; the database
  // file in the folder is replaced for each input.
  static const testing::TempMachineRoot root;
  static dao::DBEngine engine;
  const auto file = root.path() / "tables.mdb";
  // copy_file without options fails when the target exists, so the copy of the previous input has
  // to go first.
  std::filesystem::remove(file);
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", file);
  {
    auto db = engine.OpenDatabase(file.string());
    const auto lines = serialize::fuzz::split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
    serialize::fuzz::addRows(*db, kTables, lines);
    vornstage::PositionTables tables(db);
    // A ComError is an accepted refusal. A failed check() aborts instead of throwing, so this
    // handler cannot swallow it.
    try {
      exercise(tables);
    } catch (const com::ComError&) {}
    db->Close();
  }
  return 0;
}
