// The project browser on databases the serializer wrote, driven as its hosts drive it:
// made by ProgID, members called by name, nodes clicked, events taken by a sink.
#include <QApplication>
#include <iterator>

#include "BrowserTestSupport.h"
#include "dao/JetDdl.h"
#include "dao/JetError.h"
#include "schema/MdbUtils.h"
#include "serializetesting/LegacyDatabase.h"

namespace serialize::test {
namespace {

// Drives the browser control from outside and checks what a host would notice. A test has the
// serializer write a database, sets CurrentDatabase, and then compares the tree as indented text,
// the events recorded by the sink, and MdbSelection. The sink is connected before the test body
// runs, so a click leaves its event, node and object there to be compared with the selection.
// Failures are read as error numbers from thrown com::ComErrors, and message boxes and file
// dialogs are scripted beforehand. File bytes and the process's open descriptors show whether a
// database was changed or left open.
std::string contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The process's open descriptors on the file.
int descriptorsOn(const std::string& file) {
  int count = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code gone;
    // A descriptor can close between the listing and this read. The overload with an error code
    // then gives an empty path, which does not match the file, instead of throwing.
    count += std::filesystem::read_symlink(fd.path(), gone) == std::filesystem::path(file);
  }
  return count;
}

// Falls back to the HRESULT when the error has no Visual Basic number, so that 0 keeps meaning
// that the call returned.
long errorOf(const std::function<void()>& call, std::string* text = nullptr) {
  try {
    call();
  } catch (const com::ComError& e) {
    if (text) *text = e.description();
    return e.vbNumber() ? e.vbNumber() : e.hr();
  }
  return 0;
}

class PrjBrowseTest : public BrowserTest {
 protected:
  PrjBrowseTest() {
    // The browser exists by now, since member initializers run before the constructor body.
    window().resize(400, 600);
    window().show();
  }

  // Two projects of two experiments each; the first experiment of each has a reduced document.
  void writeTwoProjects() {
    auto db = newProject("projects.mdb");
    alphaRaw = saveRaw(db, "Alpha", "E1", {"C 1s", "O 1s"});
    saveRaw(db, "Alpha", "E2", {"N 1s"});
    betaRaw = saveRaw(db, "Beta", "E1", {"Si 2p"});
    saveRaw(db, "Beta", "E2", {});
    alphaFit = saveReduced(db, alphaRaw, "Fit", {"C 1s"});
    saveReduced(db, betaRaw, "Sum", {"Si 2p"});
    // Closed so that this handle does not count when a test expects descriptorsOn to give 0.
    db->Close();
  }

  void open(const std::string& file) { putProperty(browser.get(), "CurrentDatabase", Variant(path(file))); }
  PrjBrowseObject& object() const { return *com::implementationOf<PrjBrowseObject>(browser.get()); }
  BrowserWindow& window() const { return object().window(); }
  QTreeWidget& tree() const { return window().tree(); }
  std::string shown() const { return treeText(tree()); }
  // ASSERT_NE returns from this helper alone: a missing node fails the test, but the caller runs
  // on.
  void clickOn(const std::string& text) {
    QTreeWidgetItem* item = find(tree(), text);
    ASSERT_NE(item, nullptr) << text;
    click(tree(), item);
  }
  // The caller gets a plain pointer without a reference of its own. To use the object after a
  // refill, take a ComPtr first, as the Refresh test does.
  IDispatch* selection() { return getProperty(browser.get(), "MdbSelection").pdispVal; }
  std::string selectedText() const { return tree().currentItem() ? tree().currentItem()->text(0).toStdString() : ""; }

  com::ComPtr<IDispatch> browser = com::createObject<IDispatch>("Serdalon.PrjBrowse");
  com::ComPtr<BrowserSink> sink = com::make<BrowserSink>();
  // Declared after browser and sink because it is built from both; destruction runs in reverse, so
  // the connection ends while they still exist.
  Advised advised{browser.get(), DIID___PrjBrowse, sink.get()};
  long alphaRaw = 0, betaRaw = 0, alphaFit = 0;
};

// What writeTwoProjects looks like in the tree. A reduced document stands beside the Raw Data node
// of the experiment it was made from, and Beta's E2, saved without spectra, has a Raw Data node
// with nothing below it.
const char* const twoProjects =
    "Project:Alpha\n"
    "  Experiment: E1\n"
    "    Raw Data\n"
    "      C 1s(280.5-281.8 eV, 5 pts)\n"
    "      O 1s(280.5-281.8 eV, 5 pts)\n"
    "    Fit\n"
    "      C 1s(280.5-281.8 eV, 5 pts)\n"
    "  Experiment: E2\n"
    "    Raw Data\n"
    "      N 1s(280.5-281.8 eV, 5 pts)\n"
    "Project:Beta\n"
    "  Experiment: E1\n"
    "    Raw Data\n"
    "      Si 2p(280.5-281.8 eV, 5 pts)\n"
    "    Sum\n"
    "      Si 2p(280.5-281.8 eV, 5 pts)\n"
    "  Experiment: E2\n"
    "    Raw Data\n";

TEST_F(PrjBrowseTest, ShowsProjectsExperimentsUnitsAndSpectra) {
  writeTwoProjects();
  open("projects.mdb");
  EXPECT_EQ(shown(), twoProjects);
  EXPECT_EQ(getProperty(browser.get(), "CurrentDatabase").toString(), path("projects.mdb"));
  // Qt keeps override cursors on a stack, so null means that a wait pointer set during the fill
  // was also taken back.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The index lists the units by project as stored, so " Beta" comes first; the nodes group trimmed
// names without regard to case.
TEST_F(PrjBrowseTest, OnlyConsecutiveUnitsShareAProjectNodeAndEachUnitHasItsExperimentNode) {
  auto db = newProject("interleaved.mdb");
  saveRaw(db, "Alpha", "E1", {});
  saveRaw(db, "ALPHA ", "E1", {});
  saveRaw(db, "Beta", "E1", {});
  saveRaw(db, " beta", "E2", {});
  db->Close();
  open("interleaved.mdb");
  // In index order the projects are " beta", "Alpha", "ALPHA " and "Beta". The middle two compare
  // equal and share a node named after the first of them, yet keep two E1 nodes; the outer two
  // compare equal as well but are not neighbours, so they get a node each.
  EXPECT_EQ(shown(),
            "Project:beta\n"
            "  Experiment: E2\n    Raw Data\n"
            "Project:Alpha\n"
            "  Experiment: E1\n    Raw Data\n"
            "  Experiment: E1\n    Raw Data\n"
            "Project:Beta\n"
            "  Experiment: E1\n    Raw Data\n");
}

TEST_F(PrjBrowseTest, AClickRaisesTheEventOfItsKindWithItsObject) {
  writeTwoProjects();
  open("projects.mdb");
  tree().expandAll();
  EXPECT_EQ(selection(), nullptr) << "nothing selected";
  const std::string db = path("projects.mdb");
  struct Case {
    const char* node;
    const char* event;
    const char* selectionKind;  // the interface of MdbSelection, empty for none
  };
  // Events read text|kind|id|database. Labels have an empty id, so their prefix runs past it; for
  // units and spectra the prefix stops before the id, which is known only after saving.
  const Case cases[] = {{"Project:Alpha", "Project:Alpha|Label||", ""},
                        {"Experiment: E2", "Experiment: E2|Label||", ""},
                        {"Raw Data", "Raw Data|Raw|", "raw"},
                        {"Fit", "Fit|Dred|", "document"},
                        {"O 1s(280.5-281.8 eV, 5 pts)", "O 1s(280.5-281.8 eV, 5 pts)|Spectrum|", "spectrum"}};
  for (const Case& c : cases) {
    // Cleared before the click so that the count of one below belongs to this node.
    sink->events.clear();
    clickOn(c.node);
    ASSERT_EQ(sink->events.size(), 1u) << c.node;
    EXPECT_EQ(sink->events[0].substr(0, std::string(c.event).size()), c.event);
    EXPECT_EQ(sink->events[0].substr(sink->events[0].rfind('|') + 1), db);
    IDispatch* selected = selection();
    if (std::string(c.selectionKind).empty()) {
      EXPECT_EQ(selected, nullptr) << c.node;
      continue;
    }
    ASSERT_NE(selected, nullptr) << c.node;
    EXPECT_TRUE(com::isSameObject(selected, sink->lastObject.get())) << c.node;
    // Asking for the interface of the kind tells raw units, documents and spectra apart, which the
    // IDispatch pointer alone would not.
    const IID& kind = std::string(c.selectionKind) == "raw"        ? _MdbRawDataUnit::iid
                      : std::string(c.selectionKind) == "document" ? _MdbDatesetUnit::iid
                                                                   : _MdbSpectrumDataset::iid;
    com::ComPtr<IUnknown> asKind;
    EXPECT_EQ(selected->QueryInterface(kind, asKind.outVoid()), S_OK) << c.node;
    EXPECT_EQ(getProperty(selected, "Tag").pdispVal, static_cast<IDispatch*>(sink->lastNode.get()))
        << "the object's tag is its node";
    // Object and node refer to each other differently: the object's Tag is the node itself, the
    // node's Tag is a number above 0.
    EXPECT_EQ(getProperty(sink->lastNode.get(), "Tag").toLong() > 0, true);
  }
  // Still the one event of the last click: reading MdbSelection and the tags raised no more.
  EXPECT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(getProperty(getProperty(browser.get(), "MdbSelection").pdispVal, "id").toLong(),
            getProperty(sink->lastObject.get(), "id").toLong());
}

TEST_F(PrjBrowseTest, HidingSpectraRefillsOnlyOnAChange) {
  writeTwoProjects();
  open("projects.mdb");
  tree().expandAll();
  clickOn("Project:Beta");
  // A refill makes earlier nodes fail with error 91, so this one still answering after the next
  // assignment shows that no refill took place.
  com::ComPtr<INode> kept = sink->lastNode;
  putProperty(browser.get(), "ShowIndividualSpectra", Variant(true));
  EXPECT_EQ(getProperty(kept.get(), "Text").toString(), "Project:Beta") << "the same value does not refill";
  putProperty(browser.get(), "ShowIndividualSpectra", Variant(false));
  EXPECT_FALSE(getProperty(browser.get(), "ShowIndividualSpectra").toBool());
  EXPECT_EQ(shown(),
            "Project:Alpha\n  Experiment: E1\n    Raw Data\n    Fit\n  Experiment: E2\n    Raw Data\n"
            "Project:Beta\n  Experiment: E1\n    Raw Data\n    Sum\n  Experiment: E2\n    Raw Data\n");
  EXPECT_EQ(tree().currentItem(), nullptr) << "the selection is not restored";
}

TEST_F(PrjBrowseTest, RefreshReselectsTheObjectByItsId) {
  writeTwoProjects();
  open("projects.mdb");
  tree().expandAll();
  struct Case {
    const char* selected;
    const char* reselected;
  };
  // Project:Beta comes back as Raw Data because a label has no object of its own; the first unit
  // below it, betaRaw, is selected in its place.
  const Case cases[] = {
      {"Project:Beta", "Raw Data"}, {"Fit", "Fit"}, {"O 1s(280.5-281.8 eV, 5 pts)", "O 1s(280.5-281.8 eV, 5 pts)"}};
  for (const Case& c : cases) {
    clickOn(c.selected);
    // A label is remembered by the first unit below it.
    com::ComPtr<IDispatch> before(selection());
    const long id = before ? getProperty(before.get(), "id").toLong() : betaRaw;
    callMethod(browser.get(), "Refresh");
    EXPECT_EQ(selectedText(), c.reselected);
    ASSERT_NE(selection(), nullptr);
    EXPECT_EQ(getProperty(selection(), "id").toLong(), id) << c.selected;
    EXPECT_FALSE(before && com::isSameObject(selection(), before.get())) << "found in the new index";
    // The refill built new items, so the tree is expanded again for the next click.
    tree().expandAll();
  }
}

TEST_F(PrjBrowseTest, AnEmptyPathEmptiesTheTreeAndClosesTheDatabase) {
  writeTwoProjects();
  open("projects.mdb");
  putProperty(browser.get(), "CurrentDatabase", Variant(""));
  EXPECT_EQ(tree().topLevelItemCount(), 0);
  EXPECT_EQ(getProperty(browser.get(), "CurrentDatabase").toString(), "");
  EXPECT_EQ(descriptorsOn(path("projects.mdb")), 0);
  // Passed by reference, so the id needs a named Variant that lives through the call.
  Variant fit(alphaFit);
  EXPECT_EQ(errorOf([&] { callMethod(browser.get(), "SelectLoadDatasetUnit", {Variant::byRef(&fit)}); }), 91)
      << "the unit's node is gone";
  open("projects.mdb");
  EXPECT_EQ(shown(), twoProjects);
}

TEST_F(PrjBrowseTest, APathHoldingAZeroCharacterOpensNothing) {
  writeTwoProjects();
  open("projects.mdb");
  // Cut off at the zero character, this path would name the existing projects.mdb, so code that
  // treated it as a C string would open that file and report no error.
  const std::string named = path("projects.mdb") + std::string(1, '\0') + "x";
  EXPECT_EQ(errorOf([&] { putProperty(browser.get(), "CurrentDatabase", Variant(named)); }), dao::jetBadPath);
  EXPECT_EQ(shown(), "Error scanning file\n");
  EXPECT_EQ(getProperty(browser.get(), "CurrentDatabase").toString(), "");
  // The database opened before the failed assignment is closed too, not kept as the current one.
  EXPECT_EQ(descriptorsOn(path("projects.mdb")), 0);
}

TEST_F(PrjBrowseTest, WithoutAWorkgroupOpeningFailsUntilOneIsInstalled) {
  writeTwoProjects();
  std::filesystem::remove(fs::programFolder() / "Veltrane.mdw");
  // With the workgroup file gone the browser asks for one; the scripted answer chooses no file.
  script.expectOpenFile("", std::nullopt);
  std::string text;
  EXPECT_EQ(errorOf([&] { open("projects.mdb"); }, &text), 91) << "no workspace";
  // rfind from position 0 can match only at the start, so this checks how the text begins and
  // leaves the engine's wording after it open.
  EXPECT_EQ(text.rfind("Error scanning file '" + path("projects.mdb") + "': ", 0), 0u) << text;
  EXPECT_EQ(shown(), "Error scanning file\n");
  // The same control is used again, which shows that the failed attempt does not stay with it.
  installTestWorkgroup();
  open("projects.mdb");
  EXPECT_EQ(shown(), twoProjects);
  EXPECT_NE(callMethod(browser.get(), "GetVornWorkspace").pdispVal, nullptr);
}

TEST_F(PrjBrowseTest, SelectLoadDatasetUnitSelectsScrollsAndRaisesTheDocumentsEvent) {
  writeTwoProjects();
  open("projects.mdb");
  // Made too small for the whole tree, so that Fit has to be scrolled to.
  window().resize(200, 60);
  Variant id(alphaFit);
  EXPECT_TRUE(callMethod(browser.get(), "SelectLoadDatasetUnit", {Variant::byRef(&id)}).toBool());
  EXPECT_EQ(selectedText(), "Fit");
  // An item under a collapsed parent has an empty rectangle, so this also needs the nodes above
  // Fit to be expanded.
  EXPECT_TRUE(tree().viewport()->rect().intersects(tree().visualItemRect(tree().currentItem())));
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0], "Fit|Dred|" + std::to_string(alphaFit) + "|" + path("projects.mdb"));

  Variant unknown(9999L);
  EXPECT_EQ(errorOf([&] { callMethod(browser.get(), "SelectLoadDatasetUnit", {Variant::byRef(&unknown)}); }), 5)
      << "the index's missing key";
  EXPECT_EQ(sink->events.size(), 1u);
}

TEST_F(PrjBrowseTest, TheDatabaseOpenedIsClosedWhenAnotherOrNoneReplacesItOrTheControlGoes) {
  writeTwoProjects();
  std::filesystem::copy_file(path("projects.mdb"), path("second.mdb"));
  // A control of its own, so that the test can drop its reference at the end; the fixture's
  // browser has no database open and adds nothing to the counts.
  auto own = com::createObject<IDispatch>("Serdalon.PrjBrowse");
  putProperty(own.get(), "CurrentDatabase", Variant(path("projects.mdb")));
  EXPECT_GT(descriptorsOn(path("projects.mdb")), 0);
  putProperty(own.get(), "CurrentDatabase", Variant(path("second.mdb")));
  EXPECT_EQ(descriptorsOn(path("projects.mdb")), 0);
  EXPECT_GT(descriptorsOn(path("second.mdb")), 0);
  putProperty(own.get(), "CurrentDatabase", Variant(""));
  EXPECT_EQ(descriptorsOn(path("second.mdb")), 0);
  putProperty(own.get(), "CurrentDatabase", Variant(path("projects.mdb")));
  own.reset();
  EXPECT_EQ(descriptorsOn(path("projects.mdb")), 0);
}

TEST_F(PrjBrowseTest, ARefreshWithoutADatabaseLeavesTheTreeEmptyAndAsksNothing) {
  writeTwoProjects();
  open("projects.mdb");
  putProperty(browser.get(), "CurrentDatabase", Variant(""));
  callMethod(browser.get(), "Refresh");
  EXPECT_EQ(tree().topLevelItemCount(), 0);
  // An empty transcript means that neither a message box nor a file dialog came up.
  EXPECT_TRUE(script.transcript().empty());
  open("projects.mdb");
  EXPECT_EQ(shown(), twoProjects);
}

TEST_F(PrjBrowseTest, AnEmptyDatabaseShowsNoDataWithTheNormalPointer) {
  newProject("empty.mdb")->Close();
  open("empty.mdb");
  EXPECT_EQ(shown(), "<No data>\n");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  tree().expandAll();
  clickOn("<No data>");
  // The placeholder node acts as a label: its click raises an event with an empty id but still
  // names the database.
  EXPECT_EQ(sink->events, std::vector<std::string>{"<No data>|Label||" + path("empty.mdb")});
}

TEST_F(PrjBrowseTest, AFileThatCannotBeOpenedLeavesTheErrorNodeAndItsBytes) {
  writeTwoProjects();
  std::ofstream(path("text.mdb")) << "not a database at all";
  {
    std::string whole = contents(path("projects.mdb"));
    std::ofstream(path("truncated.mdb"), std::ios::binary) << whole.substr(0, whole.size() / 3);
  }
  for (const char* file : {"text.mdb", "missing.mdb", "truncated.mdb"}) {
    // Each round starts from a filled tree, so the error node has to replace real content and the
    // path has to be emptied again.
    open("projects.mdb");
    const bool existed = std::filesystem::exists(path(file));
    const std::string before = existed ? contents(path(file)) : "";
    // Opening the file directly with the engine supplies the number to compare with. Had that
    // succeeded, this would stay 0 and the checks below would fail.
    long engineNumber = 0;
    try {
      engine.OpenDatabase(path(file));
    } catch (const std::exception& e) { engineNumber = dao::jetErrorNumber(e); }
    std::string text;
    const long number = errorOf([&] { open(file); }, &text);
    EXPECT_NE(number, 0) << file;
    EXPECT_EQ(number, engineNumber) << file;
    EXPECT_EQ(text.rfind("Error scanning file '" + path(file) + "': ", 0), 0u) << text;
    EXPECT_GT(text.size(), ("Error scanning file '" + path(file) + "': ").size()) << "the engine's description";
    EXPECT_EQ(shown(), "Error scanning file\n") << file;
    EXPECT_EQ(getProperty(browser.get(), "CurrentDatabase").toString(), "") << file;
    // Catches an attempt that creates missing.mdb as well as one that removes a damaged file.
    EXPECT_EQ(std::filesystem::exists(path(file)), existed) << file;
    if (existed) { EXPECT_EQ(contents(path(file)), before) << file; }
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PrjBrowseTest, ANodeKeptAcrossARefillFailsWithError91) {
  writeTwoProjects();
  open("projects.mdb");
  tree().expandAll();
  clickOn("Fit");
  com::ComPtr<INode> kept = sink->lastNode;
  com::ComPtr<IDispatch> unit = sink->lastObject;
  EXPECT_EQ(getProperty(kept.get(), "Text").toString(), "Fit");
  // Refills from the same database, which replaces the nodes; the unit taken from the earlier
  // index is held by the test and keeps answering.
  callMethod(browser.get(), "FillList");
  EXPECT_EQ(errorOf([&] { getProperty(kept.get(), "Text"); }), 91);
  EXPECT_EQ(errorOf([&] { getProperty(kept.get(), "Tag"); }), 91);
  EXPECT_EQ(getProperty(unit.get(), "DocName").toString(), "Fit") << "the index object stays valid";
  putProperty(browser.get(), "CurrentDatabase", Variant(""));
  browser.reset();
  // The unit outlives the control. Going through its Tag to the node's text then has to end in
  // error 91 and not reach a tree item that is gone.
  EXPECT_EQ(errorOf([&] { getProperty(getProperty(unit.get(), "Tag").pdispVal, "Text"); }), 91);
}

TEST_F(PrjBrowseTest, BrowsingACurrentDatabaseWritesNothingToIt) {
  writeTwoProjects();
  const std::string file = path("projects.mdb");
  auto held = engine.OpenDatabase(file);  // keeps in the log whatever a browse would write
  const std::string before = contents(file);
  const auto modified = std::filesystem::last_write_time(file);
  open("projects.mdb");
  callMethod(browser.get(), "Refresh");
  putProperty(browser.get(), "ShowIndividualSpectra", Variant(false));
  // Without children under Fit, the assignment above did refill the tree, so the unchanged bytes
  // below cover that fill too.
  EXPECT_EQ(find(tree(), "Fit")->childCount(), 0);
  EXPECT_EQ(contents(file), before);
  EXPECT_EQ(std::filesystem::last_write_time(file), modified);
  std::error_code missing;
  const auto logged = std::filesystem::file_size(file + "-wal", missing);
  // A log that does not exist counts as nothing written; one that exists has to be empty.
  EXPECT_TRUE(missing || logged == 0) << logged << " bytes logged";
}

TEST_F(PrjBrowseTest, ALegacyDatabaseIsUpgradedWithoutLosingARow) {
  auto legacy = engine.CreateDatabase(path("legacy.mdb"));
  dao::runDdl(*legacy, legacyDatabaseDdl());
  legacy->Close();
  // Opening in the browser is what upgrades the file; the counts below are then read through a
  // separate connection.
  open("legacy.mdb");
  auto upgraded = engine.OpenDatabase(path("legacy.mdb"));
  std::string version;
  ASSERT_TRUE(ReadDataVersionText(*upgraded, version));
  EXPECT_EQ(version, "2.0.3");
  auto count = [&](const char* sql) { return upgraded->OpenRecordset(sql)->Fields(0L)->Value().toLong(); };
  EXPECT_EQ(count("SELECT Count(*) FROM RawtblDoc WHERE Experiment = 'E'"), 3) << "no unit merged";
  EXPECT_EQ(count("SELECT Count(*) FROM RawDataSets"), 8) << "nothing deleted";
  EXPECT_EQ(count("SELECT Count(*) FROM DataSets"), 6);
  EXPECT_EQ(count("SELECT Count(*) FROM Annotations"), 2);
  // Three units under one node: the stored names differ in case and a trailing blank, which the
  // grouping ignores and the upgrade leaves as separate rows.
  EXPECT_EQ(find(tree(), "Project:P")->childCount(), 3) << "P, 'P ' and p share a project node";
}

TEST_F(PrjBrowseTest, AFailedFillShowsItsBoxAndTheNormalPointer) {
  writeTwoProjects();
  open("projects.mdb");
  // Removed while the browser has it open, so a database that opened well fails at the next fill.
  std::filesystem::remove(path("projects.mdb"));
  script.expectMsgBox(
      "An error occured while trying to access project database: " + path("projects.mdb") + ".  The error was '",
      ui::vbOK);
  // Called without errorOf: this failure is reported by the box and an exception would fail the
  // test, whereas a failed assignment of CurrentDatabase raises an error.
  callMethod(browser.get(), "FillList");
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace serialize::test
