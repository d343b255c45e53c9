/*
 * Draws an annotation's label and leader on the followed chart and carries edits back into the
 * annotation. The annotation holds energies and counts, while this object works in pixels: place
 * converts one way, writeBack the other, and both must apply the same spectrum shift. A drawing
 * runs place, then measure, then the visibility tests, and only then paints, because the label's
 * position depends on the measured size. Dragging enters through newXY, the dialog through
 * properties, and deletion ends in meDelete.
 */
#include "GtextObject.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "Access.h"
#include "OverlaySeries.h"
#include "TextPropForm.h"
#include "ViewCtlObject.h"
#include "ViewerPeers.h"
#include "chart/Chart.h"
#include "chart/QtCanvas.h"
#include "ui/DialogService.h"
#include "vb/Conversions.h"
#include "vb/Errors.h"
#include "vb/Format.h"
#include "viewer/Helpers.h"

namespace viewer {
namespace {

// Red sits in the lowest byte of a chart colour.
constexpr chart::Colour kPureRed = 0x0000FF;

std::string textOf(IAnnotation& annotation, HRESULT (IAnnotation::*property)(BSTR*)) {
  // The getter hands over a string the caller must free, so attach takes it over rather than
  // copying it.
  return com::Bstr::attach(get(&annotation, property)).str();
}

chart::ChartFont fontOf(IAnnotation& annotation) {
  chart::ChartFont font;
  font.name = textOf(annotation, &IAnnotation::get_FontName);
  font.size = static_cast<int>(get(&annotation, &IAnnotation::get_FontSize));
  // The attribute holds one style at a time, so bold and italic cannot be combined; any other
  // value gives plain text.
  switch (get(&annotation, &IAnnotation::get_Attribute)) {
    case 1: font.bold = true; break;
    case 2: font.italic = true; break;
    case 3: font.strikethrough = true; break;
    case 4: font.underline = true; break;
    default: break;
  }
  const LONG colour = get(&annotation, &IAnnotation::get_Color);
  // QBColor knows only the indices 0 to 15; for others the font keeps its default colour.
  if (colour >= 0 && colour < 16) font.colour = static_cast<chart::Colour>(QBColorValue(static_cast<SHORT>(colour)));
  return font;
}

// Added on the way from annotation to chart and subtracted on the way back; using it on one side
// only would make the label wander with every drag.
double shiftOf(ISpectrumDataset& dataset) {
  return get(&dataset, &ISpectrumDataset::get_XShift) + get(&dataset, &ISpectrumDataset::get_BEShift);
}

// Where the label's text starts and how far it is turned, for its angle and alignment.
struct Placement {
  double x;
  double y;
  double turn;
};

Placement placementOf(LONG angle, LONG alignment, double sdx, double sdy, double height, double width) {
  // Text turned by 90 degrees takes up its height horizontally. For angle 0, alignment 2, sdx 300
  // and height 16, x is 292; for another angle, alignment 3 and width 60, x is 240.
  const double extent = angle == 0 ? height : width;
  const double x = alignment == 1 ? sdx : alignment == 2 ? sdx - extent / 2 : sdx - extent;
  return angle == 0 ? Placement{x, sdy + 1, 90} : Placement{x, sdy - height, 0};
}

}  // namespace

void GtextObject::follow(std::shared_ptr<chart::Chart> chart) {
  drawing_.follow(std::move(chart), [this](chart::ChartCanvas& canvas) { afterDraw(canvas); });
}

// Without an annotation or spectrum the pixel positions stay as they are. XOffset and YOffset are
// converted just like the annotated point: they are absolute chart values, not distances from it.
void GtextObject::place() {
  if (!annot_ || !spec_) return;
  if (!drawing_.chart()) vb::raise(vb::kObjectNotSet);
  const chart::Series& first = drawing_.chart()->series(0);
  const double shift = shiftOf(*spec_);
  sx_ = static_cast<float>(first.calcXPos(get(annot_.get(), &IAnnotation::get_BeCoord) + shift));
  sy_ = static_cast<float>(first.calcYPos(get(annot_.get(), &IAnnotation::get_YCoord)));
  sdx_ = static_cast<float>(first.calcXPos(get(annot_.get(), &IAnnotation::get_XOffset) + shift));
  sdy_ = static_cast<float>(first.calcYPos(get(annot_.get(), &IAnnotation::get_YOffset)));
}

void GtextObject::measure(chart::Canvas& canvas) {
  canvas.setFont(fontOf(*annot_));
  const std::string caption = textOf(*annot_, &IAnnotation::get_Caption);
  // An empty caption means the energy is shown; a fixed sample text stands in for it, so the
  // measured size does not change with the energy.
  const chart::SizeF extent = canvas.textExtent(caption.empty() ? "384.35 EV" : caption);
  height_ = static_cast<SHORT>(std::lround(extent.height));
  width_ = static_cast<SHORT>(std::lround(extent.width));
}

double GtextObject::shownEnergy() {
  const double energy = get(annot_.get(), &IAnnotation::get_BeCoord);
  return spec_ ? energy + shiftOf(*spec_) : energy;
}

// An annotation at 284.3 without a caption, on a spectrum shifted by 0.5, reads "284.8 eV".
std::string GtextObject::labelText() {
  const std::string caption = textOf(*annot_, &IAnnotation::get_Caption);
  return caption.empty() ? vb::Format(shownEnergy(), "###.##") + " eV" : caption;
}

double GtextObject::depth() {
  if (!spec_) return 14;
  const auto binding = getObject(spec_.get(), &ISpectrumDataset::get_ObjectRef);
  if (!binding) vb::raise(vb::kObjectNotSet);
  const long index = com::getProperty(binding.get(), "grapharray").toLong();
  if (index <= 0) vb::raise(vb::kObjectNotSet);
  // The label's depth follows its spectrum's series: a z order of 2 gives 36. The index must be
  // above 0, otherwise the spectrum has no series to take a depth from.
  return 14.0 * drawing_.chart()->series(static_cast<std::size_t>(index)).zOrder() + 8;
}

void GtextObject::afterDraw(chart::ChartCanvas& canvas) {
  if (!annot_) return;
  // Position and size are refreshed before the visibility tests, so their properties are current
  // for a hidden label too.
  place();
  measure(canvas.canvas());
  if (spec_ && !flag(get(spec_.get(), &ISpectrumDataset::get_Visible))) return;
  if (!flag(get(annot_.get(), &IAnnotation::get_Visible))) return;
  // Asked for only after the visibility tests, since depth raises an error for a spectrum without
  // a series.
  const double z = depth();
  const Placement at = placementOf(get(annot_.get(), &IAnnotation::get_Angle),
                                   get(annot_.get(), &IAnnotation::get_Alignment), sdx_, sdy_, height_, width_);
  chart::ChartFont font = fontOf(*annot_);
  if (!atomid_.empty() && parenttype_ > 1) {
    // The limits themselves still count as inside: with a range of 530 to 534, a label at 534
    // keeps its colour and one at 535 turns red.
    const double energy = get(annot_.get(), &IAnnotation::get_BeCoord) + (spec_ ? shiftOf(*spec_) : 0);
    if (energy < atomLowbe_ || energy > atomHighBe_) font.colour = kPureRed;
  }
  const std::string text = labelText();
  const chart::PointF origin = drawing_.chart()->project(std::nearbyint(at.x), std::nearbyint(at.y), z);
  canvas.clipToAxes();
  canvas.setFont(font);
  // The leader runs to where the label could stand, apart from its neighbours and inside the plot.
  const chart::PointF moved = canvas.rotateLabel(origin.x, origin.y, text, at.turn);
  canvas.setBrush(chart::Brush{.colour = chart::clBlack});
  // The label has to be drawn first, because rotateLabel returns how far it was moved and the
  // leader's end is shifted by the same amount.
  canvas.lineWithZ(sx_, sy_, sdx_ + moved.x, sdy_ + moved.y, z);
  canvas.unclip();
}

void GtextObject::recalc() {
  if (!annot_) return;
  place();
  // Text is measured only where the process has fonts.
  if (!QGuiApplication::instance()) return;
  // The one-pixel image only gives the painter something to work on while text is measured. It is
  // declared first so that it outlives the painter.
  QImage scratch(1, 1, QImage::Format_ARGB32);
  QPainter painter(&scratch);
  chart::QtCanvas canvas(painter);
  measure(canvas);
}

// The reverse of place; annot_ must be set. An axis position of 285.0 with a shift of 0.5 is
// stored as 284.5, and heights are stored as whole numbers.
void GtextObject::writeBack() {
  if (!spec_) vb::raise(vb::kObjectNotSet);
  if (!drawing_.chart()) vb::raise(vb::kObjectNotSet);
  const double shift = shiftOf(*spec_);
  const chart::Axis& bottom = drawing_.chart()->bottomAxis();
  const chart::Axis& left = drawing_.chart()->leftAxis();
  const double beCoord = bottom.calcPosPoint(std::nearbyint(sx_)) - shift;
  const LONG yCoord = vb::CLng(left.calcPosPoint(std::nearbyint(sy_)));
  const double xOffset = bottom.calcPosPoint(std::nearbyint(sdx_)) - shift;
  const LONG yOffset = vb::CLng(left.calcPosPoint(std::nearbyint(sdy_)));
  // Stored only after all four values are known, so a failing conversion leaves the annotation
  // unchanged.
  COM_CHECK(annot_->put_BeCoord(beCoord));
  COM_CHECK(annot_->put_YCoord(yCoord));
  COM_CHECK(annot_->put_XOffset(xOffset));
  COM_CHECK(annot_->put_YOffset(yOffset));
}

// The flag picks the label point when true and the annotated point when false. writeBack then
// stores both, so the pixels of the point not moved must already be current.
bool GtextObject::newXY(SHORT* x, SHORT* y, VARIANT_BOOL* hf) {
  if (!annot_) return false;
  (flag(*hf) ? sdx_ : sx_) = *x;
  (flag(*hf) ? sdy_ : sy_) = *y;
  writeBack();
  return true;
}

void GtextObject::properties() {
  if (!annot_) vb::raise(vb::kObjectNotSet);
  // A reference of its own, so the annotation outlives any change to annot_ while the dialog is
  // open.
  const com::ComPtr<IAnnotation> annotation = annot_;
  if (drawing_.chart())
    drawing_.chart()->interaction.change([](chart::Interaction& how) { how.panning = chart::pmNone; });
  auto* form = new TextPropForm;
  form->place({});
  form->fill(*annotation);
  ui::dialogs().showModal(*form);
  const bool deleted = form->DeleteTrue;
  // Runs on every way out, including the early return and exceptions, so the form is unloaded last
  // and its fields can be read until then. Failures are caught inside because an exception leaving
  // a destructor would end the program.
  struct Finish {
    GtextObject& text;
    TextPropForm* form;
    ~Finish() {
      form->unload();
      skipFailure([&] {
        if (text.drawing_.chart())
          text.drawing_.chart()->interaction.change([](chart::Interaction& how) { how.panning = chart::pmBoth; });
      });
      skipFailure([] {
        if (auto* table = dynamic_cast<CompositionTablePeer*>(compositionTables().current())) table->RedrawComptable();
      });
    }
  } finish{*this, form};
  if (deleted) {
    // The chart is held here because follow(nullptr) lets go of it before the repaint that removes
    // the label from view. meDelete comes before the resets, as it needs both parent_ and annot_.
    const std::shared_ptr<chart::Chart> chart = drawing_.chart();
    meDelete();
    parent_ = com::Variant();
    annot_.reset();
    follow(nullptr);
    if (chart) chart->repaint();
    return;
  }
  const std::string caption = form->captionBox().text().toStdString();
  COM_CHECK(annotation->put_Caption(com::Bstr(caption)));
  // The caption is already stored, so a parent that does not accept the name does not stop the
  // rest.
  skipFailure([&] {
    com::putProperty(getObject(annotation.get(), &IAnnotation::get_Parent).get(), "DisplayName", com::Variant(caption));
  });
  // Only for a label with a movable lower end: an empty caption turns tracking on, a typed one
  // turns it off.
  if (lowerMovable_) evtrack_ = caption.empty();
  form->applyTo(*annotation);
  if (drawing_.chart()) drawing_.chart()->repaint();
}

// Does nothing without an owner or annotation, so a second call after deletion is harmless.
void GtextObject::meDelete() {
  IUnknown* owner = objectIn(&parent_);
  if (!owner || !annot_) return;
  const com::Variant annotations =
      com::getProperty(com::ComPtr<IUnknown>(owner).query<IDispatch>().get(), "Annotations");
  auto collection = com::ComPtr<IUnknown>(objectIn(&annotations)).query<IAnnotationCollection>();
  if (!collection) vb::raise(vb::kTypeMismatch);
  // COM promises equal pointers for the same object only for IUnknown, so both sides are compared
  // through it.
  const auto sought = annot_.query<IUnknown>();
  // Counting down keeps the remaining indices valid after a removal: taking out item 3 renumbers
  // only the items already visited.
  for (LONG a = countOf(collection.get()); a >= 1; --a) {
    auto item = itemOf<IAnnotation>(collection.get(), a);
    if (item.query<IUnknown>() == sought) COM_CHECK(collection->Remove(item.get()));
  }
}

com::Variant GtextObject::gsControl() { return chartObjectOf(drawing_.chart()); }

void GtextObject::setGSControl(const VARIANT& value) { follow(chartIn(value)); }

// Held without keeping the control alive.
void GtextObject::setViewer(IDispatch* value) {
  viewer_ = linkOf(value ? com::ComPtr<IDispatch>(value).query<_ViewCtl>().get() : nullptr);
}
com::ComPtr<IAnnotation> GtextObject::parentAnnot() { return annot_; }
void GtextObject::setParentAnnot(IAnnotation* value) { annot_ = value; }
com::Variant GtextObject::parent() { return parent_; }
void GtextObject::setParent(const VARIANT& value) { parent_ = com::Variant(value); }
SHORT GtextObject::parenttype() { return parenttype_; }
void GtextObject::setParenttype(SHORT value) { parenttype_ = value; }
com::ComPtr<ISpectrumDataset> GtextObject::spec() { return spec_; }
void GtextObject::setSpec(ISpectrumDataset* value) { spec_ = value; }
// Setting these pixel positions does not change the annotation. They reach it through newXY;
// otherwise the next place overwrites them.
float GtextObject::sx() { return sx_; }
void GtextObject::setSX(float value) { sx_ = value; }
float GtextObject::sy() { return sy_; }
void GtextObject::setSY(float value) { sy_ = value; }
float GtextObject::sdx() { return sdx_; }
void GtextObject::setSDX(float value) { sdx_ = value; }
float GtextObject::sdy() { return sdy_; }
void GtextObject::setSDY(float value) { sdy_ = value; }
// Both sizes are overwritten whenever the label is measured.
SHORT GtextObject::height() { return height_; }
void GtextObject::setHeight(SHORT value) { height_ = value; }
SHORT GtextObject::width() { return width_; }
void GtextObject::setWidth(SHORT value) { width_ = value; }
bool GtextObject::lowerMovable() { return lowerMovable_; }
void GtextObject::setLowerMovable(bool value) { lowerMovable_ = value; }
bool GtextObject::evtrack() { return evtrack_; }
void GtextObject::setEvtrack(bool value) { evtrack_ = value; }
com::Bstr GtextObject::atomid() { return com::Bstr(atomid_); }
void GtextObject::setAtomid(std::string_view value) { atomid_ = value; }
com::Bstr GtextObject::atomstr() { return com::Bstr(atomstr_); }
void GtextObject::setAtomstr(std::string_view value) { atomstr_ = value; }
double GtextObject::atomLowbe() { return atomLowbe_; }
void GtextObject::setAtomLowbe(double value) { atomLowbe_ = value; }
double GtextObject::atomHighBe() { return atomHighBe_; }
void GtextObject::setAtomHighBe(double value) { atomHighBe_ = value; }

}  // namespace viewer
