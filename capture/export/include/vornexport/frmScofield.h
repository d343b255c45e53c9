#pragma once
// "Scofield Table Editor": the rows of the program database's cross-section table in a bound
// grid. A line is known by its row position, so rows are neither added nor deleted; "&Done" and
// the close box both store a pending change of the current row.
#include <QPushButton>
#include <QRect>
#include <optional>

#include "data/BoundGrid.h"
#include "data/DataControl.h"
#include "data/Navigator.h"
#include "ui/Form.h"

namespace vornexport {

// Places in twips of the form's inner area.
struct ScofieldLayout {
  QRect grid;
  QPoint done;
  QPoint navigator;
  bool operator==(const ScofieldLayout&) const = default;
};

// None while the inner area is 2000 twips wide or high or less.
std::optional<ScofieldLayout> scofieldLayout(QSize inner, QSize done, int navigatorHeight);

class frmScofield final : public ui::Form {
 public:
  // The loaded editor, loading it (and its rows) when it is not.
  static frmScofield& Load();

  frmScofield();

  ui::data::DataControl* Data1;
  ui::data::BoundGrid* SSDBGrid1;
  ui::data::Navigator* SSDBData1;
  QPushButton* UpdateBtn;

 protected:
  void formLoad() override;
  void queryUnload(bool& cancel) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void done();
};

}  // namespace vornexport
