/*
 * Implements the property accessors of the chart's pens, brushes, fonts, labels, titles, legend,
 * panel and aspect. A getter fetches the part through its slot and picks a value; a setter fetches
 * the part, edits that copy and stores it whole, so nothing is cached in the objects. Colours pass
 * through colourOf on the way in, and child objects are built by fieldOf and objectOf on a nested
 * slot. Conversions and index checks run before the store, so a call that fails in one of them
 * leaves the chart unchanged.
 */
#include "Objects.h"

namespace chart::automation {

namespace {

// T is deduced from the slot, so a caller names only the class to make, which must have a
// constructor taking Slot<T>.
template <class Object, class T>
com::ComPtr<Object> objectOf(Slot<T> slot) {
  return com::make<Object>(std::move(slot));
}

// The caller names T while V is deduced from the member pointer, so the field's declared type may
// differ from T as long as it binds to T&. The returned slot carries a copy of the outer one and
// stays usable after the parent object is gone.
template <class T, class Outer, class V>
Slot<T> fieldOf(const Slot<Outer>& outer, V Outer::*field) {
  return outer.template inner<T>([field](Outer& o) -> T& { return o.*field; });
}

}  // namespace

// Tries the signed type first and the unsigned one only if that fails. The unsigned value
// 0x8000000F is 2147483663, too large for VT_I4, so it takes the second conversion. Text such as
// "red" fits neither, and COM_CHECK then raises the error.
Colour colourOf(const VARIANT& value) {
  com::Variant bits;
  if (FAILED(VariantChangeType(&bits, &value, 0, VT_I4))) COM_CHECK(VariantChangeType(&bits, &value, 0, VT_UI4));
  // lVal and ulVal share storage in a VARIANT, so this reads the right bits after either
  // conversion: 2147483663 comes out as -2147483633.
  return bits.lVal;
}

LONG PenObject::color() { return slot_.read(&Pen::colour); }
// colourOf runs before write is entered, so a value that is no number fails before the pen is even
// fetched.
void PenObject::setColor(const VARIANT& Value) { slot_.write(&Pen::colour, colourOf(Value)); }
LONG PenObject::width() { return slot_.read(&Pen::width); }
void PenObject::setWidth(LONG Value) { slot_.write(&Pen::width, Value); }
// The cast changes the type and keeps the number, so a client sees the same value the model holds.
EChartPenStyle PenObject::style() { return static_cast<EChartPenStyle>(slot_.read(&Pen::style)); }
// No cast is needed here because Slot::write casts to the type of the field.
void PenObject::setStyle(EChartPenStyle Value) { slot_.write(&Pen::style, Value); }
bool PenObject::visible() { return slot_.read(&Pen::visible); }
void PenObject::setVisible(bool Value) { slot_.write(&Pen::visible, Value); }

// Brushes report colours unsigned and pens report them signed. The bits 0x80000005 read as
// 2147483653 here and as -2147483643 from a pen, so clients comparing the two must compare bits.
ULONG BrushObject::color() { return static_cast<ULONG>(slot_.read(&Brush::colour)); }
void BrushObject::setColor(const VARIANT& Value) { slot_.write(&Brush::colour, colourOf(Value)); }
EBrushStyle BrushObject::style() { return static_cast<EBrushStyle>(slot_.read(&Brush::style)); }
void BrushObject::setStyle(EBrushStyle Value) { slot_.write(&Brush::style, Value); }

com::Bstr FontObject::name() { return slot_.read(&ChartFont::name); }
void FontObject::setName(std::string_view Value) { slot_.write(&ChartFont::name, Value); }
LONG FontObject::size() { return slot_.read(&ChartFont::size); }
void FontObject::setSize(LONG Value) { slot_.write(&ChartFont::size, Value); }
bool FontObject::bold() { return slot_.read(&ChartFont::bold); }
void FontObject::setBold(bool Value) { slot_.write(&ChartFont::bold, Value); }
bool FontObject::italic() { return slot_.read(&ChartFont::italic); }
void FontObject::setItalic(bool Value) { slot_.write(&ChartFont::italic, Value); }
bool FontObject::underline() { return slot_.read(&ChartFont::underline); }
void FontObject::setUnderline(bool Value) { slot_.write(&ChartFont::underline, Value); }
bool FontObject::strikethrough() { return slot_.read(&ChartFont::strikethrough); }
void FontObject::setStrikethrough(bool Value) { slot_.write(&ChartFont::strikethrough, Value); }
SHORT FontObject::charset() { return slot_.read(&ChartFont::charset); }
void FontObject::setCharset(SHORT Value) { slot_.write(&ChartFont::charset, Value); }
LONG FontObject::color() { return slot_.read(&ChartFont::colour); }
void FontObject::setColor(const VARIANT& Value) { slot_.write(&ChartFont::colour, colourOf(Value)); }
// Computed by the font from its size. A size of 12 points reads as -16, since 12 * 96 / 72 is 16
// and the height is negated.
LONG FontObject::height() { return slot_.get().height(); }
// Changes the size, the other way round: a height of -24 gives 24 * 72 / 96 = 18 points. It calls
// a method of the font, which Slot::write cannot do with a member pointer, hence change.
void FontObject::setHeight(LONG Value) {
  slot_.change([&](ChartFont& f) { f.setHeight(Value); });
}

LONG AxisLabelsObject::angle() { return slot_.read(&AxisLabels::angle); }
void AxisLabelsObject::setAngle(LONG Value) { slot_.write(&AxisLabels::angle, Value); }
bool AxisLabelsObject::visible() { return slot_.read(&AxisLabels::visible); }
void AxisLabelsObject::setVisible(bool Value) { slot_.write(&AxisLabels::visible, Value); }
bool AxisLabelsObject::onAxis() { return slot_.read(&AxisLabels::onAxis); }
void AxisLabelsObject::setOnAxis(bool Value) { slot_.write(&AxisLabels::onAxis, Value); }
bool AxisLabelsObject::roundFirstLabel() { return slot_.read(&AxisLabels::roundFirstLabel); }
void AxisLabelsObject::setRoundFirstLabel(bool Value) { slot_.write(&AxisLabels::roundFirstLabel, Value); }
LONG AxisLabelsObject::separation() { return slot_.read(&AxisLabels::separation); }
void AxisLabelsObject::setSeparation(LONG Value) { slot_.write(&AxisLabels::separation, Value); }
LONG AxisLabelsObject::size() { return slot_.read(&AxisLabels::size); }
void AxisLabelsObject::setSize(LONG Value) { slot_.write(&AxisLabels::size, Value); }
EAxisLabelStyle AxisLabelsObject::style() { return static_cast<EAxisLabelStyle>(slot_.read(&AxisLabels::style)); }
void AxisLabelsObject::setStyle(EAxisLabelStyle Value) { slot_.write(&AxisLabels::style, Value); }
com::Bstr AxisLabelsObject::valueFormat() { return slot_.read(&AxisLabels::valueFormat); }
void AxisLabelsObject::setValueFormat(std::string_view Value) { slot_.write(&AxisLabels::valueFormat, Value); }
// Each call makes a new object, but all of them work on the same font. Storing a font fetches the
// labels again and replaces only their font, so label fields changed in the meantime are kept.
com::ComPtr<IChartFont> AxisLabelsObject::font() {
  return objectOf<FontObject>(fieldOf<ChartFont>(slot_, &AxisLabels::font));
}

LONG AxisTitleObject::angle() { return slot_.read(&AxisTitle::angle); }
void AxisTitleObject::setAngle(LONG Value) { slot_.write(&AxisTitle::angle, Value); }
com::Bstr AxisTitleObject::caption() { return slot_.read(&AxisTitle::caption); }
void AxisTitleObject::setCaption(std::string_view Value) { slot_.write(&AxisTitle::caption, Value); }
com::ComPtr<IChartFont> AxisTitleObject::font() {
  return objectOf<FontObject>(fieldOf<ChartFont>(slot_, &AxisTitle::font));
}

// Turns a client's index into a position in the list. With two lines, 0 and 1 pass while -1 and 2
// fail with DISP_E_BADINDEX; on an empty list even 0 fails. The sign is tested first, so the cast
// sees no negative number.
std::size_t StringsObject::checked(LONG index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= lines().size()) com::fail(DISP_E_BADINDEX);
  return static_cast<std::size_t>(index);
}

// The list returned by lines() is a temporary that ends with this statement, so the line has to
// become a Variant within it.
com::Variant StringsObject::item(LONG Index) { return com::Variant(lines()[checked(Index)]); }
// Both the index and the text are settled before change starts, so a bad index or a failed
// conversion stores nothing.
void StringsObject::setItem(LONG Index, const VARIANT& Value) {
  const std::size_t at = checked(Index);
  const std::string text = com::Variant(Value).toString();
  slot_.change([&](std::vector<std::string>& l) { l[at] = text; });
}
LONG StringsObject::count() { return static_cast<LONG>(lines().size()); }
// Returns the zero-based index of the new line: 0 when the list was empty, 1 for the next. The
// text is stored as one entry even if it contains line breaks.
LONG StringsObject::add(const VARIANT& AItem) {
  const std::string text = com::Variant(AItem).toString();
  slot_.change([&](std::vector<std::string>& l) { l.push_back(text); });
  // count() fetches the list again, so this has to follow the store.
  return count() - 1;
}
void StringsObject::clear() {
  slot_.change([](std::vector<std::string>& l) { l.clear(); });
}
void StringsObject::delete_(LONG Index) {
  const std::size_t at = checked(Index);
  slot_.change([&](std::vector<std::string>& l) { l.erase(l.begin() + static_cast<std::ptrdiff_t>(at)); });
}

bool TitlesObject::adjustFrame() { return slot_.read(&Titles::adjustFrame); }
void TitlesObject::setAdjustFrame(bool Value) { slot_.write(&Titles::adjustFrame, Value); }
ETitleAlignment TitlesObject::alignment() { return static_cast<ETitleAlignment>(slot_.read(&Titles::alignment)); }
void TitlesObject::setAlignment(ETitleAlignment Value) { slot_.write(&Titles::alignment, Value); }
bool TitlesObject::visible() { return slot_.read(&Titles::visible); }
void TitlesObject::setVisible(bool Value) { slot_.write(&Titles::visible, Value); }
// The title's colour is its brush's.
LONG TitlesObject::color() { return slot_.get().brush.colour; }
// The colour lies one level down, inside the brush, where a single member pointer cannot reach, so
// this uses change. The conversion happens inside the edit and still precedes the store.
void TitlesObject::setColor(const VARIANT& Value) {
  slot_.change([&](Titles& t) { t.brush.colour = colourOf(Value); });
}
// Adding a line through this object copies the list, appends to the copy, puts it into a fresh
// copy of the titles and stores that.
com::ComPtr<IStrings> TitlesObject::text() {
  return objectOf<StringsObject>(fieldOf<std::vector<std::string>>(slot_, &Titles::text));
}
// Works on the same brush as color() and setColor, so a colour set either way shows in both; only
// the sign of the number read differs.
com::ComPtr<IBrush> TitlesObject::brush() { return objectOf<BrushObject>(fieldOf<Brush>(slot_, &Titles::brush)); }
com::ComPtr<IChartFont> TitlesObject::font() { return objectOf<FontObject>(fieldOf<ChartFont>(slot_, &Titles::font)); }
com::ComPtr<IPen> TitlesObject::frame() { return objectOf<PenObject>(fieldOf<Pen>(slot_, &Titles::frame)); }

ELegendAlignment LegendObject::alignment() { return static_cast<ELegendAlignment>(slot_.read(&Legend::alignment)); }
void LegendObject::setAlignment(ELegendAlignment Value) { slot_.write(&Legend::alignment, Value); }
// Unsigned, as for a brush, although the legend keeps the colour in a field of its own.
ULONG LegendObject::color() { return static_cast<ULONG>(slot_.read(&Legend::colour)); }
void LegendObject::setColor(const VARIANT& Value) { slot_.write(&Legend::colour, colourOf(Value)); }
bool LegendObject::visible() { return slot_.read(&Legend::visible); }
void LegendObject::setVisible(bool Value) { slot_.write(&Legend::visible, Value); }
com::ComPtr<IChartFont> LegendObject::font() { return objectOf<FontObject>(fieldOf<ChartFont>(slot_, &Legend::font)); }
com::ComPtr<IPen> LegendObject::frame() { return objectOf<PenObject>(fieldOf<Pen>(slot_, &Legend::frame)); }

EPanelBevel PanelObject::bevelInner() { return static_cast<EPanelBevel>(slot_.read(&Panel::bevelInner)); }
void PanelObject::setBevelInner(EPanelBevel Value) { slot_.write(&Panel::bevelInner, Value); }
EPanelBevel PanelObject::bevelOuter() { return static_cast<EPanelBevel>(slot_.read(&Panel::bevelOuter)); }
void PanelObject::setBevelOuter(EPanelBevel Value) { slot_.write(&Panel::bevelOuter, Value); }
LONG PanelObject::bevelWidth() { return slot_.read(&Panel::bevelWidth); }
void PanelObject::setBevelWidth(LONG Value) { slot_.write(&Panel::bevelWidth, Value); }
LONG PanelObject::bevelOffset() { return slot_.read(&Panel::bevelOffset); }
void PanelObject::setBevelOffset(LONG Value) { slot_.write(&Panel::bevelOffset, Value); }
EBorderStyle PanelObject::borderStyle() { return static_cast<EBorderStyle>(slot_.read(&Panel::borderStyle)); }
void PanelObject::setBorderStyle(EBorderStyle Value) { slot_.write(&Panel::borderStyle, Value); }
ULONG PanelObject::color() { return static_cast<ULONG>(slot_.read(&Panel::colour)); }
void PanelObject::setColor(const VARIANT& Value) { slot_.write(&Panel::colour, colourOf(Value)); }
LONG PanelObject::marginLeft() { return slot_.read(&Panel::marginLeft); }
void PanelObject::setMarginLeft(LONG Value) { slot_.write(&Panel::marginLeft, Value); }
LONG PanelObject::marginTop() { return slot_.read(&Panel::marginTop); }
void PanelObject::setMarginTop(LONG Value) { slot_.write(&Panel::marginTop, Value); }
LONG PanelObject::marginRight() { return slot_.read(&Panel::marginRight); }
void PanelObject::setMarginRight(LONG Value) { slot_.write(&Panel::marginRight, Value); }
LONG PanelObject::marginBottom() { return slot_.read(&Panel::marginBottom); }
void PanelObject::setMarginBottom(LONG Value) { slot_.write(&Panel::marginBottom, Value); }
com::Bstr PanelObject::backImage() { return slot_.read(&Panel::backImage); }
void PanelObject::setBackImage(std::string_view Value) { slot_.write(&Panel::backImage, Value); }
// Takes the same path as setBackImage, so the panel's other fields are kept.
void PanelObject::backImageClear() { slot_.write(&Panel::backImage, std::string()); }

// The numbers of this object pass straight through, with no limit applied here. Each setter stores
// the whole Aspect, so setting rotation, elevation and zoom makes three separate stores.
bool AspectObject::applyZOrder() { return slot_.read(&Aspect::applyZOrder); }
void AspectObject::setApplyZOrder(bool Value) { slot_.write(&Aspect::applyZOrder, Value); }
LONG AspectObject::chart3DPercent() { return slot_.read(&Aspect::chart3DPercent); }
void AspectObject::setChart3DPercent(LONG Value) { slot_.write(&Aspect::chart3DPercent, Value); }
bool AspectObject::view3D() { return slot_.read(&Aspect::view3D); }
void AspectObject::setView3D(bool Value) { slot_.write(&Aspect::view3D, Value); }
LONG AspectObject::rotation() { return slot_.read(&Aspect::rotation); }
void AspectObject::setRotation(LONG Value) { slot_.write(&Aspect::rotation, Value); }
LONG AspectObject::elevation() { return slot_.read(&Aspect::elevation); }
void AspectObject::setElevation(LONG Value) { slot_.write(&Aspect::elevation, Value); }
LONG AspectObject::zoom() { return slot_.read(&Aspect::zoom); }
void AspectObject::setZoom(LONG Value) { slot_.write(&Aspect::zoom, Value); }
bool AspectObject::zoomText() { return slot_.read(&Aspect::zoomText); }
void AspectObject::setZoomText(bool Value) { slot_.write(&Aspect::zoomText, Value); }
LONG AspectObject::horizOffset() { return slot_.read(&Aspect::horizOffset); }
void AspectObject::setHorizOffset(LONG Value) { slot_.write(&Aspect::horizOffset, Value); }
LONG AspectObject::vertOffset() { return slot_.read(&Aspect::vertOffset); }
void AspectObject::setVertOffset(LONG Value) { slot_.write(&Aspect::vertOffset, Value); }
LONG AspectObject::tilt() { return slot_.read(&Aspect::tilt); }
void AspectObject::setTilt(LONG Value) { slot_.write(&Aspect::tilt, Value); }
bool AspectObject::orthogonal() { return slot_.read(&Aspect::orthogonal); }
void AspectObject::setOrthogonal(bool Value) { slot_.write(&Aspect::orthogonal, Value); }
LONG AspectObject::perspective() { return slot_.read(&Aspect::perspective); }
void AspectObject::setPerspective(LONG Value) { slot_.write(&Aspect::perspective, Value); }

}  // namespace chart::automation
