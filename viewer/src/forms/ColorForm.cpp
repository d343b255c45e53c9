/*
 * Lets the user change the colour and line style stored in a dataset's properties. setSpec shows
 * the stored values as checked options, and apply writes the checked ones back, then has the
 * dataset's binding and the viewer control refresh themselves. The form holds the control through
 * a weak link, so it can outlive it. Most steps tolerate failure, so a dataset without a drawing
 * can still have its properties changed.
 */
#include "ColorForm.h"

#include <QButtonGroup>
#include <QGridLayout>

#include "Access.h"
#include "ViewCtlObject.h"
#include "ui/Forms.h"
#include "ui/SlotGuard.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

constexpr const char* kName = "frmColor";
const char* const kLineStyles[] = {"Solid", "Dashed", "Dot", "Dash Dot", "Dash Dot Dot", "Clear", "Inside Frame"};

// Colours keep red in the lowest byte, while a style sheet wants it first: 0x0000FF becomes
// "#ff0000".
QString swatchStyle(std::int32_t colour) {
  return QString("background-color: #%1%2%3")
      .arg(colour & 0xFF, 2, 16, QChar('0'))
      .arg((colour >> 8) & 0xFF, 2, 16, QChar('0'))
      .arg((colour >> 16) & 0xFF, 2, 16, QChar('0'));
}

// No option of the array stays checked.
void uncheck(ui::OptionArray& options) {
  // An exclusive button group does not let its checked button be unchecked, so exclusivity is
  // lifted for that moment and then restored.
  QRadioButton* checked = options.value() >= 0 ? options.option(options.value()) : nullptr;
  if (!checked) return;
  checked->group()->setExclusive(false);
  checked->setChecked(false);
  checked->group()->setExclusive(true);
}

}  // namespace

ColorForm::ColorForm() : ui::Form(kName), colours_(new ui::OptionArray(this)), styles_(new ui::OptionArray(this)) {
  setWindowTitle("Change Color and Line Style");
  auto* grid = new QGridLayout(this);
  for (std::int16_t i = 0; i < 16; ++i) {
    QRadioButton* swatch = colours_->add(i, QString::fromStdString(QBColorName(i)), this);
    swatch->setObjectName(QString("CS%1").arg(i));
    swatch->setStyleSheet(swatchStyle(QBColorValue(i)));
    grid->addWidget(swatch, i % 8, i / 8);
  }
  for (int s = 0; s < 7; ++s) grid->addWidget(styles_->add(s, kLineStyles[s], this), s, 2);
  apply_ = new QPushButton("&Apply", this);
  close_ = new QPushButton("&Close", this);
  grid->addWidget(apply_, 8, 0);
  grid->addWidget(close_, 8, 1);
  connect(apply_, &QPushButton::clicked, this, [this] { ui::runGuarded([&] { apply(); }); });
  connect(close_, &QPushButton::clicked, this, [this] { unload(); });
}

void ColorForm::setSpec(ISpectrumDataset* spec) {
  // Null is stored too, which makes apply do nothing.
  spec_ = spec;
  if (!spec) return;
  skipFailure([&] {
    auto properties = getObject(spec, &ISpectrumDataset::get_Properties);
    const com::Variant colour = GetPropertyOr(properties.get(), "Color", com::Variant(QBColorValue(0)));
    const long value = colour.toLong();
    // Clearing first means that a colour outside the palette leaves no swatch checked; apply
    // relies on that to keep such a colour.
    uncheck(*colours_);
    for (std::int16_t i = 0; i < 16; ++i)
      if (QBColorValue(i) == value) {
        colours_->setValue(i);
        break;
      }
    const long style = GetPropertyOr(properties.get(), "LineStyle", com::Variant(0)).toLong();
    // The valid numbers are the positions in kLineStyles, 0 to 6.
    if (style >= 0 && style <= 6)
      styles_->setValue(static_cast<int>(style));
    else
      uncheck(*styles_);
  });
}

void ColorForm::apply() {
  if (!spec_) return;
  skipFailure([&] {
    auto properties = getObject(spec_.get(), &ISpectrumDataset::get_Properties);
    // A colour outside the palette stays until a swatch is chosen.
    if (colours_->value() >= 0)
      PutElseAdd(properties.get(), "Color",
                 com::Variant(static_cast<LONG>(QBColorValue(static_cast<std::int16_t>(colours_->value())))));
    // With no style checked the negative value is raised to 0, so "Solid" is stored.
    PutElseAdd(properties.get(), "LineStyle", com::Variant(static_cast<SHORT>(std::max(styles_->value(), 0))));
  });
  skipFailure([&] { com::callMethod(bindingOf(spec_.get()).get(), "DataUpdate"); });
  // The link yields null once the control has gone; the properties are then stored without a
  // repaint.
  if (ViewCtlObject* control = viewerOf(control_)) {
    // Assigns the current spectrum to itself in order to run the setter again.
    skipFailure([&] { control->setCSpectrum(control->cSpectrum().get()); });
    skipFailure([&] { com::callMethod(control->miGSControl().get(), "Repaint"); });
  }
}

void showColourForm(ISpectrumDataset* spec, const ViewerLink& control, QWidget* owner) {
  ui::forms().define(kName, [] { return new ColorForm; });
  // The cast is to a reference, so a form of another type under this name raises std::bad_cast
  // instead of giving null.
  auto& form = dynamic_cast<ColorForm&>(ui::forms().load(kName));
  // The dataset and the control are set before the form is shown, because apply reads both.
  form.setSpec(spec);
  form.setCdoc(control);
  form.show(true, owner);
}

}  // namespace viewer
