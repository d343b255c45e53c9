/*
 * Builds a dialog that edits the properties of an annotation reached through COM. fill copies the
 * annotation's values into the fields and applyTo writes fields back, both using the same name
 * tables to turn numbers into words and words into numbers. The two buttons only hide the form, so
 * the fields and DeleteTrue can still be read after it closes. fill also clears DeleteTrue, so it
 * must run before each new use.
 */
#include "TextPropForm.h"

#include <QLabel>
#include <array>
#include <cmath>
#include <optional>

#include "Access.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"
#include "vb/Conversions.h"

namespace viewer {
namespace {

struct Named {
  const char* name;
  LONG value;
};

// The numbers in these tables are the property values themselves, read and written unchanged; the
// order of the entries sets only the order in the lists.
constexpr std::array<Named, 3> kAlignments{{{"Left", 0}, {"Right", 1}, {"Center", 2}}};
// The dialog's colour names on the palette's indices; index 7 has no name here.
constexpr std::array<Named, 15> kColours{{{"Black", 0},
                                          {"Blue", 1},
                                          {"Green", 2},
                                          {"Cyan", 3},
                                          {"Red", 4},
                                          {"Magenta", 5},
                                          {"Brown", 6},
                                          {"Gray", 8},
                                          {"Light Blue", 9},
                                          {"Light Green", 10},
                                          {"Light Cyan", 11},
                                          {"Light Red", 12},
                                          {"Light Magenta", 13},
                                          {"Yellow", 14},
                                          {"White", 15}}};
constexpr std::array<Named, 2> kAngles{{{"Up", 0}, {"Normal", 90}}};
// The effects are separate choices, not flags to be added: 3 means "StrikeThrough", not bold with
// italic.
constexpr std::array<Named, 5> kEffects{
    {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"StrikeThrough", 3}, {"Under Line", 4}}};
// These are suggestions only; the font name is written as it stands in the box, whether listed or
// not.
constexpr std::array<const char*, 8> kFonts{"Times New Roman", "Arial", "Verdana", "Script",
                                            "Tahoma",          "OCR-A", "Marlett", "Impact"};

// Stops at the first match. With no match the box keeps its earlier text: colour 7 has no entry,
// so the previous name stays on show.
template <std::size_t N>
void showValue(QComboBox& box, const std::array<Named, N>& names, LONG value) {
  for (const Named& entry : names)
    if (entry.value == value) return box.setCurrentText(entry.name);
}

// The text must match an entry exactly, case included: "Light Red" gives 12, "light red" gives
// none. The boxes are editable, so typed text can fall outside the table.
template <std::size_t N>
std::optional<LONG> valueOf(const QComboBox& box, const std::array<Named, N>& names) {
  for (const Named& entry : names)
    if (box.currentText() == entry.name) return entry.value;
  return std::nullopt;
}

template <std::size_t N>
QComboBox* listOf(QWidget* parent, const std::array<Named, N>& names) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  for (const Named& entry : names) box->addItem(entry.name);
  // Qt selects the first item added to an empty box; clearing the text afterwards keeps that item
  // from looking like the annotation's value.
  box->setCurrentText("");
  return box;
}

// Every field shares one left edge and one size, in twips, and differs only in its top. Returning
// the widget in its own type lets creation and placing stand in one expression.
template <class W>
W* placed(W* widget, const char* name, int top) {
  widget->setObjectName(name);
  widget->setGeometry(ui::twipsToPixels(1320), ui::twipsToPixels(top), ui::twipsToPixels(2295), ui::twipsToPixels(315));
  return widget;
}

void label(QWidget* parent, const char* text, int top) {
  auto* shown = new QLabel(text, parent);
  shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The label ends at 60 + 1200 = 1260 twips, 60 short of the fields that placed starts at 1320.
  shown->setGeometry(ui::twipsToPixels(60), ui::twipsToPixels(top), ui::twipsToPixels(1200), ui::twipsToPixels(315));
}

// The getter hands over a string the caller must free; attach takes it over, so it is released
// once its text has been copied.
std::string textOf(IAnnotation& annotation, HRESULT (IAnnotation::*property)(BSTR*)) {
  return com::Bstr::attach(get(&annotation, property)).str();
}

}  // namespace

TextPropForm::TextPropForm() : ui::Form("frmTextProp") {
  setWindowTitle("Change Annotation Properties");
  // Customised hints with only a title leave the title bar without a close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  resize(3810, 3735);
  const std::array<const char*, 7> labels{
      "Caption:", "Text Alignment:", "Color:", "Angle:", "Font:", "Pitch:", "Effects:"};
  // Rows lie 405 twips apart from 120, so "Pitch:" at index 5 sits at 2145 and "Effects:" at 2550.
  // The tops given to the fields below must follow the same steps.
  for (std::size_t i = 0; i < labels.size(); ++i) label(this, labels[i], 120 + static_cast<int>(i) * 405);
  caption_ = placed(new QLineEdit(this), "Captiontxt", 120);
  alignment_ = placed(listOf(this, kAlignments), "AlignmentTxt", 525);
  colour_ = placed(listOf(this, kColours), "colortxt", 930);
  angle_ = placed(listOf(this, kAngles), "Angletxt", 1335);
  font_ = placed(new QComboBox(this), "Fonttxt", 1740);
  font_->setEditable(true);
  for (const char* name : kFonts) font_->addItem(name);
  font_->setCurrentText("");
  pitch_ = placed(new QLineEdit("8", this), "Pitchtxt", 2145);
  effects_ = placed(listOf(this, kEffects), "Effectstxt", 2550);
  delete_ = new QPushButton("Delete", this);
  delete_->setObjectName("DeleteBtn");
  delete_->setGeometry(ui::twipsToPixels(360), ui::twipsToPixels(3030), ui::twipsToPixels(1215),
                       ui::twipsToPixels(375));
  done_ = new QPushButton("&Done", this);
  done_->setObjectName("DoneBtn");
  done_->setGeometry(ui::twipsToPixels(2160), ui::twipsToPixels(3030), ui::twipsToPixels(1215), ui::twipsToPixels(375));
  connect(delete_, &QPushButton::clicked, this, ui::guarded([this] {
            // The flag is set before the form hides, so it already holds when the form has gone.
            DeleteTrue = true;
            hide();
          }));
  connect(done_, &QPushButton::clicked, this, ui::guarded([this] { hide(); }));
}

void TextPropForm::fill(IAnnotation& annotation) {
  caption_->setText(QString::fromStdString(textOf(annotation, &IAnnotation::get_Caption)));
  showValue(*alignment_, kAlignments, get(&annotation, &IAnnotation::get_Alignment));
  showValue(*colour_, kColours, get(&annotation, &IAnnotation::get_Color));
  showValue(*angle_, kAngles, get(&annotation, &IAnnotation::get_Angle));
  font_->setCurrentText(QString::fromStdString(textOf(annotation, &IAnnotation::get_FontName)));
  pitch_->setText(QString::number(get(&annotation, &IAnnotation::get_FontSize)));
  showValue(*effects_, kEffects, get(&annotation, &IAnnotation::get_Attribute));
  // Without this reset a Delete pressed for an earlier annotation would still count for this one.
  DeleteTrue = false;
}

// Each list property is written only when its box names an entry, so an empty or unknown text
// leaves the annotation's own value alone. The font has no such test and is written as it stands.
void TextPropForm::applyTo(IAnnotation& annotation) {
  if (auto value = valueOf(*alignment_, kAlignments)) COM_CHECK(annotation.put_Alignment(*value));
  if (auto value = valueOf(*colour_, kColours)) COM_CHECK(annotation.put_Color(*value));
  if (auto value = valueOf(*angle_, kAngles)) COM_CHECK(annotation.put_Angle(*value));
  COM_CHECK(annotation.put_FontName(com::Bstr(font_->currentText().toStdString())));
  // A pitch that is not a number keeps the size.
  const std::string pitch = pitch_->text().toStdString();
  if (vb::IsNumeric(pitch)) COM_CHECK(annotation.put_FontSize(vb::CLng(vb::CDbl(pitch))));
  if (auto value = valueOf(*effects_, kEffects)) COM_CHECK(annotation.put_Attribute(*value));
}

}  // namespace viewer
