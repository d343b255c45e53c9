#include "vorndialogs/AboutBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vorndialogs {

AboutBox::AboutBox(const std::map<std::string, std::string>& labels) : ui::Form("frmHelpInfo") {
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* frame = new QGroupBox("Information", this);
  auto* lines = new QVBoxLayout(frame);
  for (const auto& [name, text] : labels) {
    auto* label = new QLabel(QString::fromStdString(text), frame);
    label->setObjectName(QString::fromStdString(name));
    lines->addWidget(label);
  }
  layout->addWidget(frame);
  Close = new QPushButton("Close", this);
  Close->setObjectName("Close");
  layout->addWidget(Close, 0, Qt::AlignRight);
  connect(Close, &QPushButton::clicked, this, [this] { unload(); });
}

}  // namespace vorndialogs
