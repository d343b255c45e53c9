// The quick print on a recording print device: what each check box prints, where, and pages.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QBuffer>

#include "frmQprint.h"
#include "uitesting/UiTest.h"

namespace analysis::test {
namespace {

// Prints quick pages onto a device that records each item with its rectangle, then checks texts,
// positions and page breaks. A test fills a QuickPrintContent, print() runs one whole job and
// returns the texts and page marks, and shapes are read from the device itself. Positions are laid
// out in twips, 1440 to the inch, and recorded in device pixels, so expected values are converted
// as twips x dpi / 1440.
constexpr double kTwipsPerInch = 1440;

// Page marks stay among the texts in printing order, so a test can tell where a new page starts.
std::vector<ui::PrintRecord> texts(const ui::RecordingPrintDevice& device) {
  std::vector<ui::PrintRecord> found;
  for (const auto& record : device.records())
    if (record.kind == "text" || record.kind == "page") found.push_back(record);
  return found;
}

class QuickPrintPageTest : public ::testing::Test {
 protected:
  // Qt needs an application object before fonts can be measured, so it is made before any
  // printing.
  QuickPrintPageTest() { ui::testing::application(); }

  // The two resolutions can differ, so that a mix-up of the horizontal and vertical scale shows
  // up.
  std::vector<ui::PrintRecord> print(const QuickPrintContent& content, double dpiX = 600, double dpiY = 600) {
    // The sheet is 210 by 297 mm. The device is kept in the fixture because tests look at its
    // records and printable area after the job has ended.
    device = std::make_unique<ui::RecordingPrintDevice>(QSizeF(210, 297), dpiX, dpiY);
    ui::PrintJob job(*device);
    job.begin("Quick Print");
    PrintQuickPage(job, content);
    job.end();
    return texts(*device);
  }

  std::unique_ptr<ui::RecordingPrintDevice> device;
};

TEST_F(QuickPrintPageTest, OnlyTheSecondInfoLinePrintsOneHeaderLineAtY200Centred) {
  QuickPrintContent content;
  content.settings.companyHeader = true;
  // The company name and first info line stay empty and must take up no line, so the only text
  // stands at the top position.
  content.settings.infoLine2 = "Room 5";
  const auto printed = print(content, 600, 300);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].text, "Room 5");
  // Y 200 twips at 300 dpi is 41.7 pixels down, the text's top there.
  EXPECT_NEAR(printed[0].rect.top(), 200 * 300 / kTwipsPerInch, 1.5);
  // 210 mm / 25.4 x 600 dpi is about 4961 pixels, which puts the centre near 2480.
  const double pageWidth = 210 / 25.4 * 600;
  EXPECT_NEAR(printed[0].rect.center().x(), pageWidth / 2, 2);
}

TEST_F(QuickPrintPageTest, ParametersStandInColumnsFromX1200WithTheirSecondLinesBelow) {
  QuickPrintContent content;
  content.settings.spectrumParms = true;
  content.hasSpectrum = true;
  content.labels = {"Proj:P\r\nRegn:C 1s",      "Exper:E\r\nCBE/LBE:285/275", "Recipe:R\r\nWidth:20",
                    "Func:Scanned\r\nTi/Scn:5", "Op:me\r\nSpot:100",          "Date:1/2/2003\r\nRes NBR:2",
                    "Cycle:3\r\neV/Step:0.1"};
  const auto printed = print(content, 300, 600);
  // Seven labels of two lines each give 14 texts, label by label: the lines of label n, counted
  // from 0, are at 2n and 2n + 1, so "Cycle:3" is at 12.
  ASSERT_EQ(printed.size(), 14u);
  EXPECT_EQ(printed[0].text, "Proj:P");
  EXPECT_EQ(printed[1].text, "Regn:C 1s");
  EXPECT_EQ(printed[12].text, "Cycle:3");
  // 1200 twips at 300 dpi are 250 pixels.
  EXPECT_NEAR(printed[0].rect.left(), 1200 * 300 / kTwipsPerInch, 1.5);
  EXPECT_GT(printed[1].rect.top(), printed[0].rect.top());
  EXPECT_EQ(printed[2].rect.top(), printed[0].rect.top());
  // The next column starts 200 twips past the wider of the two lines.
  const double wider = std::max(printed[0].rect.width(), printed[1].rect.width());
  // The gap of 200 twips is 41.7 pixels at 300 dpi.
  EXPECT_NEAR(printed[2].rect.left(), printed[0].rect.left() + wider + 200 * 300 / kTwipsPerInch, 2);
}

TEST_F(QuickPrintPageTest, WithoutASpectrumNoParametersArePrinted) {
  QuickPrintContent content;
  // hasSpectrum stays false, which outweighs the check box.
  content.settings.spectrumParms = true;
  EXPECT_TRUE(print(content).empty());
}

TEST_F(QuickPrintPageTest, DataLinesPastThePageGoOnFurtherPagesEachOnce) {
  QuickPrintContent content;
  content.settings.spectrumData = true;
  // Numbered rows, far more than one page holds, make a lost, repeated or swapped row visible.
  for (int i = 0; i < 600; ++i) content.dataLines.push_back("row " + std::to_string(i));
  const auto printed = print(content);
  std::vector<std::string> rows;
  int pages = 0;
  double lastTop = -1;
  for (const auto& record : printed) {
    if (record.kind == "page") {
      ++pages;
      // Heights start again at the top of a new page, so the comparison with the row above starts
      // again too.
      lastTop = -1;
      continue;
    }
    // Each data line is indented by eleven blanks, which are trimmed off again before the rows are
    // compared.
    EXPECT_TRUE(record.text.startsWith(QString(11, ' ') + "row ")) << record.text.toStdString();
    EXPECT_GT(record.rect.top(), lastTop);
    // One pixel is allowed for rounding at the lower edge.
    EXPECT_LE(record.rect.bottom(), device->printableArea().height() + 1);
    lastTop = record.rect.top();
    rows.push_back(record.text.trimmed().toStdString());
  }
  ASSERT_EQ(rows.size(), 600u);
  for (int i = 0; i < 600; ++i) EXPECT_EQ(rows[i], "row " + std::to_string(i));
  // The first page leaves no mark, so five marks mean at least six pages.
  EXPECT_GE(pages, 5);
}

TEST_F(QuickPrintPageTest, ThePictureIsPaintedCentredBelowTheHeader) {
  QByteArray svg;
  QBuffer buffer(&svg);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(400, 200));
  generator.setViewBox(QRect(0, 0, 400, 200));
  {
    // The painter lives in its own block because the SVG is complete only once painting has ended.
    QPainter painter(&generator);
    painter.fillRect(QRect(0, 0, 400, 200), Qt::blue);
  }
  QuickPrintContent content;
  // The header is printed as well, so that the picture has something to stand below.
  content.settings.companyHeader = content.settings.spectrumGraphic = true;
  content.settings.companyName = "Corvane";
  content.chartSvg = svg;
  print(content);
  // The picture may arrive as several shapes; their united rectangle is its extent on the page.
  QRectF picture;
  for (const auto& record : device->records())
    if (record.kind == "rect" || record.kind == "path") picture = picture.united(record.rect);
  ASSERT_FALSE(picture.isEmpty());
  const double pageWidth = 210 / 25.4 * 600;
  EXPECT_NEAR(picture.center().x(), pageWidth / 2, 3);
  // At the picture's own size: 15 twips a pixel.
  EXPECT_NEAR(picture.width(), QSvgRenderer(svg).defaultSize().width() * 15 * 600 / kTwipsPerInch, 3);
  // 200 twips, or 83.3 pixels at 600 dpi, is where the header starts, so the picture must begin
  // lower.
  EXPECT_GT(picture.top(), 200 * 600 / kTwipsPerInch);
}

}  // namespace
}  // namespace analysis::test
