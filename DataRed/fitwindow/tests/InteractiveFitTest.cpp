// The dataset's interactive fits as a script calls them, with a scripted user in the window.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "FitWindowFixture.h"
#include "spectreltesting/ObjectProbes.h"
#include "spectreltesting/TestSpectra.h"
#include "com/ComError.h"
#include "registry/Key.h"
#include "testing/TempMachineRoot.h"
#include "spectrelcore/AnnealedSimplex.h"

namespace spectrel::fitwindow::testing {
namespace {

using testspectra::peaksOf;

constexpr LONG kNpts = 201;

// Points are indexed from the highest energy downwards: index 0 lies at kLowBe + 200 * kStep, and
// kLowBe itself gives 200.5, cut to 200. Adding 0.5 makes the cast round to the nearest point,
// which works only for energies inside the spectrum because the cast cuts towards zero.
constexpr LONG indexOf(double be) { return static_cast<LONG>((kLowBe + (kNpts - 1) * kStep - be) / kStep + 0.5); }

const std::vector<testspectra::LinePeak> kTruth = {{289.0, 3000.0, 1.2, 80.0}, {290.5, 1500.0, 1.2, 80.0}};
// Since indices fall as the energy rises, the 284 eV end has the larger index of the two. A peak
// at 300.0 eV lies outside this interval, which the tests of refused peaks depend on.
const testspectra::Interval kRegion = {indexOf(284.0), indexOf(296.0), indexOf(296.0), 2, BckShirley};

class InteractiveFitTest : public ui::testing::UiTest {
 protected:
  InteractiveFitTest()
      : dataset(
            testspectra::newDataset(testspectra::peaksOnLevel(kTruth, kNpts, kLowBe, kStep, 100.0), kLowBe, kStep)) {
    registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration")
        .writeString("ReferenceEnergy", "1253.6");
    // The random state of the fit is shared by the whole process, so it is reset for each test to
    // keep a result from depending on the tests run before.
    PKFIT::ResetFitRandom();
  }

  // PerformPeakFit by name, the whole spectrum shown from 0 to 4000 counts.
  com::Variant performByName() {
    // A failing call arrives here as a com::ComError exception, while edit() hands back the plain
    // HRESULT.
    return com::callMethod(dataset.query<IDispatch>().get(), "PerformPeakFit",
                           {LONG{kRegion.low}, LONG{kRegion.mid}, LONG{kRegion.high}, LONG{kRegion.ends},
                            LONG{kRegion.type}, false, kNpts - 1, LONG{0}, LONG{0}, LONG{4000}});
  }

  // The slot is both input and output. A cancelled window sets it to null, while an abort, an
  // error or a saved fit leaves the same group in it. Tests that expect null therefore take an
  // extra reference for the slot first.
  HRESULT edit(ICompositionGroup** slot) {
    return dataset->EditPeakFit(kRegion.low, kRegion.mid, kRegion.high, kRegion.ends, BckShirley, VARIANT_FALSE,
                                kNpts - 1, 0, 0, 4000, slot);
  }

  // A group over the region with Pk01 near the first true peak and Pk02 at the given energy.
  com::ComPtr<ICompositionGroup> newGroup(double secondBe) {
    // Steps are checked with EXPECT because ASSERT returns without a value and cannot be used in a
    // function that returns the group. The group joins the dataset before its peaks are added.
    auto group = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
    com::ComPtr<ICompositionGroupCollection> groups;
    EXPECT_EQ(dataset->get_CompositionGroups(groups.out()), S_OK);
    EXPECT_EQ(groups->Add(group.get()), S_OK);
    com::ComPtr<IPeakList> peaks;
    EXPECT_EQ(group->get_Peaks(peaks.out()), S_OK);
    // Pk01 starts 0.15 eV off the true 289.0 eV. With secondBe 290.35 both peaks lie in the
    // region; with 300.0 the second one is refused.
    for (auto [name, be] : {std::pair{"Pk01", 289.15}, std::pair{"Pk02", secondBe}}) {
      auto peak = com::createObject<IPeak>("Spectrel.Peak");
      EXPECT_EQ(peak->put_DisplayName(com::Bstr(name).get()), S_OK);
      EXPECT_EQ(peak->put_Be(be), S_OK);
      EXPECT_EQ(peak->put_Fwhm(1.2), S_OK);
      EXPECT_EQ(peak->put_Height(2000.0), S_OK);
      EXPECT_EQ(peak->put_GaussPct(80.0), S_OK);
      EXPECT_EQ(peaks->Add(peak.get()), S_OK);
    }
    return group;
  }

  // The cast is to a reference, so a form of another class throws std::bad_cast instead of giving
  // a null pointer.
  static TFormSpectrumChild& fitWindow(ui::ModalDialog& shown) { return dynamic_cast<TFormSpectrumChild&>(shown); }

  // Only the horizontal position carries the energy; the click is always made 10 pixels below the
  // top of the drawing area.
  static void clickPeak(TFormSpectrumChild& window, double be) {
    TSpecWnd& plot = *window.Plot();
    QTest::mouseClick(plot.DrawingArea(), Qt::LeftButton, {}, QPoint(plot.PixelOfBe(be), 10));
  }

  static void fitAndSave(TFormSpectrumChild& window) {
    QTest::mouseClick(window.ButtonFit, Qt::LeftButton);
    // The hint text is the evidence that the fit ran to a result before it is saved.
    EXPECT_TRUE(window.HintBox->text().startsWith("Chi square was ")) << window.HintBox->text().toStdString();
    QTest::mouseClick(window.BtnSaveFit, Qt::LeftButton);
  }

  ::testing::TempMachineRoot machineRoot;
  // Declared after machineRoot, so it is constructed once that root exists and released before the
  // root is destroyed.
  com::ComPtr<ISpectrumDataset2> dataset;
};

TEST_F(InteractiveFitTest, PeaksPlacedAndFittedInTheWindowAreStoredInANewGroup) {
  long evaluations = 0;
  // The handler runs inside performByName(), while the modal window is open, so it must be
  // registered before the call.
  script.expectForm("FormSpectrumChild", [&evaluations](ui::ModalDialog& shown) {
    TFormSpectrumChild& window = fitWindow(shown);
    // Both clicks miss the true energies by 0.1 eV, ten times the tolerance checked below, so
    // unfitted positions could not pass.
    clickPeak(window, 289.1);
    clickPeak(window, 290.4);
    QTest::mouseClick(window.ButtonFit, Qt::LeftButton);
    // Read here because the window is only reachable inside the handler; the stored group is
    // compared with this number afterwards.
    evaluations = window.FitEvaluations();
    QTest::mouseClick(window.BtnSaveFit, Qt::LeftButton);
  });
  com::Variant stored = performByName();
  ASSERT_EQ(stored.vt, VT_DISPATCH);
  com::ComPtr<ICompositionGroup> group;
  ASSERT_EQ(stored.pdispVal->QueryInterface(IID_ICompositionGroup, reinterpret_cast<void**>(group.out())), S_OK);
  EXPECT_EQ(testspectra::groupCount(dataset.get()), 1);
  const auto peaks = peaksOf(group.get());
  ASSERT_EQ(peaks.size(), 2u);
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    double be = 0.0;
    ASSERT_EQ(peaks[i]->get_Be(&be), S_OK);
    EXPECT_NEAR(be, kTruth[i].mean, 0.01) << i;
  }
  LONG low = 0;
  ASSERT_EQ(group->get_LowBEIndex(&low), S_OK);
  EXPECT_EQ(low, kRegion.low);
  // The group counts the evaluations of the window's fit.
  LONG iterations = 0;
  ASSERT_EQ(group->get_NumIterations(&iterations), S_OK);
  EXPECT_GT(evaluations, 0);
  EXPECT_EQ(iterations, evaluations);
}

TEST_F(InteractiveFitTest, CancelClearsValueAndLeavesTheGroup) {
  auto group = newGroup(290.35);
  script.expectForm("FormSpectrumChild", [](ui::ModalDialog& shown) {
    TFormSpectrumChild& window = fitWindow(shown);
    EXPECT_EQ(window.PeakList()->PeakCount(), 2u) << "seeded from the group";
    QTest::mouseClick(window.ButtonCancelTable, Qt::LeftButton);
  });
  // The call gives up the reference held in the slot when it clears it. The AddRef pays for that
  // one, so group still owns its own reference and can be inspected after the cancel.
  ICompositionGroup* slot = group.get();
  slot->AddRef();
  EXPECT_EQ(edit(&slot), S_OK);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(testspectra::groupCount(dataset.get()), 1);
  EXPECT_EQ(peaksOf(group.get()).size(), 2u);
}

TEST_F(InteractiveFitTest, SaveWithoutPeaksFails) {
  // One handler serves both ways of calling, so the two halves of the test differ only in how the
  // same failure is reported.
  const auto saveEmpty = [](ui::ModalDialog& shown) {
    TFormSpectrumChild& window = fitWindow(shown);
    window.RemoveAllPeaks();
    QTest::mousePress(window.Plot()->DrawingArea(), Qt::RightButton, {}, QPoint(50, 50));
    QTest::mouseClick(window.BtnSaveFit, Qt::LeftButton);
  };
  script.expectForm("FormSpectrumChild", saveEmpty);
  try {
    performByName();
    // Reached only when the call returns normally; the expected exception skips it.
    ADD_FAILURE() << "saved without peaks";
  } catch (const com::ComError& error) { EXPECT_EQ(error.description(), "PerformPeakFit: No peaks"); }

  auto group = newGroup(290.35);
  script.expectForm("FormSpectrumChild", saveEmpty);
  ICompositionGroup* slot = group.get();
  EXPECT_EQ(edit(&slot), DISP_E_EXCEPTION);
  // The message names PerformPeakFit even though EditPeakFit was called.
  EXPECT_EQ(takeErrorText(), "PerformPeakFit: No peaks");
  // On failure the slot keeps its group, so no extra reference was taken for it.
  EXPECT_EQ(slot, group.get());
}

TEST_F(InteractiveFitTest, AbortOnRefusedPeaksAnswersSFalseWithoutAWindow) {
  auto group = newGroup(300.0);
  // The dialog is left once by its button and once by its close box, and both must count as an
  // abort. The second pass uses the same group, so it also depends on the first having changed
  // nothing.
  for (const char* abort : {"CancelBtn", ""}) {
    // No fit window is scripted, because an abort must end the call before one opens.
    script.expectForm("OKBottomDlg", [abort](ui::ModalDialog& shown) {
      auto& dialog = dynamic_cast<TOKBottomDlg&>(shown);
      EXPECT_EQ(dialog.windowTitle(), "Edit Peak Fit");
      EXPECT_EQ(dialog.Memo1->toPlainText(), "Peak 'Pk02' has invalid mean: 300.0");
      if (*abort)
        QTest::mouseClick(dialog.findChild<QPushButton*>(abort), Qt::LeftButton);
      else
        dialog.close();
    });
    ICompositionGroup* slot = group.get();
    EXPECT_EQ(edit(&slot), S_FALSE) << (*abort ? abort : "close box");
    EXPECT_EQ(slot, group.get());
  }
  EXPECT_EQ(peaksOf(group.get()).size(), 2u);
}

TEST_F(InteractiveFitTest, ConstraintsTheFitModelRefusesAreListedBeforeTheWindow) {
  auto group = newGroup(290.35);
  const auto peaks = peaksOf(group.get());
  // The two constraints state the same distance from opposite sides, 289.15 + 1.2 = 290.35, so
  // each peak would follow the other. Pk01's constraint survives although it is added second, and
  // Pk02's is the one reported and dropped.
  testspectra::addConstraint(peaks[1].get(), {PkBe, false, peaks[0].get(), PkBe, PkPrmDifference, 1.2});
  testspectra::addConstraint(peaks[0].get(), {PkBe, false, peaks[1].get(), PkBe, PkPrmDifference, -1.2});
  script
      .expectForm("OKBottomDlg",
                  [](ui::ModalDialog& shown) {
                    auto& dialog = dynamic_cast<TOKBottomDlg&>(shown);
                    EXPECT_EQ(dialog.Memo1->toPlainText().toStdString(),
                              "Peak 'Pk02': constraint Mean=Pk01!Mean+1.2 dropped, the tie would be circular");
                    QTest::mouseClick(dialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
                  })
      .expectForm("FormSpectrumChild", [](ui::ModalDialog& shown) {
        TFormSpectrumChild& window = fitWindow(shown);
        ASSERT_EQ(window.PeakList()->PeakCount(), 2u);
        // Pk01 follows Pk02 here, the opposite of the dropped tie, and Pk02 is left free to move.
        EXPECT_EQ(window.PeakList()->PeakAt(0)->ParamState(PKFIT::ptMean), PKFIT::ParamStatus::Slave);
        EXPECT_EQ(window.PeakList()->PeakAt(1)->ParamState(PKFIT::ptMean), PKFIT::ParamStatus::Free);
        QTest::mouseClick(window.ButtonCancelTable, Qt::LeftButton);
      });
  ICompositionGroup* slot = group.get();
  slot->AddRef();
  EXPECT_EQ(edit(&slot), S_OK);
  EXPECT_EQ(slot, nullptr);
}

TEST_F(InteractiveFitTest, ContinueOnRefusedPeaksFitsTheRest) {
  auto group = newGroup(300.0);
  script
      .expectForm("OKBottomDlg",
                  [](ui::ModalDialog& shown) {
                    auto& dialog = dynamic_cast<TOKBottomDlg&>(shown);
                    QTest::mouseClick(dialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
                  })
      .expectForm("FormSpectrumChild", [](ui::ModalDialog& shown) {
        TFormSpectrumChild& window = fitWindow(shown);
        // Pk02 at 300.0 eV was refused, so only Pk01 reaches the window.
        ASSERT_EQ(window.PeakList()->PeakCount(), 1u);
        EXPECT_EQ(window.PeakList()->PeakAt(0)->Name(), "Pk01");
        fitAndSave(window);
      });
  ICompositionGroup* slot = group.get();
  EXPECT_EQ(edit(&slot), S_OK);
  EXPECT_EQ(slot, group.get()) << "refitted in place";
  const auto peaks = peaksOf(group.get());
  // Saving replaces the group's peaks with those of the window, so the refused Pk02 is gone from
  // the stored group as well. The fitted energy is not compared with kTruth, as one peak stands
  // for two lines here.
  ASSERT_EQ(peaks.size(), 1u);
  VARIANT_BOOL fitted = VARIANT_FALSE;
  ASSERT_EQ(group->get_WasFitted(&fitted), S_OK);
  EXPECT_EQ(fitted, VARIANT_TRUE);
}

}  // namespace
}  // namespace spectrel::fitwindow::testing
