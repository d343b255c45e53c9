/*
 * Draws the signature file in use and its history files as curves in one chart, rebuilt from disk
 * whenever formLoad runs, while a legend callback replaces the chart's own labels by entry
 * position.
 */
#include "vorninstrument/frmShowAllSig.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include "ui/PlacedControls.h"
#include "SignatureChart.h"
#include "vorninstrument/Signature.h"

namespace vorninstrument {

frmShowAllSig::frmShowAllSig() : ui::Form("frmShowAllSig") {
  using namespace ui::controls;
  setWindowTitle("Signature History Dialog");
  resize(7200, 5400);
  Gctl = signatureChart(this, "Gctl", {8, 8, 464, 300}, true);
  Closebtn = button(this, "Closebtn", "Close", {384, 320, 88, 28});
  connect(Closebtn, &QPushButton::clicked, this, [this] { unload(); });
  Gctl->chart().legendText.add([this](int, int entry, std::string& text) {
    if (entry >= 0 && static_cast<std::size_t>(entry) < legendTexts.size()) text = legendTexts[entry];
  });
}

void frmShowAllSig::formLoad() {
  const auto path = signaturePathStoringDefault();
  ensureSignatureFile(path);
  auto& chart = Gctl->chart();
  chart.removeAllSeries();
  // Entry 0 names the current file and later entries follow historyFiles order, so each text must
  // be pushed in the order its curve is added; two history files give entries 0 to 2.
  legendTexts = {"Current"};
  chartFile(addCurve(chart, kFileCurveColour), path);
  for (const auto& history : historyFiles(path)) {
    chartFile(addCurve(chart, chart.freeSeriesColour(false)), history);
    const QDateTime modified = QFileInfo(QString::fromStdString(history.string())).lastModified();
    legendTexts.push_back(QLocale().toString(modified, QLocale::ShortFormat).toStdString());
  }
}

}  // namespace vorninstrument
