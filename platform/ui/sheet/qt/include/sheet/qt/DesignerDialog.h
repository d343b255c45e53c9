#pragma once
// The workbook's own designer: the selection's format, the book's names, sheet names,
// protection, and the active sheet's page set-up. OK applies everything; a change the book
// refuses is shown and the dialog stays open.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include "sheet/Book.h"
#include "ui/DialogService.h"

namespace sheet {

class DesignerDialog : public QDialog, public ui::ModalDialog {
 public:
  explicit DesignerDialog(Book& book, QWidget* parent = nullptr);

  std::string name() const override { return windowTitle().toStdString(); }
  void runModal(const std::function<void()>& onShown) override;
  bool isShown() const override { return isVisible(); }
  void hide() override { reject(); }

  void accept() override;

  struct FormatPage {
    QLineEdit* fontName;
    QDoubleSpinBox* fontSize;
    QCheckBox *bold, *italic, *underline;
    QLineEdit* fontColour;
    QComboBox* numberFormat;
    QCheckBox* filled;
    QLineEdit* fillColour;
    QCheckBox *outline, *inner;
    QCheckBox *locked, *hidden;
  };
  struct PageSetup {
    QLineEdit *header, *footer;
    QCheckBox *headings, *gridLines, *landscape, *fitToPage;
    QSpinBox* scale;
  };
  FormatPage format;
  QTableWidget* names;
  QTableWidget* sheets;
  QCheckBox *sheetProtected, *bookProtected;
  PageSetup page;

 private:
  QWidget* formatTab();
  QWidget* namesTab();
  QWidget* sheetsTab();
  QWidget* protectionTab();
  QWidget* pageTab();
  void apply();

  Book& book_;
};

// Shows the designer for the book through the dialog service.
void launchDesigner(Book& book);

}  // namespace sheet
