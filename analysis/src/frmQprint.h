#pragma once
// The quick-print page: the header, the current spectrum's parameters, the chart picture
// "mychart.wmf" and the composition workbook "__S.xls" the print tool wrote, and its printing.
#include <QByteArray>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "QPrintSettings.h"
#include "com/Com.h"
#include "sheet/Book.h"
#include "sheet/qt/SheetView.h"
#include "ui/Form.h"
#include "ui/Printing.h"

namespace analysis {

// What a quick print puts on paper.
struct QuickPrintContent {
  QPrintSettings settings;
  bool hasSpectrum = false;
  std::array<std::string, 7> labels;  // as printed
  QByteArray chartSvg;                // empty: no picture
  std::vector<std::string> dataLines;
};

// Prints in twips: the header centred from Y 200, the parameter columns from X 1200, the picture
// centred, then the data lines; a line past the printable height goes on a new page.
void PrintQuickPage(ui::PrintJob& job, const QuickPrintContent& content);

class frmQprint final : public ui::Form {
 public:
  frmQprint();
  ~frmQprint() override;

  // Fills the page: the header from the settings, the labels from the spectrum (null: none), the
  // picture and workbook from the folder's two files, the workbook on sheet `sheet`.
  void Fill(const QPrintSettings& settings, IDispatch* spectrum, const std::filesystem::path& folder, long sheet);
  // What the page prints now.
  QuickPrintContent Content() const;
  // Prints on the default printer (a PDF file in the folder where no printer is set up).
  void PrintPage();

  QTextEdit* COHeader;
  std::array<QLabel*, 7> SStatX{};
  QLabel* SChart;
  sheet::SheetView* F1Book1;
  QPushButton* cmdbtn;

 private:
  sheet::Book book_;
  QPrintSettings settings_;
  std::array<std::string, 7> printedLabels_;
  bool hasSpectrum_ = false;
  QByteArray chartSvg_;
  std::filesystem::path folder_;
};

}  // namespace analysis
