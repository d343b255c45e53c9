/*
 * Builds a new database with two small tables for each test and offers a data control to run
 * against it. The control has no recordset until open is called, so a test can attach its controls
 * first. What a test sees through the control can be compared with stored, which reads the table
 * by a query of its own and so does not see pending edits.
 */
#pragma once
// A data control over a small recipe table in a database of a temporary machine root.
#include <QTest>

#include "uitesting/UiTest.h"
#include "dao/DBEngine.h"
#include "data/DataControl.h"
#include "testing/TempMachineRoot.h"

namespace ui::data::testing {

inline constexpr const char* kTooSmall = "The field is too small to accept the amount of data";
// Part of the message expected when a store would repeat a Name.
inline constexpr const char* kDuplicate = "would create duplicate values in the index";

class BindingTest : public ui::testing::UiTest {
 protected:
  // tblRecipe: ID counter, Name Text(10) unique, Scanned Yes/No, CBE Double, Res Long;
  // tblResolution: Res Long, Label Text(20). Rows in ID order.
  BindingTest() {
    db = engine.CreateDatabase((root.path() / "binding.mdb").string());
    auto recipes = db->CreateTableDef("tblRecipe");
    auto id = recipes->CreateField("ID", dao::dbLong);
    // The engine numbers the records, so the three inserts below get IDs 1, 2 and 3, which the
    // tests count on.
    id->Attributes(dao::dbAutoIncrField);
    recipes->Fields().Append(id);
    recipes->Fields().Append(recipes->CreateField("Name", dao::dbText, 10));
    recipes->Fields().Append(recipes->CreateField("Scanned", dao::dbBoolean));
    recipes->Fields().Append(recipes->CreateField("CBE", dao::dbDouble));
    recipes->Fields().Append(recipes->CreateField("Res", dao::dbLong));
    auto byName = recipes->CreateIndex("ByName");
    // Gives the tests an easy way to make a store fail: enter a Name another record already has.
    byName->Unique(true);
    byName->Fields().Append(byName->CreateField("Name"));
    recipes->Indexes().Append(byName);
    db->TableDefs().Append(recipes);
    db->Execute("INSERT INTO tblRecipe (Name, Scanned, CBE, Res) VALUES ('Survey', True, 500, 1)");
    db->Execute("INSERT INTO tblRecipe (Name, Scanned, CBE, Res) VALUES ('HiRes', False, 285, 2)");
    db->Execute("INSERT INTO tblRecipe (Name, Scanned, CBE, Res) VALUES ('Depth', True, 100, 3)");

    auto resolutions = db->CreateTableDef("tblResolution");
    resolutions->Fields().Append(resolutions->CreateField("Res", dao::dbLong));
    resolutions->Fields().Append(resolutions->CreateField("Label", dao::dbText, 20));
    db->TableDefs().Append(resolutions);
    // The Res values match those in tblRecipe, so a list can show a Label for a recipe's Res.
    db->Execute("INSERT INTO tblResolution (Res, Label) VALUES (1, 'Fine')");
    db->Execute("INSERT INTO tblResolution (Res, Label) VALUES (2, 'Medium')");
    db->Execute("INSERT INTO tblResolution (Res, Label) VALUES (3, 'Coarse')");

    // Set before open, so opening the recordset already counts as one.
    data.notices.reposition = [this] { ++repositions; };
  }

  // Ordering by ID puts the record with ID n at position n - 1.
  void open() { data.Recordset(db->OpenRecordset("SELECT * FROM tblRecipe ORDER BY ID", dao::dbOpenDynaset)); }

  com::Variant stored(const std::string& field, long id) {
    auto query = db->CreateQueryDef("", "PARAMETERS pid Long; SELECT [" + field + "] FROM tblRecipe WHERE ID = pid");
    query->Parameters("pid")->Value(id);
    return query->OpenRecordset()->Fields(0L)->Value();
  }

  std::string storedName(long id) { return stored("Name", id).toString(); }

  long position() { return data.Recordset()->AbsolutePosition(); }

  ::testing::TempMachineRoot root;
  dao::DBEngine engine;
  std::shared_ptr<dao::Database> db;
  // Declared after root and db so that it is destroyed before them and lets go of its recordset
  // first.
  DataControl data;
  int repositions = 0;
};

}  // namespace ui::data::testing
