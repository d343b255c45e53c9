#pragma once
// "Quick Print Dialog": what a quick print shows, kept in "QPrint.ini" of the program folder.
// "Print" stores the settings and shows the page; "Advanced Print" opens the print layout designer.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>

#include "QPrintSettings.h"
#include "ui/Form.h"

namespace analysis {

class frmQPrntdlg final : public ui::Form {
 public:
  // `showPage` shows the page for the stored settings, `advanced` runs the print hook.
  frmQPrntdlg(std::filesystem::path folder, std::function<void(const QPrintSettings&)> showPage,
              std::function<void()> advanced);

  QPrintSettings Settings() const;
  void SetSettings(const QPrintSettings& settings);

  QCheckBox* Shead;
  QCheckBox* SGraphic;
  QCheckBox* Sparms;
  QCheckBox* SData;
  QLineEdit* CompanyName;
  QLineEdit* InfoLine1;
  QLineEdit* infoline2;
  QPushButton* PrintBtn;
  QPushButton* BtnAdvanced;

 protected:
  void formLoad() override;

 private:
  void print();

  std::filesystem::path folder_;
  std::function<void(const QPrintSettings&)> showPage_;
  std::function<void()> advanced_;
};

}  // namespace analysis
