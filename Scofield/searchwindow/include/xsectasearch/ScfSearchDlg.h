#pragma once
// The form "Locate Scofield Table": the file of the table to load, or the built-in values.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "xsectacore/ScofileSearch.h"
#include "ui/Form.h"

class TScofileSearchForm final : public ui::Form, public ScofileSearchDialog {
 public:
  static constexpr int mrYes = 6;
  static constexpr int mrCancel = 2;

  TScofileSearchForm();

  ui::ModalDialog& modal() override { return *this; }
  void setFileName(const std::string& path) override;
  std::string fileName() const override;
  bool hideNextTime() const override;
  bool loadChosen() const override { return modalResult_ == mrYes; }

  QTableWidget* StringGrid1;
  QLineEdit* FileNameEdit;
  QPushButton* BtnBrowse;
  QPushButton* BtnLoad;
  QPushButton* BtnCancel;
  QCheckBox* ChkBxHide;

 protected:
  void showEvent(QShowEvent* event) override;
  // The close box cancels; the form stays for its owner to show again or destroy.
  void queryUnload(bool& cancel) override;

 private:
  void BtnBrowseClick();
  void closeWith(int result);

  int modalResult_ = mrCancel;
};

// The module's entry point, found by this name: the form, or null without a widget application.
extern "C" ScofileSearchDialog* XsectaMakeSearchForm();
