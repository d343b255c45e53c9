// The tool kit run as a tool mode runs it: the panel's settings, the viewer's current
// spectrum and document, results placed as the current spectrum.
#include <cmath>

#include "ToolKit.h"
#include "ToolTest.h"

namespace viewer::test {
namespace {

// A peak on a sloping level, `points` counts from 280 eV in steps of 0.1 eV.
std::vector<LONG> peakCounts(int points = 201) {
  std::vector<LONG> counts;
  // With 201 points the centre is 201 / 2.0 = 100.5, halfway between two samples. So i = 100 and i
  // = 101 stand equally high on the bump, and the slope alone makes the second larger: 3288 and
  // 3289 counts.
  for (int i = 0; i < points; ++i)
    counts.push_back(std::lround(200 + i + 3000 * std::exp(-std::pow((i - points / 2.0) / 8.0, 2))));
  return counts;
}

class ToolKitTest : public ToolTest {
 protected:
  // Sets the result location of the panel loaded for the code.
  ToolParametersForm& panelWith(const std::string& code, SHORT oldName, const std::string& regName,
                                SHORT removeOrig = 0) {
    // panelFor sets the panel up for the code, so the settings have to be put after it. kitFor
    // does not hand the panel to the kit, so a test calls this before Execute. An oldName of 0
    // names the result by regName, 1 by the source's region with the tool's suffix.
    ToolParametersForm& panel = panelFor(code);
    panel.setOldName(oldName);
    panel.setRegName(regName);
    panel.setRemoveOrig(removeOrig);
    return panel;
  }
  // Needs at least one recorded box, as back() on an empty vector is undefined.
  const BoxRecorder::Box& lastBox() { return recorder.boxes().back(); }
};

// The result takes over History, Comment and NScans from the source, while both times and the
// shift go to 0 and the scale to 1. The panel's name lands in Region and in Name.
TEST_F(ToolKitTest, IntegrationPlacesTheResultNamedInThePanelAsTheCurrentSpectrum) {
  auto source = current(peakCounts(), "C1s");
  putProperty(source.get(), "History", Variant("acquired"));
  putProperty(source.get(), "XShift", Variant(0.4));
  putProperty(source.get(), "NScans", Variant(LONG(7)));
  putProperty(source.get(), "Comment", Variant("as taken"));
  panelWith("IS", 0, "Integrate");
  kitFor("IS")->Execute();
  EXPECT_EQ(regions(), (std::vector<std::string>{"C1s", "Integrate"}));
  auto result = currentSpectrum();
  // Stops the test if the source is still current, since History, Comment and NScans below would
  // then be read from the source itself and match without a result.
  ASSERT_NE(result.get(), source.get());
  EXPECT_EQ(getProperty(result.get(), "Region").toString(), "Integrate");
  EXPECT_EQ(getProperty(result.get(), "Name").toString(), "Integrate");
  EXPECT_EQ(getProperty(result.get(), "History").toString(), "acquired");
  EXPECT_EQ(getProperty(result.get(), "Comment").toString(), "as taken");
  EXPECT_EQ(getProperty(result.get(), "NScans").toLong(), 7);
  EXPECT_EQ(getProperty(result.get(), "StartTime").toDate(), 0.0);
  EXPECT_EQ(getProperty(result.get(), "EndTime").toDate(), 0.0);
  EXPECT_EQ(getProperty(result.get(), "XShift").toDouble(), 0.0);
  EXPECT_EQ(getProperty(result.get(), "YScale").toDouble(), 1.0);
  EXPECT_TRUE(getProperty(result.get(), "Visible").toBool());
  EXPECT_FALSE(getProperty(result.get(), "IsTemp").toBool());
  EXPECT_TRUE(objectOf(result.get(), "ObjectRef")) << "bound to the chart";
}

TEST_F(ToolKitTest, TheSourcesRegionWithTheSuffixAsksNothing) {
  auto source = current(peakCounts(), "O1s");
  panelWith("DS", 1, "unused");
  kitFor("DS")->Execute();
  // The first run left its result current. The source is put back, or the second run would
  // differentiate the derivative instead of O1s.
  putProperty(control(), "CSpectrum", Variant(source.get()));
  kitFor("DS")->Execute();
  EXPECT_EQ(regions(), (std::vector<std::string>{"O1s", "O1s(Diff)", "O1s(Diff)"}));
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(ToolKitTest, NoToTheOverwriteQuestionLeavesTheDocumentAsItWas) {
  current(peakCounts(), "Int");
  current(peakCounts(), "C1s");
  // The last argument asks for the source's removal, so the answer No has to hold back two things:
  // the replacing of Int and the removal of C1s.
  panelWith("IS", 0, "Int", 1);
  dialogs.expectMsgBox("You are about to Overwrite a spectrum namedInt.  Do you want to continue?", ui::vbNo);
  kitFor("IS")->Execute();
  EXPECT_EQ(regions(), (std::vector<std::string>{"Int", "C1s"})) << "the source stays too";
  EXPECT_EQ(lastBox().title, "New Region Name Exist");
  EXPECT_EQ(lastBox().style, ui::vbYesNo | ui::vbQuestion);
  EXPECT_EQ(getProperty(currentSpectrum().get(), "Region").toString(), "C1s");
}

TEST_F(ToolKitTest, YesReplacesTheSpectrumOfThatRegionAndTheSourceLeaves) {
  current(peakCounts(), "Int");
  auto source = current(peakCounts(), "C1s");
  panelWith("IS", 0, "Int", 1);
  dialogs.expectMsgBox("You are about to Overwrite a spectrum namedInt", ui::vbYes);
  kitFor("IS")->Execute();
  // Two spectra before, one result added, the old Int and the source gone: 2 + 1 - 2 = 1.
  EXPECT_EQ(regions(), (std::vector<std::string>{"Int"}));
  EXPECT_FALSE(objectOf(source.get(), "ObjectRef")) << "the source's drawing left the chart";
}

TEST_F(ToolKitTest, ARemovedSourceNamedLikeTheResultIsNoSpectrumToReplace) {
  current(peakCounts(), "C1s");
  // The result's name is taken by the source alone, and the source is to leave, so no question is
  // due.
  panelWith("S", 0, "C1s", 1);
  kitFor("S")->Execute();
  EXPECT_EQ(regions(), (std::vector<std::string>{"C1s"}));
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(ToolKitTest, SmoothingPointsAreHalvedAndSavitzkyGolayNeedsEight) {
  auto source = current(peakCounts(), "C1s");
  ToolParametersForm& panel = panelWith("S", 1, "");
  panel.setSmoothStyle(1);
  // The limit of 8 is applied to the halved number, which must reach 4. Here 6 / 2 = 3 is refused:
  // the box is set to 8 and nothing is placed.
  panel.setSmoothPoints(6);
  dialogs.expectMsgBox("Smoothing points must be at least 8 for Savitsky-Golay", ui::vbOK);
  kitFor("S")->Execute();
  EXPECT_EQ(panel.txtSmoothPts().text(), "8");
  EXPECT_EQ(lastBox().title, "Message");
  EXPECT_EQ(regions().size(), 1u);
  // 7 / 2 = 3.5 rounds to 4 and passes, although 7 itself is below 8.
  panel.setSmoothPoints(7);
  kitFor("S")->Execute();
  EXPECT_EQ(regions(), (std::vector<std::string>{"C1s", "C1s(Smooth)"}));
  panel.setSmoothStyle(0);
  panel.setSmoothPoints(2);
  // The normal style has no such limit, so 2 points run. The source is now the smoothed spectrum
  // of the run before, which became current.
  kitFor("S")->Execute();
  EXPECT_EQ(panel.txtSmoothPts().text(), "2");
  EXPECT_EQ(regions().size(), 3u);
}

TEST_F(ToolKitTest, AnErrorOfTheDataModelIsShownWithItsTextAlone) {
  // Four points, one fewer than integration needs.
  current({5, 6, 7, 8}, "C1s");
  panelWith("IS", 1, "");
  dialogs.expectMsgBox("Ingegral calculation requires a spectrum of at least five data points", ui::vbOK);
  kitFor("IS")->Execute();
  // expectMsgBox is content with a part of the text, as the shortened overwrite question above
  // shows. The recorded prompt is compared whole to prove that nothing is added to the error's
  // text.
  EXPECT_EQ(lastBox().prompt, "Ingegral calculation requires a spectrum of at least five data points");
  EXPECT_EQ(lastBox().title, "IntegrateDifferentiateSpectrum()");
  EXPECT_EQ(lastBox().style, ui::vbExclamation);
  EXPECT_EQ(regions().size(), 1u);
}

TEST_F(ToolKitTest, CodesAreComparedWithTheirCase) {
  current(peakCounts(), "C1s");
  panelWith("IS", 1, "");
  // The panel stays set up for a valid integration, so the kit's code is what keeps these runs
  // from placing a result.
  for (const char* code : {"is", "as", "Z", ""}) kitFor(code)->Execute();
  EXPECT_EQ(regions().size(), 1u);
}

TEST_F(ToolKitTest, AddingSumsTheScansAndRemovesTheSecondaryItself) {
  auto primary = current(peakCounts(), "C1s");
  // Both spectra carry the same region, so the removal has to go by the object. A search for the
  // region C1s would meet the primary first.
  auto secondary = current(peakCounts(), "C1s");
  putProperty(primary.get(), "NScans", Variant(LONG(10)));
  putProperty(secondary.get(), "NScans", Variant(LONG(5)));
  ToolParametersForm& panel = panelWith("AS", 1, "");
  panel.setRemoveSec(1);
  auto kit = kitFor("AS");
  kit->setPrimarySpec(static_cast<ISpectrumDataset*>(primary.get()));
  kit->setSecondarySpec(static_cast<ISpectrumDataset*>(secondary.get()));
  kit->Execute();
  EXPECT_EQ(regions(), (std::vector<std::string>{"C1s", "C1s(AddSpc)"}));
  EXPECT_EQ(getProperty(currentSpectrum().get(), "NScans").toLong(), 15);
  EXPECT_TRUE(objectOf(primary.get(), "ObjectRef")) << "the primary of the same region stays";
  EXPECT_FALSE(objectOf(secondary.get(), "ObjectRef"));
}

TEST_F(ToolKitTest, AFailedSubtractionIsShownWhenTheOperatorRanIt) {
  auto primary = current(peakCounts(), "C1s");
  auto secondary = shown(peakCounts(), 500);
  panelWith("SS", 1, "");
  auto kit = kitFor("SS");
  kit->setPrimarySpec(static_cast<ISpectrumDataset*>(primary.get()));
  kit->setSecondarySpec(static_cast<ISpectrumDataset*>(secondary.get()));
  // Execute passes this error on to its caller, while the failed integration above showed its own
  // box. executeCommand below catches the same error and turns it into a box.
  EXPECT_THROW(kit->Execute(), com::ComError);
  dialogs.expectMsgBox("spectra must have an area of overlap", ui::vbOK);
  kit->executeCommand();
  EXPECT_EQ(lastBox().title, "AddSubtractSpectra()");
  // The primary and the secondary, which was shown without becoming current; no result was added.
  EXPECT_EQ(regions().size(), 2u);
}

TEST_F(ToolKitTest, AddingWithoutACurrentSpectrumSaysSo) {
  panelWith("AS", 1, "");
  dialogs.expectMsgBox("No current spectrum available.", ui::vbOK);
  kitFor("AS")->Execute();
  EXPECT_EQ(lastBox().style, ui::vbInformation);
}

TEST_F(ToolKitTest, RegionsAndPositionsOfTheDocument) {
  current(peakCounts(), "C1s");
  auto third = current(peakCounts(), "O1s");
  current(peakCounts(), "N1s");
  auto kit = kitFor("IS");
  // The region is compared with its case, and a miss gives an empty pointer.
  EXPECT_FALSE(kit->RegionExists("c1s"));
  EXPECT_EQ(kit->RegionExists("O1s").get(), static_cast<ISpectrumDataset*>(third.get()));
  // Positions count from 1, and O1s was the second spectrum made. That leaves 0 free to mean a
  // spectrum that is not in the document, as checked below.
  EXPECT_EQ(kit->GetSpectrumIndex(static_cast<ISpectrumDataset*>(third.get())), 2);
  auto elsewhere = com::createObject<ISpectrumDataset>("Spectrel.SpectrumDataset");
  EXPECT_EQ(kit->GetSpectrumIndex(elsewhere.get()), 0);
}

}  // namespace
}  // namespace viewer::test
