#pragma once
// "Color Selector": one of the 16 palette colours; "&Apply" and "&Close" hide it, closing
// it by its frame counts as "&Apply".
#include <QPushButton>
#include <cstdint>

#include "ui/Form.h"
#include "ui/OptionArray.h"

namespace viewer {

class Color16Form : public ui::Form {
 public:
  Color16Form();

  // The colour of the first checked swatch; palette entry 0 when none is.
  std::int32_t selColor() const;
  // True when "&Close" hid the form.
  bool cancelled() const { return cancelled_; }

  ui::OptionArray& swatches() { return *swatches_; }
  QPushButton& applyButton() { return *apply_; }
  QPushButton& closeButton() { return *close_; }

 protected:
  void queryUnload(bool& cancel) override;

 private:
  ui::OptionArray* swatches_;
  QPushButton* apply_;
  QPushButton* close_;
  bool cancelled_ = false;
};

}  // namespace viewer
