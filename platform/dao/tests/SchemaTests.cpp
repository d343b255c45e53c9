/*
 * Checks the schema half of the DAO layer: relations and their enforcement, rules on fields,
 * renaming and deleting of fields and tables, and stored properties. Before each test SetUp puts
 * the database from itemDatabase() into db. The tests build definitions through the object model,
 * where a new object takes effect once it is appended to its collection, so a table gets its
 * fields and indexes before it is appended itself. Results are read back with counting queries or
 * as the error number that jetError returns.
 */
#include "DaoTestSupport.h"

namespace dao::test {
namespace {

class SchemaTest : public DaoTest {
 protected:
  void SetUp() override { db = itemDatabase(); }

  // tblDoc (DocID counter) and DataSets (ID counter, DocID Long), joined as the project database joins them.
  void documentTables() {
    auto doc = db->CreateTableDef("tblDoc");
    counterField(doc, "DocID");
    field(doc, "DocName", dbText, 50);
    // DAO relates tables through a unique index on the parent's field, so the key on DocID has to
    // be there before relate() can succeed.
    auto pk = doc->CreateIndex("PrimaryKey");
    pk->Primary(true);
    pk->Fields().Append(pk->CreateField("DocID"));
    doc->Indexes().Append(pk);
    db->TableDefs().Append(doc);
    auto sets = db->CreateTableDef("DataSets");
    counterField(sets, "ID");
    field(sets, "DocID", dbLong);
    db->TableDefs().Append(sets);
    db->Execute("INSERT INTO tblDoc (DocName) VALUES ('DR1')");
    db->Execute("INSERT INTO tblDoc (DocName) VALUES ('DR2')");
    // The literal parents rely on the counter having numbered DR1 as 1 and DR2 as 2. Document 1
    // gets two rows and document 2 one, so a cascade shows in the counts.
    db->Execute("INSERT INTO DataSets (DocID) VALUES (1)");
    db->Execute("INSERT INTO DataSets (DocID) VALUES (1)");
    db->Execute("INSERT INTO DataSets (DocID) VALUES (2)");
  }

  // As the schema maintenance makes it: left join, cascading update and delete, enforced.
  void relate(long attributes) {
    auto r = db->CreateRelation("TblDocDatasets", "TblDoc", "Datasets", attributes);
    auto f = r->CreateField("DocId");
    // The relation field's own name belongs to the parent table, ForeignName to the child. Both
    // are spelled unlike the stored DocID, which works because names match without regard to case.
    f->ForeignName("DocId");
    r->Fields().Append(f);
    db->Relations().Append(r);
  }

  long count(const std::string& sql) { return db->OpenRecordset(sql)->Fields(0L)->Value().toLong(); }

  std::shared_ptr<Database> db;
};

TEST_F(SchemaTest, CascadingDeleteAndUpdateThroughARelation) {
  documentTables();
  relate(dbRelationLeft | dbRelationUpdateCascade | dbRelationDeleteCascade);
  // 16777216 for the left join, 256 for the update cascade and 4096 for the delete cascade add up
  // to 16781568.
  EXPECT_EQ(db->Relations("TblDocDatasets")->Attributes(), 16781568);
  db->Execute("DELETE FROM tblDoc WHERE DocID = 1");
  EXPECT_EQ(count("SELECT Count(*) FROM DataSets"), 1);
  db->Execute("UPDATE tblDoc SET DocID = 7 WHERE DocID = 2");
  EXPECT_EQ(count("SELECT Count(*) FROM DataSets WHERE DocID = 7"), 1);
  // One document is left, now numbered 7, so the recordset opens on it.
  auto rs = db->OpenRecordset("tblDoc");
  rs->Delete();
  EXPECT_EQ(count("SELECT Count(*) FROM DataSets"), 0) << "a recordset delete cascades too";
}

TEST_F(SchemaTest, EnforcedRelationRefusesOrphansAndParentsWithChildren) {
  documentTables();
  // No attribute means enforced without cascades, so deleting a parent is refused where the test
  // above removed the children.
  relate(0);
  EXPECT_EQ(jetError([&] { db->Execute("INSERT INTO DataSets (DocID) VALUES (9)"); }), jetRelatedRecordRequired);
  EXPECT_EQ(jetError([&] { db->Execute("DELETE FROM tblDoc WHERE DocID = 1"); }), jetRelatedRecordsExist);
  // A Null parent counts as no reference and passes; this row also has to survive the cleanup
  // below.
  db->Execute("INSERT INTO DataSets (DocID) VALUES (Null)");
  db->Relations().Delete("TblDocDatasets");
  db->Execute("INSERT INTO DataSets (DocID) VALUES (9)");
  EXPECT_EQ(jetError([&] { relate(0); }), jetRelatedRecordRequired) << "existing orphans refuse the relation";
  // The right join keeps DataSets rows without a document. Null in tblDoc.DocID picks the orphan
  // 9, and the second condition spares the row whose own DocID is Null.
  db->Execute(
      "DELETE DataSets.* FROM tblDoc RIGHT JOIN DataSets ON DataSets.DocID = tblDoc.DocID "
      "WHERE tblDoc.DocID Is Null AND DataSets.DocID Is Not Null");
  relate(dbRelationDeleteCascade);
  EXPECT_EQ(jetError([&] { relate(0); }), jetNameExists);
}

TEST_F(SchemaTest, RequiredAndZeroLengthRules) {
  auto name = db->TableDefs("tblItem")->Fields("Name");
  name->Required(true);
  name->AllowZeroLength(false);
  EXPECT_EQ(jetError([&] { db->Execute("INSERT INTO tblItem (Amount) VALUES (1)"); }), jetRequiredIsNull);
  EXPECT_EQ(jetError([&] { db->Execute("INSERT INTO tblItem (Name) VALUES ('')"); }), jetZeroLengthNotAllowed);
  auto rs = db->OpenRecordset("tblItem");
  rs->Edit();
  rs->Fields("Name")->Value(com::Variant::null());
  EXPECT_EQ(jetError([&] { rs->Update(); }), jetRequiredIsNull);
  rs->CancelUpdate();
  db->TableDefs().Refresh();
  EXPECT_TRUE(db->TableDefs("tblItem")->Fields("Name")->Required()) << "the rule is stored with the table";
}

TEST_F(SchemaTest, FieldsAreAddedRenamedAndDeleted) {
  auto t = db->TableDefs("tblItem");
  auto f = t->CreateField("EvStep/dbe", dbDouble);
  t->Fields().Append(f);
  db->Execute("UPDATE tblItem SET [EvStep/dbe] = 0.5");
  f->Name("Step Width");
  EXPECT_EQ(count("SELECT Count(*) FROM tblItem WHERE [Step Width] = 0.5"), 3);
  EXPECT_EQ(jetError([&] { f->Size(20); }), jetInvalidOperation) << "a stored field keeps its size";
  EXPECT_EQ(jetError([&] { t->Fields().Delete("Name"); }), jetFieldInIndex);
  t->Fields().Delete("Step Width");
  EXPECT_EQ(jetError([&] { t->Fields("Step Width"); }), jetItemNotFound);
  EXPECT_EQ(jetError([&] { t->Fields().Append(t->CreateField("amount", dbLong)); }), jetNameExists);
  db->TableDefs().Refresh();
  EXPECT_EQ(db->TableDefs("TBLITEM")->Fields().Count(), 5);
}

// Collections look names up through an index that an item renamed since must not mislead.
TEST_F(SchemaTest, ARenamedFieldIsFoundByItsNewNameOnlyAndItsOldNameIsFree) {
  auto t = db->TableDefs("tblItem");
  auto f = t->Fields("Amount");
  f->Name("Price");
  // The comparison is between pointers: the collection must return the same object, not a new one
  // for the same column.
  EXPECT_EQ(t->Fields("PRICE"), f);
  EXPECT_EQ(jetError([&] { t->Fields("Amount"); }), jetItemNotFound);
  auto again = t->CreateField("amount", dbLong);
  t->Fields().Append(again);
  EXPECT_EQ(t->Fields("Amount"), again);
  EXPECT_EQ(t->Fields("price"), f);
  EXPECT_EQ(jetError([&] { t->Fields().Append(t->CreateField("Price", dbLong)); }), jetNameExists);
}

TEST_F(SchemaTest, TextFieldWidenedThroughATemporaryField) {
  auto t = db->CreateTableDef("tblTemplate");
  field(t, "Xms", dbText, 2);
  db->TableDefs().Append(t);
  db->Execute("INSERT INTO tblTemplate (Xms) VALUES ('mm')");
  auto old = t->Fields("Xms");
  EXPECT_EQ(old->Size(), 2);
  // The size of a stored field is fixed, so widening means moving the old field aside, adding a
  // wider one under its name, copying the rows and dropping the old one.
  old->Name("Xms_tmp");
  auto wide = t->CreateField("Xms", dbText, 4);
  t->Fields().Append(wide);
  db->Execute("UPDATE tblTemplate SET tblTemplate.Xms = tblTemplate.Xms_tmp;");
  t->Fields().Delete("Xms_tmp");
  wide->DefaultValue("MM");
  db->Execute("INSERT INTO tblTemplate (Xms) VALUES ('INCH')");
  auto rs = db->OpenRecordset("tblTemplate");
  EXPECT_EQ(rs->Fields("Xms")->Value().toString(), "mm");
  // AddNew fills the defaults into the new record, so MM shows before any Update.
  rs->AddNew();
  EXPECT_EQ(rs->Fields("Xms")->Value().toString(), "MM");
}

TEST_F(SchemaTest, DatabaseAndFieldPropertiesAreStored) {
  EXPECT_EQ(jetError([&] { db->Properties("CorvaneDataVersion"); }), jetPropertyNotFound);
  db->Properties().Append(db->CreateProperty("CorvaneDataVersion", dbText, com::Variant("2.0.2")));
  db->Properties("corvanedataversion")->Value(com::Variant("2.0.3"));
  auto field = db->TableDefs("tblItem")->Fields("Note");
  field->Properties().Append(
      field->CreateProperty("Description", dbText, com::Variant("charge shift for this spectrum")));
  std::string file = db->Name();
  db->Close();

  // Opening the file anew proves that the properties were written to it.
  auto again = engine.OpenDatabase(file);
  EXPECT_EQ(again->Properties("CorvaneDataVersion")->Value().toString(), "2.0.3");
  auto note = again->TableDefs("tblItem")->Fields("Note");
  EXPECT_EQ(note->Properties("Description")->Value().toString(), "charge shift for this spectrum");
  note->Properties("Description")->Value(com::Variant("For future use"));
  again->TableDefs().Refresh();
  EXPECT_EQ(again->TableDefs("tblItem")->Fields("Note")->Properties("Description")->Value().toString(),
            "For future use");
}

TEST_F(SchemaTest, FailedTableCreationLeavesNothingBehind) {
  auto t = db->CreateTableDef("tblBroken");
  field(t, "A", dbLong);
  auto idx = t->CreateIndex("ByMissing");
  // Nothing is resolved here; the missing field is noticed when the table is appended, and that
  // must then undo the whole creation.
  idx->Fields().Append(idx->CreateField("Missing"));
  t->Indexes().Append(idx);
  EXPECT_EQ(jetError([&] { db->TableDefs().Append(t); }), jetItemNotFound);
  EXPECT_EQ(jetError([&] { db->OpenRecordset("tblBroken"); }), jetInputTableNotFound);
  auto good = db->CreateTableDef("tblBroken");
  field(good, "A", dbLong);
  db->TableDefs().Append(good);
  EXPECT_EQ(good->RecordCount(), 0);
}

TEST_F(SchemaTest, TableNamesWithBlanksAndRename) {
  auto t = db->CreateTableDef("Saved Runs");
  field(t, "Project Name", dbText, 50);
  db->TableDefs().Append(t);
  db->Execute("INSERT INTO [Saved Runs] ([Project Name]) VALUES ('p')");
  t->Name("Old Runs");
  // The row moved with the renamed table; 'P' finds 'p' because text compares without regard to
  // case.
  EXPECT_EQ(count("SELECT Count(*) FROM [old runs] WHERE [project name] = 'P'"), 1);
  EXPECT_EQ(jetError([&] { db->OpenRecordset("Saved Runs"); }), jetInputTableNotFound);
  // A dot separates table and field in SQL, so a table name may not hold one.
  EXPECT_EQ(jetError([&] { db->TableDefs().Append(db->CreateTableDef("Bad.Name")); }), jetInvalidName);
  db->TableDefs().Delete("Old Runs");
  EXPECT_EQ(jetError([&] { db->TableDefs("Old Runs"); }), jetItemNotFound);
}

}  // namespace
}  // namespace dao::test
