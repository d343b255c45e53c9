/*
 * Checks the document control apart from the clicks and keys of its scan list: its properties and
 * methods, its text boxes, its layout and the link to a viewer. The tests write through the
 * control's dispatch interface as a host would, or type into the window's boxes, and then compare
 * the control, the viewer and the window. Names written to the control also reach the viewer, and
 * only typing marks them as edited.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "DocCtlTest.h"
#include "ScanListUtils.h"

namespace viewer::test {
namespace {

using DocCtlSurfaceTest = DocCtlTest;

// A control that was never linked counts as empty, and so does a linked one whose document has no
// spectra; the first spectrum changes that.
TEST_F(DocCtlSurfaceTest, EmptyUntilADocumentHasSpectra) {
  auto alone = com::createObject<_DocCtl>("VornViewer.DocCtl");
  EXPECT_TRUE(getProperty(alone.get(), "IsEmpty").toBool());
  EXPECT_FALSE(getProperty(alone.get(), "IsDirty").toBool());
  document({});
  EXPECT_TRUE(getProperty(control.get(), "IsEmpty").toBool());
  document({{0, "a"}});
  EXPECT_FALSE(getProperty(control.get(), "IsEmpty").toBool());
}

TEST_F(DocCtlSurfaceTest, TypingMarksTheProjectEditedAProgramWriteDoesNot) {
  document({});
  putProperty(control.get(), "ProjectName", Variant("Steel"));
  EXPECT_FALSE(object().projNameEdited());
  EXPECT_EQ(getProperty(control.get(), "ProjectName").toString(), "Steel");
  EXPECT_EQ(getProperty(viewer.get(), "ProjectName").toString(), "Steel");
  window().show();
  window().ProjNameTxt->setFocus();
  // Only this key press may set the flag, since the write of "Steel" above left it clear. Each box
  // has its own flag, so the experiment's is still clear here.
  QTest::keyClick(window().ProjNameTxt, Qt::Key_X);
  EXPECT_TRUE(object().projNameEdited());
  EXPECT_FALSE(object().expNameEdited());
  QTest::keyClick(window().ExpNameTxt, Qt::Key_Y);
  EXPECT_TRUE(object().expNameEdited());
  EXPECT_EQ(getProperty(viewer.get(), "ExperimentName").toString(), "y");
}

TEST_F(DocCtlSurfaceTest, ABoxTakesAtMost35Characters) {
  window().show();
  for (ui::TextBox* box : {window().ProjNameTxt, window().ExpNameTxt, window().AnalysisNameTxt}) {
    // The analysis box is locked from the start and would take no keys. The boxes are emptied so
    // that the count starts from nothing: 36 letters are typed and 35 stay.
    box->setLocked(false);
    box->clear();
    QTest::keyClicks(box, QString(36, 'a'));
    EXPECT_EQ(box->text().size(), 35) << box->objectName().toStdString();
  }
  // The description is held to no such limit, at least up to 50 characters.
  QTest::keyClicks(window().ExpDescTxt, QString(50, 'd'));
  EXPECT_EQ(window().ExpDescTxt->text().size(), 50);
}

TEST_F(DocCtlSurfaceTest, ALockedBoxIsLightCyan) {
  window().resize(ui::twipsToPixels(10425), ui::twipsToPixels(4350));
  window().show();
  // Reads one pixel of the painted box near its right edge at half its height, so the check sees
  // the colour drawn and not just a property.
  auto probe = [&] {
    const QImage image = window().ProjNameTxt->grab().toImage();
    return image.pixelColor(image.width() - 4, image.height() / 2);
  };
  callMethod(control.get(), "LockProjTxt", {Variant(true)});
  EXPECT_TRUE(window().ProjNameTxt->isReadOnly());
  EXPECT_EQ(probe(), QColor(192, 255, 255));
  callMethod(control.get(), "LockProjTxt", {Variant(false)});
  EXPECT_FALSE(window().ProjNameTxt->isReadOnly());
  EXPECT_NE(probe(), QColor(192, 255, 255));
  EXPECT_TRUE(window().AnalysisNameTxt->isReadOnly()) << "locked from the start";
}

TEST_F(DocCtlSurfaceTest, TheScanListFillsTheFootOfTheControl) {
  window().show();
  window().resize(ui::twipsToPixels(10425), ui::twipsToPixels(4350));
  // The list takes what is left below its top less 5 twips: 4350 - 1355 - 5 = 2990. For a control
  // 1000 high that would be -360, so the former height stays.
  EXPECT_EQ(window().scanListTopTwips(), 1355);
  EXPECT_EQ(window().scanListHeightTwips(), 2990);
  window().resize(ui::twipsToPixels(10425), ui::twipsToPixels(1000));
  EXPECT_EQ(window().scanListHeightTwips(), 2990) << "a negative height leaves it";
}

TEST_F(DocCtlSurfaceTest, RegionParametersFillTheirRows) {
  struct Case {
    std::string text;
    std::vector<std::string> rows;
  };
  // The text is cut at each line end, and the last row takes whatever follows the last one. That
  // is why "e" with a line end after it leaves the fifth row empty, and "only" lands in the fifth
  // row with the others blank. Empty text changes nothing, so the third case expects the rows of
  // the second, and the order of the cases matters.
  const std::vector<Case> cases{{"C 1s\r\n60\r\n400\r\n2\r\n0.1", {"C 1s", "60", "400", "2", "0.1"}},
                                {"a\r\nb\r\nc\r\nd\r\ne\r\n", {"a", "b", "c", "d", ""}},
                                {"", {"a", "b", "c", "d", ""}},
                                {"only", {"", "", "", "", "only"}}};
  for (const Case& c : cases) {
    callMethod(control.get(), "RegionPram", {Variant(c.text)});
    std::vector<std::string> rows;
    for (int i = 0; i < window().fpList1->count(); ++i) rows.push_back(window().fpList1->item(i)->text().toStdString());
    EXPECT_EQ(rows, c.rows) << c.text;
  }
}

TEST_F(DocCtlSurfaceTest, DocModeIsTheViewersPrefix) {
  putProperty(control.get(), "DocMode", Variant("Raw"));
  EXPECT_EQ(getProperty(control.get(), "DocMode").toString(), "Raw");
  EXPECT_EQ(getProperty(viewer.get(), "docPrefix").toString(), "Raw");
}

TEST_F(DocCtlSurfaceTest, OnlyAViewerCanBeLinked) {
  // A document object answers dispatch calls too, but it is no viewer. The refused link must leave
  // the former viewer in place.
  auto notAViewer = com::createObject<IDispatch>("Spectrel.EDoc");
  EXPECT_THROW(com::invokeByName(control.get(), "miPlotwise", DISPATCH_PROPERTYPUTREF, {Variant(notAViewer.get())}),
               com::ComError);
  EXPECT_EQ(objectOf(control.get(), "miPlotwise").get(), static_cast<IDispatch*>(viewer.get()));
}

TEST_F(DocCtlSurfaceTest, TheProcessWideReferenceGoesWithItsControl) {
  EXPECT_EQ(documentControls().current(), static_cast<ViewerPeer*>(&object()));
  {
    // The newer control takes over the reference as soon as it is created. When it goes, the
    // reference becomes null and does not fall back to the older control, which still exists.
    auto newer = com::createObject<_DocCtl>("VornViewer.DocCtl");
    EXPECT_NE(documentControls().current(), static_cast<ViewerPeer*>(&object()));
  }
  EXPECT_EQ(documentControls().current(), nullptr) << "no keys forwarded to a control that has gone";
}

TEST_F(DocCtlSurfaceTest, AListRefreshWithShowInWritesTheFirstSpectrumsNames) {
  // ShowIn has to be set before the list is filled. The names expected are those the fixture gives
  // its spectra, not the "P" and "E" that it gives the new document.
  putProperty(control.get(), "ShowIn", Variant(true));
  EXPECT_TRUE(getProperty(control.get(), "ShowIn").toBool());
  document({{0, "a"}});
  EXPECT_EQ(getProperty(control.get(), "ProjectName").toString(), "Steel");
  EXPECT_EQ(getProperty(control.get(), "Expname").toString(), "Run 1");
  EXPECT_FALSE(object().projNameEdited());
}

TEST_F(DocCtlSurfaceTest, TheStoredPropertyIsShowIn) {
  ui::PropertyBag bag;
  long handle = 0;
  COM_CHECK(control.query<ui::IHostedControl>()->GetWindowHandle(&handle));
  putProperty(control.get(), "ShowIn", Variant(true));
  ui::hostedWindow(handle)->writeProperties(bag);
  // The empty default would come back if nothing had been stored under this name, and the
  // comparison would fail.
  EXPECT_EQ(bag.read("ShowIn", Variant()).toString(), "True");
}

}  // namespace
}  // namespace viewer::test
