/*
 * Shows a grid of numbered colour swatches and keeps their colours in one row of the program
 * database. The constructor paints the design's colours, formLoad paints the stored ones over
 * them, and choose changes a swatch in memory; only apply writes to the database. paint sets both
 * colours_ and the frame's palette, so the two stay in step as long as changes go through it.
 */
#include "vorndialogs/LineColors.h"

#include <string>

#include "Controls.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "ui/SlotGuard.h"

namespace vorndialogs {
namespace {

constexpr const char* kColourQuery = "qrytblcolor";
constexpr int kRowsPerColumn = 10;

// The design's colours, before a row is stored: the basic colours in turn.
constexpr long kDesignColours[] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,
                                   0x000080, 0x008000, 0x800000, 0x008080, 0x800080, 0x808000, 0x808080,
                                   0x0080FF, 0x80FF00, 0xFF0080, 0x4040C0, 0x40C040, 0xC04040, 0x2060A0,
                                   0x60A020, 0xA02060, 0x404040, 0xC0C0C0};
static_assert(std::size(kDesignColours) == LineColors::kSwatches);

// Field names count from 0, C0 to C24, while the labels on screen and colour() count from 1.
std::string fieldOf(int index) { return "C" + std::to_string(index); }

}  // namespace

LineColors::LineColors(std::shared_ptr<dao::Database> programDb)
    : ui::Form("LineColors"), programDb_(std::move(programDb)) {
  using namespace controls;
  setWindowTitle("Line Color Dialog");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(390, 330);
  Heading = label(this, "Heading", "Line Colors", {10, 6, 200, 20});
  for (int i = 0; i < kSwatches; ++i) {
    // Fills downwards, ten to a column: index 13 falls in column 1, row 3, at left 135 and top
    // 104.
    const int left = 10 + (i / kRowsPerColumn) * 125;
    const int top = 32 + (i % kRowsPerColumn) * 24;
    const std::string number = std::to_string(i + 1);
    Label1[i] = label(this, ("Label1" + std::to_string(i)).c_str(), number.c_str(), {left, top, 22, 20});
    Shape1[i] = placed(new QFrame(this), ("Shape1" + std::to_string(i)).c_str(), {left + 24, top, 60, 20});
    Shape1[i]->setFrameShape(QFrame::Box);
    Shape1[i]->setAutoFillBackground(true);
    Cchange[i] = button(this, ("Cchange" + std::to_string(i)).c_str(), "...", {left + 88, top, 26, 20});
    Cchange[i]->setFlat(true);
    connect(Cchange[i], &QPushButton::clicked, this, ui::guarded([this, i] { choose(i); }));
    paint(i, kDesignColours[i]);
  }
  CloseBtn = button(this, "CloseBtn", "&Close", {290, 290, 90, 28});
  ApplyBtn = button(this, "ApplyBtn", "&Apply", {190, 290, 90, 28});
  connect(CloseBtn, &QPushButton::clicked, this, [this] { unload(); });
  connect(ApplyBtn, &QPushButton::clicked, this, ui::guarded([this] { apply(); }));
}

// Takes the number shown beside the swatch, from 1; 0 or a number past the last one makes at()
// throw.
long LineColors::colour(int swatch) const { return colours_.at(static_cast<std::size_t>(swatch - 1)); }

void LineColors::formLoad() {
  auto rows = programDb_->OpenRecordset(kColourQuery, dao::dbOpenDynaset);
  if (rows->Eof()) return;
  for (int i = 0; i < kSwatches; ++i) {
    const com::Variant value = (*rows)[fieldOf(i)].Value();
    // A null field leaves the design's colour in place, as a query without rows does for all
    // swatches.
    if (!value.isNull()) paint(i, value.toLong());
  }
}

void LineColors::paint(int index, long colour) {
  colours_[static_cast<std::size_t>(index)] = colour;
  QPalette palette = Shape1[index]->palette();
  // The low byte is red and the third byte blue, the reverse of the usual RRGGBB order: 0x2060A0
  // gives red 160, green 96, blue 32.
  palette.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  Shape1[index]->setPalette(palette);
}

// A cancelled colour dialog leaves the swatch as it was.
void LineColors::choose(int index) {
  if (const auto chosen = ui::dialogs().chooseColour(colours_[static_cast<std::size_t>(index)])) paint(index, *chosen);
}

void LineColors::apply() {
  auto rows = programDb_->OpenRecordset(kColourQuery, dao::dbOpenDynaset);
  // The first row is reused when there is one, so applying again does not add rows.
  if (rows->Eof())
    rows->AddNew();
  else
    rows->Edit();
  for (int i = 0; i < kSwatches; ++i) (*rows)[fieldOf(i)] = com::Variant(static_cast<LONG>(colours_[i]));
  rows->Update();
  rows->Close();
}

}  // namespace vorndialogs
