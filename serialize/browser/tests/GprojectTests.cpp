// The project pane as the analysis program drives it: made by ProgID, members called by name
// and by DISPID with arguments by reference, buttons pressed, LoadRequested taken by a sink
// and its object loaded by the serializer.
#include <QLabel>
#include <algorithm>

#include "ui/TextFit.h"
#include "BrowserTestSupport.h"
#include "GprojectObject.h"

namespace serialize::test {
namespace {

// Records LoadRequested as "<kind>|<id>|<dbname>|<replace>"; fails on the events never raised.
class PaneSink : public com::Object<com::Dual<__Gproject>> {
 public:
  // The kind is found by asking for the interfaces in turn. Only the raw unit and the document are
  // tested for, so whatever supports neither is recorded as a spectrum. The object is kept so that
  // a test can load it afterwards.
  HRESULT LoadRequested(IDispatch** req, BSTR* dbname, VARIANT_BOOL* replace) override {
    com::ComPtr<IUnknown> asKind;
    const char* kind = SUCCEEDED((*req)->QueryInterface(_MdbRawDataUnit::iid, asKind.outVoid()))   ? "raw"
                       : SUCCEEDED((*req)->QueryInterface(_MdbDatesetUnit::iid, asKind.outVoid())) ? "document"
                                                                                                   : "spectrum";
    requested = *req;
    events.push_back(std::string(kind) + "|" + getProperty(*req, "id").toString() + "|" +
                     std::string(com::view(*dbname)) + "|" + (*replace ? "replace" : "add"));
    return S_OK;
  }
  HRESULT SpectrumSelected(BSTR*, BSTR*, BSTR*, BSTR*, LONG*, BSTR*) override { return never(); }
  HRESULT SpectrumUnSelected(BSTR*, BSTR*, BSTR*, LONG*) override { return never(); }
  HRESULT UnSelectTempSpec() override { return never(); }

  std::vector<std::string> events;
  com::ComPtr<IDispatch> requested;

 private:
  // ADD_FAILURE does not stop the test, and S_OK lets the pane carry on as after a normal handler.
  HRESULT never() {
    ADD_FAILURE() << "an event the pane never raises";
    return S_OK;
  }
};

// A member called by its DISPID, as a host holding the type library's identities calls it.
Variant invokeById(IDispatch* target, DISPID id, WORD flags, std::vector<Variant> args = {}) {
  // Invoke expects the arguments last to first: for NZ, element 0 is ifnull and element 1 is
  // invar. args is a copy, so the caller's order is untouched.
  std::reverse(args.begin(), args.end());
  // A property put must name its value argument DISPID_PROPERTYPUT; the other calls pass no named
  // argument.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{args.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr, static_cast<UINT>(args.size()),
                    flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  Variant result;
  COM_CHECK(target->Invoke(id, GUID_NULL, 0, flags, &params, &result, nullptr, nullptr));
  return result;
}

// The base class is built first, so the server library is registered before pane is created.
// advised is declared after pane and sink and so is destroyed before them, ending the connection
// while both still exist.
class GprojectTest : public BrowserTest {
 protected:
  GprojectTest() {
    window().resize(400, 500);
    window().show();
  }

  // The reduced document is saved under rawId, so the raw unit comes first. The database is closed
  // before the pane opens the same file.
  void writeProject() {
    auto db = newProject("pane.mdb");
    rawId = saveRaw(db, "Alpha", "E1", {"C 1s", "O 1s"});
    docId = saveReduced(db, rawId, "Fit", {"C 1s"});
    db->Close();
  }
  void showDatabase() {
    Variant name(path("pane.mdb"));
    putProperty(pane.get(), "SetCurrentDatabase", Variant::byRef(&name));
    // The arrow keys move over visible rows only, so nodes in collapsed branches could not be
    // reached by them.
    tree().expandAll();
  }

  PaneWindow& window() const { return com::implementationOf<GprojectObject>(pane.get())->window(); }
  QTreeWidget& tree() const {
    return com::implementationOf<PrjBrowseObject>(window().PrjBrowse1->control())->window().tree();
  }
  void clickOn(const std::string& text) {
    QTreeWidgetItem* item = find(tree(), text);
    // A failed ASSERT here returns from clickOn alone; the calling test runs on.
    ASSERT_NE(item, nullptr) << text;
    click(tree(), item);
  }
  void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  bool loadEnabled() const {
    // Compares the two buttons on each call, so that the state of one can stand for both.
    EXPECT_EQ(window().ReplaceBtn->isEnabled(), window().PasteBtn->isEnabled());
    return window().ReplaceBtn->isEnabled();
  }

  com::ComPtr<IDispatch> pane = com::createObject<IDispatch>("Serdalon.Gproject");
  com::ComPtr<PaneSink> sink = com::make<PaneSink>();
  Advised advised{pane.get(), DIID___Gproject, sink.get()};
  long rawId = 0, docId = 0;
};

TEST_F(GprojectTest, LaysOutItsControlsAndFollowsItsSize) {
  PaneWindow& w = window();
  EXPECT_EQ(w.Label1->text(), "Current  Source File");
  EXPECT_TRUE(w.Label1->alignment() & Qt::AlignRight);
  EXPECT_TRUE(w.projecttxt->isReadOnly());
  EXPECT_EQ(w.RefreshBtn->text(), "&Refresh");
  EXPECT_EQ(w.ReplaceBtn->text(), "&Load Data");
  EXPECT_EQ(w.PasteBtn->text(), "&Add Data");
  EXPECT_TRUE(w.RefreshBtn->isEnabled());
  EXPECT_FALSE(loadEnabled()) << "disabled at creation";
  // The design's places, the path and what is right of the caption moved along where the
  // machine's font needs more room for it.
  EXPECT_EQ(ui::textShortfall(*w.Label1), 0);
  EXPECT_GE(w.width(), 400);
  // The height is 500 - 48 = 452. The width is read back from the window, which may be wider than
  // the 400 asked for.
  EXPECT_EQ(w.PrjBrowse1->geometry(), QRect(0, 48, w.width(), 452));
  EXPECT_GT(w.projecttxt->x(), w.Label1->geometry().right());
  EXPECT_EQ(w.projecttxt->geometry(), QRect(w.projecttxt->x(), 3, w.width() - w.projecttxt->x(), 19));
  EXPECT_EQ(&tree(), tree().parentWidget()->findChild<QTreeWidget*>()) << "the browser's own tree, hosted";
  const int pathWidth = w.projecttxt->width();
  // 30 - 48 = -18, so the browser keeps its height of 452 and takes only the new width. The path
  // box would also get a negative width and keeps its old one, which is why pathWidth is read
  // before this call.
  w.resize(60, 30);
  EXPECT_EQ(w.PrjBrowse1->geometry(), QRect(0, 48, 60, 452)) << "a height below 0 is left";
  EXPECT_EQ(w.projecttxt->width(), pathWidth) << "a width below 0 is left";
}

TEST_F(GprojectTest, MembersByNameAndByDispid) {
  struct Case {
    Variant invar, ifnull, expected;
  };
  // Only Null is replaced by the second argument. 0 and Empty come back as they are, so the type
  // is compared too: Empty must not turn into Null or 5.
  const Case cases[] = {{Variant::null(), Variant(5), Variant(5)},
                        {Variant(0), Variant(5), Variant(0)},
                        {Variant(), Variant(5), Variant()}};
  for (const Case& c : cases) {
    Variant invar = c.invar, ifnull = c.ifnull;
    Variant byName = callMethod(pane.get(), "NZ", {Variant::byRef(&invar), Variant::byRef(&ifnull)});
    Variant byId =
        invokeById(pane.get(), 0x6003000f, DISPATCH_METHOD, {Variant::byRef(&invar), Variant::byRef(&ifnull)});
    EXPECT_EQ(byName.vt, c.expected.vt);
    EXPECT_EQ(byId.vt, c.expected.vt);
    if (!c.expected.isEmpty()) { EXPECT_EQ(byName.toLong(), c.expected.toLong()); }
  }

  writeProject();
  showDatabase();
  EXPECT_EQ(window().projecttxt->text(), "") << "not filled from SetCurrentDatabase";
  Variant shown("C:\\shown.mdb");
  invokeById(pane.get(), 0x60030010, DISPATCH_METHOD, {Variant::byRef(&shown)});
  EXPECT_EQ(window().projecttxt->text(), "C:\\shown.mdb");
  IDispatch* browser = window().PrjBrowse1->control();
  EXPECT_EQ(getProperty(browser, "CurrentDatabase").toString(), path("pane.mdb")) << "DispPath leaves the browser";

  EXPECT_EQ(getProperty(pane.get(), "SetCurrentView").toString(), "");
  clickOn("Fit");
  // A number goes in and text comes out: 42 is read back as the string "42".
  invokeById(pane.get(), 0x68030001, DISPATCH_PROPERTYPUT, {Variant(42)});
  EXPECT_EQ(invokeById(pane.get(), 0x68030001, DISPATCH_PROPERTYGET).toString(), "42");
  EXPECT_EQ(getProperty(pane.get(), "SetCurrentView").vt, VT_BSTR);
  EXPECT_EQ(tree().currentItem()->text(0), "Fit") << "SetCurrentView refreshes and keeps the selection";

  press(window().RefreshBtn);
  EXPECT_EQ(tree().currentItem()->text(0), "Fit") << "the Refresh button refreshes and keeps the selection";

  Variant id(docId);
  // Clears the selection left by the steps above, so that Fit can become current again only
  // through the call.
  tree().setCurrentItem(nullptr);
  EXPECT_TRUE(invokeById(pane.get(), 0x60030002, DISPATCH_METHOD, {Variant::byRef(&id)}).toBool());
  EXPECT_EQ(tree().currentItem()->text(0), "Fit");
  EXPECT_TRUE(loadEnabled()) << "the browser's DredNodeClicked";
}

TEST_F(GprojectTest, LoadButtonsAskTheHostToLoadTheSelection) {
  writeProject();
  showDatabase();
  press(window().PasteBtn);
  press(window().ReplaceBtn);
  EXPECT_TRUE(sink->events.empty()) << "nothing selected";

  const std::string db = path("pane.mdb");
  // A second opening of the file the pane is showing, from which the serializer loads what was
  // requested.
  auto database = engine.OpenDatabase(db);
  struct Case {
    const char* node;
    const char* kind;
    long spectra;  // loaded through the serializer
  };
  // O 1s is saved only in the raw unit, whereas C 1s is also in Fit, so this text leads to one
  // spectrum. Its range ends at 280.5 + 5 × 0.25 = 281.75, shown as 281.8.
  const Case cases[] = {{"Raw Data", "raw", 2}, {"Fit", "document", 1}, {"O 1s(280.5-281.8 eV, 5 pts)", "spectrum", 1}};
  for (const Case& c : cases) {
    // Going back to a label disables the buttons, so the enabled state checked next comes from
    // this case's click and not from the previous one.
    clickOn("Project:Alpha");
    EXPECT_FALSE(loadEnabled()) << "a label";
    clickOn(c.node);
    EXPECT_TRUE(loadEnabled()) << c.node;
    sink->events.clear();
    press(window().PasteBtn);
    press(window().ReplaceBtn);
    const std::string id = getProperty(sink->requested.get(), "id").toString();
    if (std::string(c.kind) != "spectrum") {
      EXPECT_EQ(id, std::to_string(std::string(c.kind) == "raw" ? rawId : docId));
    }
    EXPECT_EQ(sink->events, (std::vector<std::string>{std::string(c.kind) + "|" + id + "|" + db + "|add",
                                                      std::string(c.kind) + "|" + id + "|" + db + "|replace"}));

    IDispatch* req = sink->requested.get();
    const std::string kind = c.kind;
    // An empty third argument loads the whole unit or document. For a spectrum, docId names the
    // raw unit and id picks the one spectrum in it, hence an expected count of 1 where the whole
    // unit gives 2.
    Variant loaded =
        kind == "raw"
            ? callMethod(serializer.get(), "LoadRawUnit", {databaseOf(database), getProperty(req, "id"), Variant()})
        : kind == "document"
            ? callMethod(serializer.get(), "LoadDataUnit", {databaseOf(database), getProperty(req, "id"), Variant()})
            : callMethod(serializer.get(), "LoadRawUnit",
                         {databaseOf(database), getProperty(req, "docId"), getProperty(req, "id")});
    EXPECT_EQ(getProperty(getProperty(loaded.pdispVal, "Datasets").pdispVal, "Count").toLong(), c.spectra) << c.node;
  }
  EXPECT_EQ(getProperty(sink->requested.get(), "SpectrumName").toString(), "O 1s");
}

// Moving through the tree with the keys enables the load buttons as a click on the same node does.
TEST_F(GprojectTest, ANodeReachedByTheKeysEnablesWhatAClickEnables) {
  writeProject();
  showDatabase();
  clickOn("Project:Alpha");
  ASSERT_FALSE(loadEnabled());
  QTreeWidgetItem* label = find(tree(), "Project:Alpha");
  QTreeWidgetItem* raw = find(tree(), "Raw Data");
  ASSERT_NE(raw, nullptr);
  tree().setFocus();
  // The limit of ten steps ends the loop if the node is never reached, and the ASSERT after it
  // reports that.
  for (int i = 0; i < 10 && tree().currentItem() != raw; ++i) QTest::keyClick(&tree(), Qt::Key_Down);
  ASSERT_EQ(tree().currentItem(), raw);
  EXPECT_TRUE(loadEnabled()) << "the browser's RawNodeClicked";
  for (int i = 0; i < 10 && tree().currentItem() != label; ++i) QTest::keyClick(&tree(), Qt::Key_Up);
  ASSERT_EQ(tree().currentItem(), label);
  EXPECT_FALSE(loadEnabled()) << "the browser's LabelNodeClicked";
}

TEST_F(GprojectTest, TheBrowsersErrorsReachTheHost) {
  Variant missing(path("missing.mdb"));
  try {
    putProperty(pane.get(), "SetCurrentDatabase", Variant::byRef(&missing));
    FAIL() << "opened a missing file";
  } catch (const com::ComError& e) {
    // rfind at position 0 tests for a prefix, so the reason that follows the colon is left open.
    EXPECT_EQ(e.description().rfind("Error scanning file '" + path("missing.mdb") + "': ", 0), 0u) << e.description();
  }
  EXPECT_EQ(treeText(tree()), "Error scanning file\n");
}

}  // namespace
}  // namespace serialize::test
