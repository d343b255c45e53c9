// What the window asks of the controls it hosts, asked by name as it does, with its
// by-reference arguments.
#include <QApplication>
#include <algorithm>

#include "AnalysisTest.h"

namespace analysis::test {
namespace {

// Starts the window without a project and borrows its viewer, which lives only as long as the
// window. A constructor cannot use ASSERT, so a failed start is reported but does not stop the
// test here.
class ContractTest : public AnalysisTest {
 protected:
  ContractTest() {
    start();
    EXPECT_TRUE(started);
    viewer = window->ViewCtl1();
  }
  IDispatch* viewer = nullptr;
};

TEST_F(ContractTest, TheViewersDepthProfileMembers) {
  EXPECT_FALSE(callMethod(viewer, "IsDPloaded").toBool());
  EXPECT_NO_THROW(callMethod(viewer, "ClearDP"));
}

TEST_F(ContractTest, TheViewersToolWindowPlace) {
  putProperty(viewer, "Docleft", Variant(SHORT{1500}));
  putProperty(viewer, "Doctop", Variant(SHORT{3000}));
  EXPECT_EQ(getProperty(viewer, "Docleft").toLong(), 1500);
  EXPECT_EQ(getProperty(viewer, "Doctop").toLong(), 3000);
}

TEST_F(ContractTest, TheWindowPlacesTheViewersToolWindowsOverTheDocumentControl) {
  window->resize(1000, 800);
  window->show();
  // Resizing again once shown sends a resize event to a visible window; processEvents then handles
  // what is still queued before the places are read.
  window->resize(1200, 900);
  QApplication::processEvents();
  EXPECT_GT(getProperty(viewer, "Docleft").toLong(), 0);
  EXPECT_GT(getProperty(viewer, "Doctop").toLong(), 0);
}

TEST_F(ContractTest, TheViewersDocumentMembersByReference) {
  const std::string path = project("contract.mdb");
  const auto ids = saveRawUnit(path, "P", "E", 2, 0);
  // The viewer gets a document of its own under other names, so the unit loaded next stays apart
  // from it until a spectrum is added.
  callMethod(viewer, "NewDocObj", {Variant(path), Variant("Scratch"), Variant("one"), Variant("")});
  // These are named variables because they go by reference: the collection starts as a null object
  // and the call fills it in.
  Variant collection(static_cast<IDispatch*>(nullptr)), db(path), project("P"), experiment("E");
  callMethod(viewer, "XReloadCDoc",
             {Variant::byRef(&collection), Variant::byRef(&db), Variant::byRef(&project), Variant::byRef(&experiment)});
  ASSERT_EQ(collection.type(), VT_DISPATCH);
  ASSERT_EQ(getProperty(collection.pdispVal, "Count").toLong(), 2);
  Variant spectrum = callMethod(collection.pdispVal, "Item", {Variant(LONG{1})});
  Variant persist("t");
  putProperty(spectrum.pdispVal, "Visible", Variant(false));
  putProperty(spectrum.pdispVal, "IsTemp", Variant(true));
  callMethod(viewer, "AddSpecObj", {Variant::byRef(&spectrum), Variant::byRef(&persist)});
  callMethod(viewer, "HookupSpec");
  // A put by reference hands over the object itself, which the next line confirms by comparing
  // pointers.
  com::invokeByName(viewer, "CSpectrum", DISPATCH_PROPERTYPUTREF, {spectrum});
  EXPECT_EQ(getProperty(viewer, "CSpectrum").pdispVal, spectrum.pdispVal);
  EXPECT_NO_THROW(callMethod(getProperty(viewer, "miGSControl").pdispVal, "Repaint"));
  EXPECT_NO_THROW(callMethod(viewer, "UpdateDocList"));
  // The ID is read into a variable of its own, since the removal takes it by reference, and is
  // first checked against those saved.
  Variant id(getProperty(spectrum.pdispVal, "ID").toLong());
  EXPECT_NE(std::find(ids.begin(), ids.end(), id.toLong()), ids.end());
  callMethod(viewer, "RemoveSpectrumNamed",
             {Variant::byRef(&project), Variant::byRef(&experiment), Variant::byRef(&id)});
  // The one added spectrum is gone, so RemoveTempSpec below is also tried with nothing left to
  // remove.
  EXPECT_EQ(getProperty(getProperty(getProperty(viewer, "cdoc").pdispVal, "Datasets").pdispVal, "Count").toLong(), 0);
  EXPECT_NO_THROW(callMethod(viewer, "RemoveTempSpec"));
}

TEST_F(ContractTest, TheDocumentControlFindsTheViewerAndTheProjectThroughTheWindow) {
  // Reached through the window's automation face by name, not through its C++ members.
  EXPECT_EQ(getProperty(window->face(), "ViewCtl1").pdispVal, viewer);
  const std::string path = project("found.mdb");
  ASSERT_TRUE(window->LoadProject(path));
  EXPECT_EQ(getProperty(window->face(), "CurrentProject").toString(), path);
  EXPECT_TRUE(getProperty(window->DocCtl1(), "IsEmpty").toBool());
}

}  // namespace
}  // namespace analysis::test
