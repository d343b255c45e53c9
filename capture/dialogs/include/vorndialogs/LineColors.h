#pragma once
// "Line Color Dialog": the 25 plot line colours of the program database's first colour row, which
// the viewer reads for its lines (swatch n is field C(n - 1), 0x00BBGGRR). "&Apply" stores them,
// "&Close" leaves without storing.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <memory>

#include "dao/Database.h"
#include "ui/Form.h"

namespace vorndialogs {

class LineColors final : public ui::Form {
 public:
  static constexpr int kSwatches = 25;

  explicit LineColors(std::shared_ptr<dao::Database> programDb);

  // The colour swatch n (from 1) shows.
  long colour(int swatch) const;

  QLabel* Heading;
  std::array<QFrame*, kSwatches> Shape1;
  std::array<QLabel*, kSwatches> Label1;
  std::array<QPushButton*, kSwatches> Cchange;
  QPushButton *CloseBtn, *ApplyBtn;

 protected:
  void formLoad() override;

 private:
  void paint(int index, long colour);
  void choose(int index);
  void apply();

  std::shared_ptr<dao::Database> programDb_;
  std::array<long, kSwatches> colours_{};
};

}  // namespace vorndialogs
