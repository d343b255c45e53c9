/*
 * Lets the user edit the Scofield table of the program database in a grid with a navigator below
 * it. Load registers the form's factory and returns the loaded form, formLoad binds the grid to
 * the query, and resizeEvent places the widgets. The layout is worked out in twips and converted
 * to pixels only when it is applied. Done saves a changed row before unloading, and the data
 * control can refuse the unload.
 */
#include "vornexport/frmScofield.h"

#include <QResizeEvent>

#include "ui/Forms.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"
#include "vorncore/ProgramDatabase.h"

namespace vornexport {
namespace {

constexpr const char* kName = "frmScofield";
// In twips, like the gaps below; the inner width and height must both exceed it before anything is
// laid out.
constexpr int kSmallest = 2000;
constexpr int kGap = 20;
constexpr int kGridGap = 40;

// Captions and fields, in the grid's order.
constexpr std::pair<const char*, const char*> kColumns[] = {
    {"Element", "Element"}, {"Atomic", "Atomic"}, {"TipicalEv", "TipicalEv"}, {"CrossSec", "CrossSec"},  {"Lbe", "Lbe"},
    {"Ube", "Ube"},         {"Symbol", "Symol"},  {"Name", "Name"},           {"Principle", "Principle"}};

QRect pixels(QRect twips) {
  return {ui::twipsToPixels(twips.x()), ui::twipsToPixels(twips.y()), ui::twipsToPixels(twips.width()),
          ui::twipsToPixels(twips.height())};
}

QPoint pixels(QPoint twips) { return {ui::twipsToPixels(twips.x()), ui::twipsToPixels(twips.y())}; }

QSize twips(QSize pixels) { return {ui::pixelsToTwips(pixels.width()), ui::pixelsToTwips(pixels.height())}; }

}  // namespace

// Stacks the grid over the navigator and puts Done in the lower right corner. For an inner size of
// 9000 by 6000, a button of 1365 by 435 and a navigator 405 high, the grid is 6000 - 435 - 405 -
// 40 = 5120 high, the navigator starts at 5120 and Done sits at 7615, 5545. A side of exactly 2000
// gives no layout.
std::optional<ScofieldLayout> scofieldLayout(QSize inner, QSize done, int navigatorHeight) {
  if (inner.width() <= kSmallest || inner.height() <= kSmallest) return std::nullopt;
  const int gridHeight = inner.height() - done.height() - navigatorHeight - kGridGap;
  return ScofieldLayout{{0, 0, inner.width(), gridHeight},
                        {inner.width() - done.width() - kGap, inner.height() - done.height() - kGap},
                        {0, gridHeight}};
}

frmScofield& frmScofield::Load() {
  ui::forms().define(kName, [] { return new frmScofield; });
  // The cast to a reference throws std::bad_cast if the form under this name is of another type.
  return dynamic_cast<frmScofield&>(ui::forms().load(kName));
}

frmScofield::frmScofield() : ui::Form(kName) {
  setWindowTitle("Scofield Table Editor");
  Data1 = new ui::data::DataControl(this);
  Data1->setObjectName("Data1");
  Data1->hide();
  SSDBGrid1 = new ui::data::BoundGrid(this);
  SSDBGrid1->setObjectName("SSDBGrid1");
  SSDBGrid1->setToolTip("Scofield Table");
  SSDBData1 = new ui::data::Navigator(*Data1, this);
  SSDBData1->setObjectName("SSDBData1");
  SSDBData1->Caption("Scofield Navigator");
  SSDBData1->setGeometry(0, 0, ui::twipsToPixels(4500), ui::twipsToPixels(405));
  UpdateBtn = new QPushButton("&Done", this);
  UpdateBtn->setObjectName("UpdateBtn");
  UpdateBtn->resize(ui::twipsToPixels(1365), ui::twipsToPixels(435));
  connect(UpdateBtn, &QPushButton::clicked, this, ui::guarded([this] { done(); }));
  // Comes after the widgets are made, because resizeEvent uses the grid, the navigator and the
  // button without testing them.
  resize(9000, 6000);
}

void frmScofield::formLoad() {
  Data1->DatabaseName(vorncore::programFile("programdb.mdb"));
  Data1->Exclusive(false);
  Data1->ReadOnly(false);
  Data1->RecordSource("select * from Scofield");
  std::vector<ui::data::BoundColumn> columns;
  for (const auto& [caption, field] : kColumns) {
    columns.emplace_back();
    columns.back().Caption = caption;
    columns.back().DataField = field;
  }
  SSDBGrid1->setColumns(std::move(columns));
  SSDBGrid1->DataSource(Data1);
  // Refresh comes last, once the database, the query, the columns and the grid's source are set.
  Data1->Refresh();
}

void frmScofield::showEvent(QShowEvent* event) {
  ui::Form::showEvent(event);
  // Subtracting the centre of the form's own rectangle puts its middle over the middle of the
  // owner's window. Without a parent the position is left alone.
  if (auto* owner = parentWidget()) QWidget::move(owner->window()->frameGeometry().center() - rect().center());
}

void frmScofield::resizeEvent(QResizeEvent* event) {
  ui::Form::resizeEvent(event);
  const auto layout =
      scofieldLayout(twips(event->size()), twips(UpdateBtn->size()), ui::pixelsToTwips(SSDBData1->height()));
  // In a window that is too small the widgets keep their last places.
  if (!layout) return;
  SSDBGrid1->setGeometry(pixels(layout->grid));
  UpdateBtn->move(pixels(layout->done));
  SSDBData1->move(pixels(layout->navigator));
}

void frmScofield::done() {
  // A row still being edited is written first, so Done does not depend on the user leaving the
  // row.
  if (Data1->rowChanged()) Data1->UpdateRecord();
  unload();
}

// The data control answers whether closing may go on, and cancel is the opposite of that.
void frmScofield::queryUnload(bool& cancel) { cancel = !Data1->queryUnload(); }

}  // namespace vornexport
