#pragma once
// The project pane's window: the path box and the three buttons above the project browser,
// which is made by its ProgID and fills the rest.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/HostedControls.h"

namespace serialize {

class PaneWindow : public QWidget {
 public:
  PaneWindow();

  QLabel* Label1;
  QLineEdit* projecttxt;
  QPushButton* RefreshBtn;
  QPushButton* ReplaceBtn;
  QPushButton* PasteBtn;
  ui::ControlHost* PrjBrowse1;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace serialize
