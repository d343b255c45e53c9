#pragma once
// The document control's window: the four name boxes, the region parameter panel and the
// scan list, placed in twips at the design size 10425 x 4350.
#include <QGroupBox>
#include <QLabel>
#include <vector>
#include <QListWidget>
#include <QWidget>
#include <functional>

#include "grid/Sheet.h"
#include "grid/SheetView.h"
#include "ui/TextBox.h"

namespace viewer {

class DocCtlWindow : public QWidget {
 public:
  static constexpr int kDesignWidth = 10425;
  static constexpr int kDesignHeight = 4350;

  explicit DocCtlWindow(ui::grid::Sheet& sheet);

  ui::TextBox* ProjNameTxt;
  ui::TextBox* ExpNameTxt;
  ui::TextBox* ExpDescTxt;
  ui::TextBox* AnalysisNameTxt;
  QGroupBox* Frame1;
  QListWidget* fpList1;
  ui::grid::SheetView* Scanlist;

  // The scan list below the analysis box, down to the window's foot; in twips.
  void arrange();
  int scanListTopTwips() const { return scanListTop_; }
  int scanListHeightTwips() const { return scanListHeight_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* label(const char* text, int left, int top, int width, int height, bool rightAligned, QWidget* parent);
  ui::TextBox* textBox(int left, int top, int maxLength, const char* tip);
  // The name labels grow to their texts in the machine's font; what lies right of them moves over.
  void fitNameLabels(const std::vector<QLabel*>& labels);

  int scanListTop_ = 1440;
  int scanListHeight_ = 2745;
};

}  // namespace viewer
