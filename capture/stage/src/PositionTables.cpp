/*
 * Reads and edits position tables through DAO recordsets. The private lookups header, positions
 * and rowAt send their SQL through openWith, and a public method then steps through the recordset
 * or changes its current row between Edit and Update. Edits that touch several rows run inside
 * dao::inTransaction, so they take effect together or not at all. The order "Sort, ID" given by
 * positions is what rows, clear and renumber build on. A lookup that finds nothing answers a
 * recordset at Eof, which has to be tested before Edit.
 */
#include "vornstage/PositionTables.h"

#include <algorithm>

#include "com/ComError.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/Transaction.h"
#include "ui/NoCase.h"
#include "vb/Conversions.h"
#include "vb/Dates.h"

namespace vornstage {
namespace {

constexpr char kSource[] = "TblPosM";
constexpr int kNumberTries = 20;

[[noreturn]] void refuse(const std::string& text) { throw com::vbError(5, kSource, text); }

// Null and Empty read as empty text, so a column that was not filled in does not reach the string
// conversion.
std::string textOf(const com::Variant& value) { return value.isNull() || value.isEmpty() ? "" : value.toString(); }
double numberOf(const com::Variant& value) { return value.isNull() || value.isEmpty() ? 0 : value.toDouble(); }

// Binds the values by index, so their order must match the PARAMETERS clause of the SQL: in
// removeRow the table name fills tparm and the id fills iparm. As the values are not pasted into
// the SQL, a quote in a table name stays part of the name.
std::shared_ptr<dao::Recordset> openWith(dao::Database& db, const std::string& sql,
                                         const std::vector<com::Variant>& values) {
  auto query = db.CreateQueryDef("", sql);
  for (std::size_t i = 0; i < values.size(); ++i) query->Parameters(static_cast<long>(i))->Value(values[i]);
  return query->OpenRecordset();
}

// recipeList ends its entries with a tab, so a recipe name holding one could not be told from two
// entries.
void refuseTab(const std::string& text, const char* what) {
  if (text.find('\t') != std::string::npos) refuse(std::string(what) + " may not hold a tab character.");
}

}  // namespace

PositionTables::PositionTables(std::shared_ptr<dao::Database> db) : db_(std::move(db)) {}

// The order by ID is more than display: remove() takes the entry before the deleted one as the
// table to show next.
std::vector<std::string> PositionTables::names() const {
  auto headers = db_->OpenRecordset("SELECT templateName FROM tblTemplate WHERE TemplateType = 'PT M' ORDER BY ID");
  std::vector<std::string> names;
  for (; !headers->Eof(); headers->MoveNext()) names.push_back(textOf((*headers)["templateName"].Value()));
  return names;
}

// A number counts as held when its digits occur anywhere in a name, so "Table 13" blocks 1 and 3
// as well as 13. With "Default" and "Table 3" the search starts at 3, finds it held and answers
// "Table 4". After 20 rejections the next number is answered untested, so create() still has to
// check the name.
std::string PositionTables::proposedName() const {
  const auto taken = names();
  long k = static_cast<long>(taken.size()) + 1;
  const auto held = [&](long number) {
    const std::string digits = std::to_string(number);
    return std::any_of(taken.begin(), taken.end(),
                       [&](const std::string& name) { return ui::lowerCase(name).find(digits) != std::string::npos; });
  };
  for (int rejected = 0; rejected < kNumberTries && held(k); ++rejected) ++k;
  return "Table " + std::to_string(k);
}

void PositionTables::create(const std::string& name) {
  if (name.empty()) refuse("A table needs a name.");
  refuseTab(name, "A table name");
  if (!header(name)->Eof())
    refuse("The name " + name + " already exist.  The Name is not case sensitive. Please choose a new name.");
  // The position row and the header are written together; a failure between them would otherwise
  // leave rows without a header.
  dao::inTransaction(*db_, [&] {
    auto row = db_->OpenRecordset("tblPositionTabls");
    // Only TableName is written, so the other columns of this row take whatever defaults the
    // database defines for them.
    row->AddNew();
    (*row)["TableName"] = com::Variant(name);
    row->Update();
    auto head = db_->OpenRecordset("tblTemplate");
    // CreateDate below gets the whole-day part of the current time, as Int drops the fraction that
    // holds the hours.
    head->AddNew();
    (*head)["TemplateType"] = com::Variant("PT M");
    (*head)["templateName"] = com::Variant(name);
    (*head)["CreateDate"] = com::Variant::fromDate(vb::Int(vb::Now()));
    for (const char* field : {"o3", "ov1", "ov2", "ov3"}) (*head)[field] = com::Variant("");
    (*head)["o1"] = com::Variant("Recipe");
    (*head)["o2"] = com::Variant("Positions");
    head->Update();
  });
}

std::string PositionTables::remove(const std::string& name) {
  if (ui::equalNoCase(name, kDefault))
    refuse(
        "You can NOT use [Delete] with the 'Default' table.  Consider using [CLEAR].  \r\nThis will clear all rows "
        "from the position table.  The 'Default' table can\r\nbe cleared and reused when positions are not fixed.");
  // The neighbour is looked up before the deletion, while the name is still in the list. With
  // Default, A, B, removing B answers A; a name that is first or not found answers "Default".
  const auto all = names();
  const auto at = std::find_if(all.begin(), all.end(), [&](const std::string& n) { return ui::equalNoCase(n, name); });
  const std::string shown = at == all.begin() || at == all.end() ? kDefault : *(at - 1);
  dao::inTransaction(*db_, [&] {
    // After Delete the recordset still stands on the deleted row, and MoveNext is what leads to
    // the following one.
    for (auto rows = positions(name); !rows->Eof(); rows->MoveNext()) rows->Delete();
    for (auto head = header(name); !head->Eof(); head->MoveNext()) head->Delete();
  });
  return shown;
}

// A Null Sort or coordinate reads as 0 through numberOf. ID is converted directly, without that
// fallback.
std::vector<PositionRow> PositionTables::rows(const std::string& table) const {
  std::vector<PositionRow> rows;
  for (auto at = positions(table); !at->Eof(); at->MoveNext())
    rows.push_back({(*at)["ID"].Value().toLong(), static_cast<long>(numberOf((*at)["Sort"].Value())),
                    textOf((*at)["position"].Value()), textOf((*at)["Recipe"].Value()), numberOf((*at)["x"].Value()),
                    numberOf((*at)["y"].Value()), numberOf((*at)["Z"].Value()), numberOf((*at)["r"].Value())});
  return rows;
}

// Reuses the row with the lowest Sort, which therefore keeps its ID, and deletes those behind it.
// A table without rows stays without rows.
void PositionTables::clear(const std::string& table) {
  dao::inTransaction(*db_, [&] {
    auto at = positions(table);
    if (at->Eof()) return;
    at->Edit();
    (*at)["position"] = com::Variant("1");
    (*at)["Sort"] = com::Variant(1L);
    (*at)["Recipe"] = com::Variant("");
    for (const char* axis : {"x", "y", "Z", "r"}) (*at)[axis] = com::Variant(0.0);
    at->Update();
    // The first MoveNext steps past the row just rewritten, so the deletion starts at the second.
    for (at->MoveNext(); !at->Eof(); at->MoveNext()) at->Delete();
  });
}

// The new number comes from the row count, not from the highest Sort: three rows give position "4"
// and Sort 4. This fits without a gap or duplicate only while the table is numbered 1..n.
void PositionTables::add(const std::string& table, double x, double y, double z, double r) {
  const long n = static_cast<long>(rows(table).size());
  auto row = db_->OpenRecordset("tblPositionTabls");
  row->AddNew();
  (*row)["TableName"] = com::Variant(table);
  (*row)["position"] = com::Variant(std::to_string(n + 1));
  (*row)["Sort"] = com::Variant(n + 1);
  (*row)["x"] = com::Variant(x);
  (*row)["y"] = com::Variant(y);
  (*row)["Z"] = com::Variant(z);
  (*row)["r"] = com::Variant(r);
  row->Update();
}

void PositionTables::removeRow(const std::string& table, long id) {
  // The count is tested before the id is looked up, so a one-row table refuses even an id it does
  // not hold.
  if (rows(table).size() <= 1) refuse("You may not delete the last record.");
  dao::inTransaction(*db_, [&] {
    // The table name is matched along with the ID, so an id belonging to another table deletes
    // nothing here.
    auto row = openWith(*db_,
                        "PARAMETERS tparm Text(255), iparm Long; SELECT * FROM tblPositionTabls "
                        "WHERE TableName = [tparm] AND ID = [iparm]",
                        {com::Variant(table), com::Variant(id)});
    if (!row->Eof()) row->Delete();
    // Only Sort closes up; the position texts stay. After removing the second of three rows, the
    // third has Sort 2 but still shows its old text.
    renumber(table);
  });
}

// Rows with equal Sort are told apart by ID, so Sorts 1, 3, 3 become 1, 2, 3. It opens no
// transaction of its own and runs inside the one of removeRow.
void PositionTables::renumber(const std::string& table) {
  long sort = 0;
  for (auto at = positions(table); !at->Eof(); at->MoveNext()) {
    at->Edit();
    (*at)["Sort"] = com::Variant(++sort);
    at->Update();
  }
}

void PositionTables::swap(const std::string& table, long sortA, long sortB) {
  dao::inTransaction(*db_, [&] {
    // Both rows are found before either is written, so a missing one leaves the other unchanged.
    auto a = rowAt(table, sortA), b = rowAt(table, sortB);
    if (a->Eof() || b->Eof()) return;
    const long idB = (*b)["ID"].Value().toLong();
    a->Edit();
    (*a)["Sort"] = com::Variant(sortB);
    a->Update();
    // After the first write both rows hold sortB, and a search by Sort could find the wrong one;
    // the ID read beforehand still names the second row. For swap(1, 2) the first row goes from 1
    // to 2, then the row idB from 2 to 1.
    auto moved =
        openWith(*db_, "PARAMETERS iparm Long; SELECT * FROM tblPositionTabls WHERE ID = [iparm]", {com::Variant(idB)});
    moved->Edit();
    (*moved)["Sort"] = com::Variant(sortA);
    moved->Update();
  });
}

// Stores the numbers as given, without converting them to the header's units. A Sort that no row
// has is passed over without an error.
void PositionTables::setCoordinates(const std::string& table, long sort, double x, double y, double z, double r) {
  auto at = rowAt(table, sort);
  if (at->Eof()) return;
  at->Edit();
  (*at)["x"] = com::Variant(x);
  (*at)["y"] = com::Variant(y);
  (*at)["Z"] = com::Variant(z);
  (*at)["r"] = com::Variant(r);
  at->Update();
}

// Writes r and its label in one Update, because under "TILT" the label shows the angle that
// belongs to these steps and the two must not drift apart.
void PositionTables::setR(const std::string& table, long sort, double r, const std::string& position) {
  auto at = rowAt(table, sort);
  if (at->Eof()) return;
  at->Edit();
  (*at)["r"] = com::Variant(r);
  (*at)["position"] = com::Variant(position);
  at->Update();
}

// The tab is refused before the row is looked up, so the error comes even when no row has this
// Sort.
void PositionTables::setRecipe(const std::string& table, long sort, const std::string& recipe) {
  refuseTab(recipe, "A recipe name");
  auto at = rowAt(table, sort);
  if (at->Eof()) return;
  at->Edit();
  (*at)["Recipe"] = com::Variant(recipe);
  at->Update();
}

// Reads Xms alone, which stands for all three axes as long as they are written through setXyzUnit.
// A missing header and a Null unit both give empty text.
std::string PositionTables::xyzUnit(const std::string& table) const {
  auto head = header(table);
  return head->Eof() ? "" : textOf((*head)["Xms"].Value());
}

std::string PositionTables::rUnit(const std::string& table) const {
  auto head = header(table);
  return head->Eof() ? "" : textOf((*head)["RMS"].Value());
}

// Changes the header only; the stored coordinates keep their numbers, so the caller has to convert
// them to the new unit itself.
void PositionTables::setXyzUnit(const std::string& table, const std::string& unit) {
  auto head = header(table);
  if (head->Eof()) return;
  head->Edit();
  for (const char* field : {"Xms", "Yms", "Zms"}) (*head)[field] = com::Variant(unit);
  head->Update();
}

void PositionTables::setRUnit(const std::string& table, const std::string& unit) {
  auto head = header(table);
  if (head->Eof()) return;
  head->Edit();
  (*head)["RMS"] = com::Variant(unit);
  head->Update();
}

std::string PositionTables::recipeList() const {
  std::string list;
  for (auto recipes = db_->OpenRecordset("qryRecipeList"); !recipes->Eof(); recipes->MoveNext()) {
    const std::string project = textOf((*recipes)["project name"].Value());
    const std::string experiment = textOf((*recipes)["experiment name"].Value());
    // Searching the joined text covers both names at once. A pair with a tab is left out, since it
    // would break the list's separator.
    if ((project + experiment).find('\t') == std::string::npos) list += project + ":" + experiment + "\t";
  }
  return list;
}

// If several headers match a name, the order by ID makes the oldest the one that the unit methods
// read and write.
std::shared_ptr<dao::Recordset> PositionTables::header(const std::string& table) const {
  return openWith(*db_,
                  "PARAMETERS nparm Text(255); SELECT * FROM tblTemplate WHERE TemplateType = 'PT M' AND "
                  "templateName = [nparm] ORDER BY ID",
                  {com::Variant(table)});
}

std::shared_ptr<dao::Recordset> PositionTables::positions(const std::string& table) const {
  return openWith(*db_,
                  "PARAMETERS tparm Text(255); SELECT * FROM tblPositionTabls WHERE TableName = [tparm] "
                  "ORDER BY Sort, ID",
                  {com::Variant(table)});
}

// With duplicate Sort values the row of lowest ID comes first, and it is the one the callers edit.
std::shared_ptr<dao::Recordset> PositionTables::rowAt(const std::string& table, long sort) const {
  return openWith(*db_,
                  "PARAMETERS tparm Text(255), sparm Long; SELECT * FROM tblPositionTabls WHERE TableName = [tparm] "
                  "AND Sort = [sparm] ORDER BY ID",
                  {com::Variant(table), com::Variant(sort)});
}

}  // namespace vornstage
