/*
 * Runs the signature dialog and its history window on real files under a temporary machine root.
 * Opening the dialog makes sure that a file exists and charts it as series 0; each capture that
 * finds a spectrum adds one more series, and saving writes the last of them. The spectrum comes
 * from the viewer that dialog() hands to the form, so showSpectrum() must be called before
 * Capturebtn is clicked. Files that a window should find have to be written before it is opened.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "FormsFixture.h"
#include "fs/MachineRoot.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vorninstrument/frmShowAllSig.h"
#include "vorninstrument/frmSignature.h"

namespace vorninstrument {
namespace {

class SignatureFormTest : public testing::FormsTest {
 protected:
  // The viewer is attached only after the form has loaded and shown itself, so opening works on
  // the file alone and the first use of gsc is a click.
  frmSignature& dialog() {
    auto& form = open<frmSignature>("frmSignature");
    form.gsc = &viewer;
    return form;
  }
  void showSpectrum(const std::vector<LONG>& counts) {
    viewer.document = testing::document({testing::spectrum(280, 1, counts)});
  }
  static std::vector<double> curve(const chart::Chart& chart, std::size_t index) {
    return chart.series(index).yValues();
  }
  // Binary mode keeps the carriage returns, so sizes can be compared exactly: 128 lines of "1\r\n"
  // are 384 bytes.
  static std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The base class with its machineRoot is built before this member, so programFolder() is asked
  // when the test's own root is in place.
  std::filesystem::path sig = fs::programFolder() / "sig.txt";
  vorncore::testing::RecordingViewerControl viewer;
};

TEST_F(SignatureFormTest, WithoutAStoredPathTheDefaultFileIsMadeStoredAndCharted) {
  frmSignature& form = dialog();
  EXPECT_EQ(form.windowTitle(), "Signature ");
  EXPECT_EQ(form.SigPath->text().toStdString(), sig.string());
  EXPECT_EQ(storedSignaturePath(), sig.string());
  EXPECT_EQ(contents(sig).size(), 384u);
  ASSERT_EQ(form.gCTL->chart().seriesCount(), 1u);
  EXPECT_EQ(curve(form.gCTL->chart(), 0), std::vector<double>(128, 1.0));
  // Colours have blue in the high byte and red in the low one.
  EXPECT_EQ(form.gCTL->chart().series(0).style->colour, 0xFF0000u) << "blue";
}

TEST_F(SignatureFormTest, AnExistingFileSurvivesAMissingRegistryValue) {
  std::string twos;
  for (int k = 0; k < 128; ++k) twos += "2\r\n";
  std::ofstream(sig, std::ios::binary) << twos;
  frmSignature& form = dialog();
  EXPECT_EQ(contents(sig), twos);
  EXPECT_EQ(curve(form.gCTL->chart(), 0), std::vector<double>(128, 2.0));
}

TEST_F(SignatureFormTest, CaptureChartsTheFactorsOfTheFirstSpectrumInRed) {
  frmSignature& form = dialog();
  showSpectrum({100, 100, 50, 0});
  form.Capturebtn->click();
  const auto& chart = form.gCTL->chart();
  ASSERT_EQ(chart.seriesCount(), 2u);
  EXPECT_EQ(chart.series(1).style->colour, 0x0000FFu) << "red";
  const auto values = curve(chart, 1);
  ASSERT_EQ(values.size(), 128u);
  // The counts sum to 250 over 4 points, a mean of 62.5: 62.5 / 100 = 0.625 and 62.5 / 50 = 1.25.
  // The zero count would divide by zero, so 999999999 takes the place of the product 4 × 0, and
  // that last factor also fills the channels up to 127.
  EXPECT_DOUBLE_EQ(values[0], 0.625);
  EXPECT_DOUBLE_EQ(values[2], 1.25);
  EXPECT_DOUBLE_EQ(values[127], 250 / 999999999.0);
  EXPECT_EQ(chart.series(1).x(0), 1);
}

TEST_F(SignatureFormTest, OnlyASpectrumOfMoreThan128PointsAsks) {
  frmSignature& form = dialog();
  showSpectrum(std::vector<LONG>(128, 7));
  form.Capturebtn->click();
  EXPECT_TRUE(script.transcript().empty());
  EXPECT_EQ(curve(form.gCTL->chart(), 1), std::vector<double>(128, 1.0));

  // The extra point is 700 among sevens, so factors of exactly 1 show that it entered neither the
  // sum nor the curve.
  std::vector<LONG> longer(129, 7);
  longer[128] = 700;
  showSpectrum(longer);
  script.expectMsgBox("The incomming spectrum is greater than 128 channels.", ui::vbYes);
  form.Capturebtn->click();
  EXPECT_EQ(curve(form.gCTL->chart(), 2), std::vector<double>(128, 1.0)) << "the first 128 points";

  script.expectMsgBox("Continue?", ui::vbNo);
  form.Capturebtn->click();
  EXPECT_EQ(script.pending(), 0u);
  // A declined capture still adds its series, but without points. Saving relies on this: the last
  // curve is then empty and is refused.
  EXPECT_TRUE(curve(form.gCTL->chart(), 3).empty());
}

// Here the capture stops before a series is added, unlike the declined one, so only the curve of
// the file remains.
TEST_F(SignatureFormTest, CaptureWithoutASpectrumSaysSo) {
  frmSignature& form = dialog();
  viewer.document = testing::document({});
  script.expectMsgBox("No spectrum is present to calculate from.  Action aborted.", ui::vbOK);
  form.Capturebtn->click();
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(form.gCTL->chart().seriesCount(), 1u);
}

TEST_F(SignatureFormTest, SaveAfterADeclinedCaptureIsRefused) {
  frmSignature& form = dialog();
  const std::string before = contents(sig);
  showSpectrum(std::vector<LONG>(200, 3));
  script.expectMsgBox("greater than 128 channels", ui::vbNo);
  form.Capturebtn->click();
  script.expectMsgBox("Nothing was saved.", ui::vbOK);
  form.SaveBtn->click();
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(contents(sig), before);
  EXPECT_TRUE(historyFiles(sig).empty());
}

TEST_F(SignatureFormTest, SaveWritesTheLastCurveKeepsTheOldFileAndReportsAControllerFailure) {
  frmSignature& form = dialog();
  showSpectrum({100, 100, 50, 0});
  form.Capturebtn->click();
  // A level spectrum gives 400 / (100 × 4) = 1 in each channel, which tells this capture from the
  // first with its 0.625.
  showSpectrum(std::vector<LONG>(100, 4));
  form.Capturebtn->click();
  script.expectMsgBox("", ui::vbOK);  // no controller in this program: the reload fails
  form.SaveBtn->click();
  EXPECT_EQ(script.pending(), 0u);
  for (const auto& line : script.transcript())
    EXPECT_EQ(line.find("New signature values"), std::string::npos) << "no success shown after a failure";
  // The default file also held ones, so it is the .1 copy below that proves a save took place. The
  // new file stays although the reload failed afterwards.
  EXPECT_EQ(readSignature(sig), std::vector<double>(128, 1.0)) << "the second capture";
  ASSERT_EQ(historyFiles(sig).size(), 1u);
  EXPECT_EQ(contents(historyFiles(sig)[0]).size(), 384u) << "the default file kept as .1";
}

TEST_F(SignatureFormTest, TheHistoryChartsTheCurrentFileAndConsecutiveCopies) {
  createDefaultSignature(sig);
  std::ofstream(sig.string() + ".1", std::ios::binary) << "2\r\n2\r\n";
  std::ofstream(sig.string() + ".2", std::ios::binary) << "3\r\n";
  std::ofstream(sig.string() + ".4", std::ios::binary) << "4\r\n";
  auto& history = open<frmShowAllSig>("frmShowAllSig");
  EXPECT_EQ(history.windowTitle(), "Signature History Dialog");
  const auto& chart = history.Gctl->chart();
  ASSERT_EQ(chart.seriesCount(), 3u) << ".4 lies past the gap";
  EXPECT_EQ(chart.series(1).yValues(), (std::vector<double>{2, 2}));
  EXPECT_NE(chart.series(1).style->colour, chart.series(0).style->colour);
  EXPECT_NE(chart.series(2).style->colour, chart.series(1).style->colour);
  ASSERT_EQ(history.legendTexts.size(), 3u);
  EXPECT_EQ(history.legendTexts[0], "Current");
  // The text is passed in and replaced by the handler, which picks the legend by the series index
  // given as second argument.
  std::string text = "series";
  chart.legendText.fire(1, 0, text);
  EXPECT_EQ(text, "Current");
  chart.legendText.fire(1, 1, text);
  EXPECT_EQ(text, history.legendTexts[1]);
  EXPECT_FALSE(text.empty());
}

}  // namespace
}  // namespace vorninstrument
