#pragma once
// "Change Color and Line Style": the colour (one of the 16 palette swatches) and the line
// style of one spectrum, stored in its "Color" and "LineStyle" entries by "&Apply".
#include <QPushButton>

#include "ViewerLink.h"
#include "com/Com.h"
#include "interfaces/Spectrel.h"
#include "ui/Form.h"
#include "ui/OptionArray.h"

namespace viewer {

class ColorForm : public ui::Form {
 public:
  ColorForm();

  // Shows the spectrum's entries: its colour's swatch, none for a colour outside the palette
  // (which "&Apply" then keeps), and its line style.
  void setSpec(ISpectrumDataset* spec);
  void setCdoc(const ViewerLink& control) { control_ = control; }

  ui::OptionArray& colours() { return *colours_; }
  ui::OptionArray& lineStyles() { return *styles_; }
  QPushButton& applyButton() { return *apply_; }
  QPushButton& closeButton() { return *close_; }

 private:
  void apply();

  com::ComPtr<ISpectrumDataset> spec_;
  ViewerLink control_;
  ui::OptionArray* colours_;
  ui::OptionArray* styles_;
  QPushButton* apply_;
  QPushButton* close_;
};

// Shows the shared form modal for the spectrum of the control.
void showColourForm(ISpectrumDataset* spec, const ViewerLink& control, QWidget* owner);

}  // namespace viewer
