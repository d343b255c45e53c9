#pragma once
// The two dialogs that ask for a document's name: "Enter Document Name" (name and
// description of a new document) and "Save As" (the name of an analysis document).
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>

#include "ui/Form.h"

namespace viewer {

class DocNameForm : public ui::Form {
 public:
  DocNameForm();

  QLineEdit& nameBox() { return *name_; }
  QPlainTextEdit& descriptionBox() { return *description_; }
  QPushButton& okButton() { return *ok_; }
  QPushButton& cancelButton() { return *cancel_; }

  // Shows the dialog over the owner until OK or Cancel; hands back both texts, whichever
  // was pressed, and answers true unless Cancel was.
  static bool GetDocName(std::string& name, std::string& description, QWidget* owner);

 protected:
  void queryUnload(bool& cancel) override;

 private:
  QLineEdit* name_;
  QPlainTextEdit* description_;
  QPushButton* ok_;
  QPushButton* cancel_;
  bool done_ = false;
  bool cancelled_ = false;
};

class GetEdocNameForm : public ui::Form {
 public:
  GetEdocNameForm();

  QLineEdit& nameBox() { return *name_; }
  QPushButton& okButton() { return *ok_; }
  QPushButton& cancelButton() { return *cancel_; }

  // True with the name confirmed; false, name unchanged, when cancelled or closed.
  static bool GetEdocName(std::string& name, QWidget* owner);

 private:
  QLineEdit* name_;
  QPushButton* ok_;
  QPushButton* cancel_;
  bool cancelled_ = true;
};

}  // namespace viewer
