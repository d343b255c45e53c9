/*
 * Builds the About window in its constructor: a framed column of text lines with a Close button
 * under it. One table pairs each label member with its object name and default text, and the map
 * handed in may replace a text by that object name.
 */
#include "vorndialogs/AboutBox.h"

#include <QGroupBox>
#include <QVBoxLayout>
#include <tuple>

namespace vorndialogs {

AboutBox::AboutBox(const std::map<std::string, std::string>& labels) : ui::Form("frmHelpInfo") {
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* frame = new QGroupBox("Information", this);
  auto* lines = new QVBoxLayout(frame);
  const std::tuple<QLabel**, const char*, const char*> design[] = {
      {&lblSoftTitle, "lblSoftTitle", "Vorn Capture"},
      {&LblVersionDate, "LblVersionDate", "Version V1.02   Date Jan 21, 2004"},
      {&lblWinComp, "lblWinComp", ""},
      {&LblSystemBus, "LblSystemBus", "ISA GPIO System bus"},
      {&lblJoyStick, "lblJoyStick", "USB Joystick interface"},
      {&lblMotionInt, "lblMotionInt", "Compumotor Ethernet 6KX Motion Control interface"},
  };
  for (const auto& [label, name, text] : design) {
    // A name found in the map wins even when its text is empty; a name in the map that matches no
    // row of the table is ignored.
    const auto given = labels.find(name);
    *label = new QLabel(given != labels.end() ? QString::fromStdString(given->second) : QString(text), frame);
    (*label)->setObjectName(name);
    lines->addWidget(*label);
  }
  layout->addWidget(frame);
  Close = new QPushButton("Close", this);
  Close->setObjectName("Close");
  layout->addWidget(Close, 0, Qt::AlignRight);
  connect(Close, &QPushButton::clicked, this, [this] { unload(); });
}

}  // namespace vorndialogs
