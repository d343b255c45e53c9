#pragma once
// "Layoutor Preferences": the settings of both table text boxes (font, background, whether
// the table makes itself, the columns shown), edited on copies and written to the settings
// file on OK.
#include <QLabel>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "fs/IniFile.h"
#include "layoutor/TextBoxPref.h"
#include "sheet/Book.h"
#include "ui/ModalForm.h"
#include "ui/Timer.h"

class QCheckBox;
class QPushButton;

namespace sheet {
class SheetView;
}
namespace ui {
class OptionArray;
class PageControl;
}  // namespace ui

namespace layoutor {

// The palette of the background colours, 0x00BBGGRR, 8 a row.
extern const std::array<std::int32_t, 48> kBackgroundPalette;

// The face name, size and styles, e.g. "Font: DejaVu Sans, 12 pt, bold, italic".
std::string FontText(const TextFont& font);
QFont QFontOf(const TextFont& font);
// A colour number 0x00BBGGRR.
QColor QColourOf(std::int32_t bgr);

class TPagesDlg : public ui::ModalForm {
 public:
  static constexpr int kNoSwatch = -1;

  // Reads both boxes from the file, which must outlive the dialog.
  TPagesDlg(QWidget* owner, fs::IniFile& ini);
  // Refuses: throws std::logic_error "Private constructor of TPagesDlg called".
  explicit TPagesDlg(QWidget* owner);
  ~TPagesDlg() override;

  // On OK both boxes are written to the file before it returns.
  int ShowModal();

  const TextBoxPref& PeakFit() const { return *peakFit_; }
  const TextBoxPref& Composition() const { return *composition_; }
  // The palette index marked, or kNoSwatch.
  int SelectedSwatch() const { return selected_; }
  QWidget* Swatch(int index) const { return swatches_.at(index); }

  ui::PageControl* PageControl1;
  ui::OptionArray* RGApply;
  QPushButton* BtnBoth;
  QCheckBox* CBAutoGenerate;
  ui::OptionArray* RGBkMode;
  QWidget* BackgroundColors;
  QWidget* SelectionFrame;
  QWidget* HighlightMark;
  QLabel* SampleLabel;
  QLabel* FontLabel;
  QPushButton* BtnFont;
  sheet::SheetView* bkCol;
  QPushButton* BtnIni;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  ui::Timer Timer1;
  sheet::Book ColumnBook;

 private:
  struct Built {};
  TPagesDlg(QWidget* owner, Built);

  // The settings of the box chosen in "Settings For".
  TextBoxPref& Shown();
  QWidget* ChartPage();
  QWidget* TextBoxPage();
  QWidget* BottomPanel();
  void BuildColumnGrid();

  void ShowSettings();
  void ShowFont(const TextFont& font);
  void ShowMode(int mode);
  void SelectSwatch(int index);
  void RefreshGrid();

  void RGApplyClick();
  void BtnBothClick();
  void CBAutoGenerateClick();
  void RGBkModeClick(int mode);
  void ShapeMouseUp(QWidget* shape);
  void BtnFontClick();
  void bkColStartEdit(std::string& text, bool& cancel);
  void bkColEndEdit(std::string& text, bool& cancel);
  void Timer1Timer();
  void BtnIniClick();

  fs::IniFile* ini_ = nullptr;
  std::unique_ptr<TextBoxPref> peakFit_;
  std::unique_ptr<TextBoxPref> composition_;
  std::array<QWidget*, 48> swatches_{};
  int selected_ = 0;
};

}  // namespace layoutor
