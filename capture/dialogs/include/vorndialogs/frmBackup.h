#pragma once
// "Backup the current database.": records in the registry a request to copy the open project
// database to a chosen file, which the start-up program carries out at its next run. The file
// that receives the copy may not be the database itself, by any name or link.
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <string>

#include "ui/Form.h"
#include "ui/TextBox.h"

namespace vorndialogs {

class frmBackup final : public ui::Form {
 public:
  // `projectPath` is the open project database, empty when none is open.
  explicit frmBackup(std::string projectPath);

  // Runs after the operator has confirmed, just before the request is written.
  std::function<void()> BeforeRequest;
  // The request was written; the dialog then hides itself.
  bool Recorded = false;

  QLabel* Label1;
  ui::TextBox* Backuptxt;
  QPushButton *DbBrowse, *CancelBtn, *UpdateBtn;

 protected:
  void formLoad() override;

 private:
  void browse();
  void backUpNow();

  std::string projectPath_;
};

// Shows the dialog modally over `owner`; true when the request was recorded.
bool RequestBackup(const std::string& projectPath, QWidget* owner, std::function<void()> beforeRequest);

}  // namespace vorndialogs
