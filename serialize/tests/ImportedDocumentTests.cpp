// Documents imported from old-format files, saved as a raw unit and a first reduced copy.
#include "DocumentTestSupport.h"
#include "ImportedDocuments.h"

namespace serialize::test {
namespace {

// Adds the import call and documents shaped as an importer leaves them: a name, the path of the
// source file and one spectrum.
class ImportedDocumentTest : public DocumentTest {
 protected:
  long import(IDispatch* doc, std::string& msg) {
    // The message starts with a text no import produces, so an expected empty message proves that
    // the call cleared it and did not merely leave it alone.
    Variant text("untouched");
    long result =
        callMethod(serializer.get(), "SaveZuziviImport", {database(), Variant(doc), Variant::byRef(&text)}).toLong();
    msg = text.toString();
    return result;
  }
  // The import takes the experiment from the document's name and the project from the folder in
  // its path.
  com::ComPtr<IDispatch> imported(const char* name, const char* file) {
    auto doc = document({spectrum().get()});
    putProperty(doc.get(), "DocName", Variant(name));
    putProperty(doc.get(), "DocPath", Variant(file));
    return doc;
  }
};

TEST_F(ImportedDocumentTest, AnEmptyDocumentOrNoneIsNotSaved) {
  auto empty = document({});
  // A null document and one without spectra must be answered alike: id 0 and a message, with no
  // error raised.
  for (IDispatch* doc : {empty.get(), static_cast<IDispatch*>(nullptr)}) {
    std::string msg;
    EXPECT_EQ(import(doc, msg), 0);
    EXPECT_EQ(msg, "Empty data set not saved");
  }
  EXPECT_EQ(rows("SELECT Count(*) FROM RawtblDoc"), 0);
}

// Taken experiment names get the next free suffix on the name as imported.
TEST_F(ImportedDocumentTest, AnImportIsSavedUnderAFreeExperimentWithAReducedCopy) {
  std::string msg;
  const char* file = "C:\\data\\Steel\\run1.dat";
  // All three imports carry the name "run1". The first finds it free and gives no message, the
  // second becomes "run1_1" and the third "run1_2", not "run1_1_1".
  for (const char* expected : {"run1", "run1_1", "run1_2"}) {
    // A new document is needed each round because the import renames the one it is given to "DR1".
    auto doc = imported("run1", file);
    long docId = import(doc.get(), msg);
    EXPECT_GT(docId, 0);
    EXPECT_EQ(msg, std::string(expected) == "run1" ? "" : std::string("experiment modified to '") + expected + "'");
    EXPECT_EQ(getProperty(doc.get(), "DocName").toString(), "DR1");
    EXPECT_EQ(getProperty(doc.get(), "DocID").toLong(), docId);
    // The saved document carries its raw unit as a property, and that unit must show the changed
    // experiment name too.
    EXPECT_EQ(getProperty(propertyOf(doc.get(), "RawDataUnit").pdispVal, "Experiment").toString(), expected);
    // The returned id is that of the reduced copy. The join follows its ParentID to the raw unit,
    // which proves that both were stored and linked.
    auto rs = db->OpenRecordset(
        "SELECT RawtblDoc.Project, RawtblDoc.Experiment, tblDoc.DocName FROM tblDoc INNER "
        "JOIN RawtblDoc ON tblDoc.ParentID = RawtblDoc.DocID WHERE tblDoc.DocID = " +
        std::to_string(docId));
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Fields(0L)->Value().toString(), "Steel");
    EXPECT_EQ(rs->Fields(1L)->Value().toString(), expected);
    EXPECT_EQ(rs->Fields(2L)->Value().toString(), "DR1");
  }
  import(imported("bare", "bare.dat").get(), msg);
  // A path without a folder gives no project name, so the fallback "Imports" is used.
  EXPECT_EQ(rows("SELECT Count(*) FROM RawtblDoc WHERE Project = 'Imports' AND Experiment = 'bare'"), 1);
}

// The upgrade before an import runs once per serializer and file, and again when the file
// needs it. An annotation of no spectrum, which only that upgrade deletes, shows where it ran.
TEST_F(ImportedDocumentTest, ASerializerBringsAnImportTargetUpToDateOnceAndWhenItNeedsIt) {
  std::string msg;
  const char* file = "C:\\data\\Steel\\run1.dat";
  // The first import may run the upgrade, so the marker row is added only after it.
  ASSERT_GT(import(imported("run1", file).get(), msg), 0);
  db->Execute("INSERT INTO Annotations (Parent, Annotationtype) VALUES (999999, 0);");
  ASSERT_GT(import(imported("run2", file).get(), msg), 0);
  // The marker is still there, so the second import ran no upgrade.
  EXPECT_EQ(rows("SELECT Count(*) FROM Annotations"), 1) << "its own imports left the file current";
  // Another program leaves a name with a trailing blank.
  db->Execute("UPDATE RawDataSets SET [Project Name] = 'Steel ';");
  ASSERT_GT(import(imported("run3", file).get(), msg), 0);
  EXPECT_EQ(rows("SELECT Count(*) FROM Annotations"), 0);
  // Both counts are equal only if the blank was trimmed from every row and the new import used the
  // trimmed name as well.
  EXPECT_EQ(rows("SELECT Count(*) FROM RawDataSets WHERE [Project Name] = 'Steel'"),
            rows("SELECT Count(*) FROM RawDataSets"));
}

TEST(ProjectFromPathTest, TheLastFolderWithoutExtensionOrTheFallback) {
  // The folder loses its extension, so "Steel.old" gives "Steel". Nothing is left of ".hidden"
  // before its dot, which gives the fallback just as a missing folder does.
  const std::pair<const char*, const char*> cases[] = {{"C:\\data\\Steel\\run1.dat", "Steel"},
                                                       {"C:\\data\\Steel.old\\run1.dat", "Steel"},
                                                       {"/data/Steel/run1.dat", "Steel"},
                                                       {"run1.dat", "Imports"},
                                                       {"", "Imports"},
                                                       {"C:\\.hidden\\run1.dat", "Imports"}};
  for (const auto& [path, project] : cases) EXPECT_EQ(ProjectFromPath(path, "Imports"), project) << path;
}

// One case: members and properties set on a new spectrum, then the members expected after
// normalising. The lists do not own their elements, which live as long as the array initialised
// with them, so a case must not be copied out of it.
struct Normalised {
  const char* caseName;
  std::initializer_list<std::pair<const char*, Variant>> members;
  std::initializer_list<std::pair<const char*, Variant>> properties;
  std::initializer_list<std::pair<const char*, Variant>> expected;
};

TEST_F(ImportedDocumentTest, ImportedSpectraAreNormalisedFromTheirProperties) {
  // Unscanned data gets its scan count from the total time in seconds and the dwell in
  // milliseconds: 60 * 1000 / 200 = 300, and 1 when the dwell is 0. In the overflow case NScans
  // stays 7 and the later region step is skipped too, so Region stays empty although a name is
  // set.
  const Normalised cases[] = {
      {"resolution 0 keeps the default width", {{"Resolution", Variant(0)}}, {}, {{"DetWidth", Variant(1.3)}}},
      {"width by resolution", {{"Resolution", Variant(2)}}, {}, {{"DetWidth", Variant(6.5)}}},
      {"width given", {{"Resolution", Variant(2)}}, {{"detw_ev", Variant("2.5")}}, {{"DetWidth", Variant(2.5)}}},
      {"technique as method", {}, {{"tech", Variant("  XPS  ")}}, {{"Method", Variant("XPS")}}},
      {"no technique", {}, {}, {{"Method", Variant("Unknown")}}},
      {"depth profiles keep their method",
       {{"Method", Variant("Depth Profile")}},
       {{"tech", Variant("XPS")}},
       {{"Method", Variant("Depth Profile")}}},
      {"unscanned",
       {{"DwellMs", Variant(200)}},
       {{"tech", Variant("unscanned snapshot")}, {"time_total", Variant("60")}},
       {{"Method", Variant("Unscanned")}, {"NScans", Variant(300)}}},
      {"unscanned without dwell",
       {{"DwellMs", Variant(0)}},
       {{"tech", Variant("unscanned")}},
       {{"Method", Variant("Unscanned")}, {"NScans", Variant(1)}}},
      {"a time that overflows stops there",
       {{"DwellMs", Variant(200)}, {"NScans", Variant(7)}, {"Name", Variant("n")}},
       {{"tech", Variant("unscanned")}, {"time_total", Variant("3000000")}},
       {{"NScans", Variant(7)}, {"Region", Variant("")}}},
      {"capitalised is no unscanned", {}, {{"tech", Variant("Unscanned")}}, {{"Method", Variant("Unscanned")}}},
      {"empty region takes the name", {{"Name", Variant("C 1s")}}, {}, {{"Region", Variant("C 1s")}}},
      {"region kept", {{"Name", Variant("C 1s")}, {"Region", Variant("R")}}, {}, {{"Region", Variant("R")}}}};
  for (const Normalised& c : cases) {
    auto s = spectrum();
    for (const auto& [name, value] : c.members) putProperty(s.get(), name, value);
    for (const auto& [name, value] : c.properties) addProperty(s.get(), name, value);
    // Called directly on the interface, without a save, so the expected values come from the
    // normalising alone.
    NormaliseImportedDataset(*s.query<ISpectrumDataset>());
    for (const auto& [name, value] : c.expected) EXPECT_EQ(getProperty(s.get(), name), value) << c.caseName;
  }
}

}  // namespace
}  // namespace serialize::test
