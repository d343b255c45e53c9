/*
 * Offers the 16 palette colours as radio buttons and only hides when done, so that the caller can
 * still read selColor and cancelled afterwards.
 */
#include "Color16Form.h"

#include <QGridLayout>

#include "viewer/Helpers.h"

namespace viewer {

Color16Form::Color16Form() : ui::Form("frm16Color"), swatches_(new ui::OptionArray(this)) {
  setWindowTitle("Color Selector");
  auto* grid = new QGridLayout(this);
  for (std::int16_t i = 0; i < 16; ++i) {
    QRadioButton* swatch = swatches_->add(i, QString::fromStdString(QBColorName(i)), this);
    swatch->setObjectName(QString("CS%1").arg(i));
    // Fills two columns of eight, leaving row 8 to the buttons: swatch 11 goes to row 3, column 1.
    grid->addWidget(swatch, i % 8, i / 8);
  }
  apply_ = new QPushButton("&Apply", this);
  close_ = new QPushButton("&Close", this);
  grid->addWidget(apply_, 8, 0);
  grid->addWidget(close_, 8, 1);
  connect(apply_, &QPushButton::clicked, this, [this] { hide(); });
  connect(close_, &QPushButton::clicked, this, [this] {
    cancelled_ = true;
    hide();
  });
}

std::int32_t Color16Form::selColor() const {
  // A negative value means no swatch is checked and becomes 0.
  return QBColorValue(static_cast<std::int16_t>(std::max(swatches_->value(), 0)));
}

void Color16Form::queryUnload(bool& cancel) {
  // Closed by its frame it only hides, as "&Apply" does.
  if (!cancelled_ && isVisible()) {
    cancel = true;
    hide();
  }
}

}  // namespace viewer
