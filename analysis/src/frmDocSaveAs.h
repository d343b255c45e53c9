#pragma once
// "Save As": the document file, name and description of an analysis to save under.
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <string>

#include "ui/ModalForm.h"

namespace analysis {

class frmDocSaveAs final : public ui::ModalForm {
 public:
  explicit frmDocSaveAs(QWidget* owner = nullptr);

  // Shows path, name and description and waits; true with the entered texts in `values` when
  // closed with "&Continue", false (values as they were) when closed otherwise.
  bool GetSaveAs(std::array<std::string, 3>& values);

  QLineEdit* MDBPathtxt;
  QLineEdit* Dnametxt;
  QLineEdit* Ddesctxt;
  QPushButton* Command1;
  QPushButton* OKBtn;
};

}  // namespace analysis
