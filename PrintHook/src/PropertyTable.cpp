// The 74 property classes as one table per kind of chart object: key, default, variant type,
// the chart's getter and setter and the call texts that name them when they fail.
#include <string_view>
#include <type_traits>
#include <variant>

#include "chart/Axis.h"
#include "com/ComError.h"
#include "layoutor/PropInterfaces.h"

namespace PH_PropSettings {
namespace {

template <class I, class T>
struct Descriptor {
  // Names the property in the error that SetValue throws for a value that does not convert, as in
  // "The value does not suit TAxisMaximum".
  const char* className;
  // Does double duty as the key in the ini file and as the last part of a property path. Changing
  // it cuts off values already stored under the old key and callers that use the old path.
  const char* key;
  // Held when the file lacks the key or gives a value that accepts turns down. A failed getter
  // does not bring it back.
  T fallback;
  // The type SetValue converts to and GetValue reports. It must fit T, since fromVariant picks the
  // variant's field by T alone: VT_BOOL for bool, VT_I4 or VT_UI4 for a 32-bit integer, VT_R8 for
  // double and VT_BSTR for text.
  VARTYPE vt;
  // Both call texts serve the trace alone and have no part in finding or calling the accessor.
  const char* getterText;
  const char* setterText;
  void (*capture)(I* chartObject, T& held, const Descriptor& self);
  void (*apply)(I* chartObject, const T& held, const Descriptor& self);
  // When false, a capture refreshes the value but leaves doModify as it was, so only SetValue or a
  // file can turn the flag on.
  bool captureSetsFlag = true;
  // A value read from a file is taken only when this accepts it; none accepts every value.
  bool (*accepts)(const T& value) = nullptr;
};

// Lets one vector hold rows of all four value types; the translator's constructor gets T back from
// it with std::visit.
template <class I>
using Entry =
    std::variant<Descriptor<I, bool>, Descriptor<I, std::int32_t>, Descriptor<I, double>, Descriptor<I, std::string>>;

// Takes the type of an accessor apart into its interface and its argument, so that a row needs
// only the two member pointers. An accessor with another return type or more than one argument
// finds just this undefined template and does not compile.
template <class M>
struct Member;
template <class I, class A>
struct Member<HRESULT (I::*)(A)> {
  using Object = I;
  using Arg = A;
};

// Reads the chart's value; a failed boolean reads false and a failed text empty, a failed
// number keeps what was held.
template <class T, auto Get>
void captured(typename Member<decltype(Get)>::Object* chartObject, T& held,
              const Descriptor<typename Member<decltype(Get)>::Object, T>& self) {
  // The braces set the value to zero or null. A getter that fails without touching it therefore
  // leaves just what the boolean and text branches turn into false and empty.
  std::remove_pointer_t<typename Member<decltype(Get)>::Arg> value{};
  const bool ok = succeeded((chartObject->*Get)(&value), self.getterText);
  if constexpr (std::is_same_v<T, std::string>) {
    // The getter hands over a string that the caller has to free; attaching it passes that duty to
    // the temporary Bstr.
    held = com::Bstr::attach(value).str();
  } else if constexpr (std::is_same_v<T, bool>) {
    // A COM true is -1, so the test is against zero and not for 1.
    held = value != 0;
  } else if (ok) {
    // Long, short, enumeration and colour values all end up in the same 32 bits. An unsigned
    // colour 0x80000005 is held as -2147483643, and the casts in applied restore the same bits.
    held = static_cast<T>(value);
  }
}

// Hands the chart the held value: booleans as -1 or 0, colours as a variant of their bits,
// a character set as its low 16 bits, an empty text as a null text.
template <class T, auto Put>
void applied(typename Member<decltype(Put)>::Object* chartObject, const T& held,
             const Descriptor<typename Member<decltype(Put)>::Object, T>& self) {
  using Arg = typename Member<decltype(Put)>::Arg;
  HRESULT hr = S_OK;
  // The setter's argument type is tested before the held type, because text and variant arguments
  // need an object built for them. The last branch takes what a plain cast can convert; a
  // std::string there would not compile.
  if constexpr (std::is_same_v<Arg, BSTR>) {
    // The local owns the string across the call, and the setter only borrows it.
    const com::Bstr text = held.empty() ? com::Bstr() : com::Bstr(held);
    hr = (chartObject->*Put)(text.get());
  } else if constexpr (std::is_same_v<Arg, VARIANT>) {
    const com::Variant colour(static_cast<int>(held));
    hr = (chartObject->*Put)(colour);
  } else if constexpr (std::is_same_v<T, bool>) {
    // A plain cast would turn true into 1, while COM's true is -1 with all bits set.
    hr = (chartObject->*Put)(held ? VARIANT_TRUE : VARIANT_FALSE);
  } else {
    // Where the argument is a short, the cast drops the upper half: a held 65740 reaches the
    // setter as 204, since 65740 - 65536 = 204.
    hr = (chartObject->*Put)(static_cast<Arg>(held));
  }
  // The result is dropped on purpose of tracing alone: a refused value does not keep the remaining
  // properties from being applied.
  succeeded(hr, self.setterText);
}

template <auto Get, auto Put, class T>
Entry<typename Member<decltype(Get)>::Object> property(const char* className, const char* key, T fallback, VARTYPE vt,
                                                       const char* getterText, const char* setterText) {
  using I = typename Member<decltype(Get)>::Object;
  return Descriptor<I, T>{className, key, fallback, vt, getterText, setterText, &captured<T, Get>, &applied<T, Put>};
}

// Expands to two template arguments, the getter and the setter of the same name, so the two cannot
// drift apart within a row.
#define ACCESS(I, Name) &I::get_##Name, &I::put_##Name

// The entry with the values its reader takes.
template <class I, class T>
Entry<I> accepting(Entry<I> entry, bool (*accepts)(const T& value)) {
  // T has to be the row's own value type; for another one std::get throws std::bad_variant_access
  // while the table is being built.
  std::get<Descriptor<I, T>>(entry).accepts = accepts;
  return entry;
}

// No drawing shows more minor ticks between two labels than this.
bool drawableMinorTickCount(const std::int32_t& count) { return count >= 0 && count <= chart::kMostMinorTickCount; }

// The fallback of the text rows: a key missing from the file leaves the text "0", not an empty
// one.
const std::string kText = "0";

// The title's text is a list of lines; it is held as the lines each followed by CR LF.
void captureCaption(ITitles* titles, std::string& held, const Descriptor<ITitles, std::string>& self) {
  // Cleared before the first call that can fail, so a title whose text cannot be had is held as
  // empty and not with its earlier lines.
  held.clear();
  com::ComPtr<IStrings> text;
  if (!succeeded(titles->get_Text(text.out()), self.getterText) || !text) return;
  for (LONG index = 0;; ++index) {
    // The count is asked anew for each line, so the loop ends correctly for an empty list as well.
    // When the call fails, the lines gathered so far are kept.
    LONG count = 0;
    if (!succeeded(text->Count(&count), "this->Count((long*)&Count)") || index >= count) return;
    com::Variant item;
    com::Variant line;
    // A failed get_Item is traced, while an item that merely has no text form is passed over
    // without a trace.
    if (succeeded(text->get_Item(index, &item), "this->get_Item(Index, (TVariant*)&Value)") &&
        SUCCEEDED(item.tryChange(VT_BSTR, line)))
      held += com::view(line.bstrVal);
    // Stands outside the condition, so a line that cannot be read still takes its place as an
    // empty one: A, an unreadable item and B give "A\r\n\r\nB\r\n".
    held += "\r\n";
  }
}

// Empties the title's text and adds one item per held line, so that an empty text leaves the
// title without lines, as it was captured.
void applyCaption(ITitles* titles, const std::string& held, const Descriptor<ITitles, std::string>& self) {
  com::ComPtr<IStrings> text;
  if (!succeeded(titles->get_Text(text.out()), self.getterText) || !text) return;
  // Has to come before the loop, which only adds lines.
  succeeded(text->Clear(), "this->Clear()");
  std::string_view rest = held;
  while (!rest.empty()) {
    // "A\r\n\r\nB\r\n" gives the items A, an empty line and B; nothing is left after the last CR
    // LF, so no fourth item follows. A text without a final CR LF, such as one set through
    // SetValue, still gives its last line, since substr with npos takes all that remains.
    const auto end = rest.find("\r\n");
    const com::Variant item(rest.substr(0, end));
    // The npos case needs its own branch: npos + 2 wraps round to 1, and the last line would be
    // added again without its first character.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    LONG index = 0;
    succeeded(text->Add(item, &index), self.setterText);
  }
}

// Declared without a body: each kind of chart object supplies a specialisation, and a kind without
// one fails to link. The rows must stay where they are after construction, because the properties
// refer to them.
template <class I>
const std::vector<Entry<I>>& table();

template <>
const std::vector<Entry<ITChart>>& table() {
  // Built once, on the first call, and shared by all nodes of this kind. The order of the rows is
  // the order in which a node's properties are captured, applied and written, here and in the
  // tables below.
  static const std::vector<Entry<ITChart>> entries{
      property<ACCESS(ITChart, ClipPoints)>("TChartClipPoints", "ClipPoints", false, VT_BOOL,
                                            "this->get_ClipPoints((TOLEBOOL*)&ClipPoints)",
                                            "obj->set_ClipPoints( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(ITChart, Enabled)>("TChartEnabled", "Enabled", false, VT_BOOL,
                                         "this->get_Enabled((TOLEBOOL*)&Enabled)",
                                         "obj->set_Enabled( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(ITChart, Visible)>("TChartVisible", "Visible", false, VT_BOOL,
                                         "this->get_Visible((TOLEBOOL*)&Visible)",
                                         "obj->set_Visible( (TOLEBOOL) m_rep.m_value.prop)"),
  };
  return entries;
}

// Used by both the left and the bottom axis. The automatic switches stand before Increment,
// Maximum and Minimum and so reach the chart first. The scale and position rows need the literal
// 0.0 to be held as doubles. MinorTickCount is the one row in these tables with a check on what a
// file supplies.
template <>
const std::vector<Entry<IAxis>>& table() {
  static const std::vector<Entry<IAxis>> entries{
      property<ACCESS(IAxis, Automatic)>("TAxisAutomatic", "Automatic", false, VT_BOOL,
                                         "this->get_Automatic((TOLEBOOL*)&Automatic)",
                                         "obj->set_Automatic( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, AutomaticMaximum)>("TAxisAutomaticMaximum", "AutomaticMaximum", false, VT_BOOL,
                                                "this->get_AutomaticMaximum((TOLEBOOL*)&AutomaticMaximum)",
                                                "obj->set_AutomaticMaximum( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, AutomaticMinimum)>("TAxisAutomaticMinimum", "AutomaticMinimum", false, VT_BOOL,
                                                "this->get_AutomaticMinimum((TOLEBOOL*)&AutomaticMinimum)",
                                                "obj->set_AutomaticMinimum( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, Increment)>("TAxisIncrement", "Increment", 0.0, VT_R8,
                                         "this->get_Increment((double*)&Increment)",
                                         "obj->set_Increment( (double) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, Inverted)>("TAxisInverted", "Inverted", false, VT_BOOL,
                                        "this->get_Inverted((TOLEBOOL*)&Inverted)",
                                        "obj->set_Inverted( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, Maximum)>("TAxisMaximum", "Maximum", 0.0, VT_R8, "this->get_Maximum((double*)&Maximum)",
                                       "obj->set_Maximum( (double) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, Minimum)>("TAxisMinimum", "Minimum", 0.0, VT_R8, "this->get_Minimum((double*)&Minimum)",
                                       "obj->set_Minimum( (double) m_rep.m_value.prop)"),
      accepting<IAxis, std::int32_t>(
          property<ACCESS(IAxis, MinorTickCount)>("TAxisMinorTickCount", "MinorTickCount", 0, VT_I4,
                                                  "this->get_MinorTickCount((long*)&MinorTickCount)",
                                                  "obj->set_MinorTickCount( (long) m_rep.m_value.prop)"),
          &drawableMinorTickCount),
      property<ACCESS(IAxis, MinorTickLength)>("TAxisMinorTickLength", "MinorTickLength", 0, VT_I4,
                                               "this->get_MinorTickLength((long*)&MinorTickLength)",
                                               "obj->set_MinorTickLength( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, TickOnLabelsOnly)>("TAxisTickOnLabelsOnly", "TickOnLabelsOnly", false, VT_BOOL,
                                                "this->get_TickOnLabelsOnly((TOLEBOOL*)&TickOnLabelsOnly)",
                                                "obj->set_TickOnLabelsOnly( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, TitleSize)>("TAxisTitleSize", "TitleSize", 0, VT_I4,
                                         "this->get_TitleSize((long*)&TitleSize)",
                                         "obj->set_TitleSize( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, Visible)>("TAxisVisible", "Visible", false, VT_BOOL,
                                       "this->get_Visible((TOLEBOOL*)&Visible)",
                                       "obj->set_Visible( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, GridCentered)>("TAxisGridCentered", "GridCentered", false, VT_BOOL,
                                            "this->get_GridCentered((TOLEBOOL*)&Value)",
                                            "obj->set_GridCentered( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, PositionPercent)>("TAxisPositionPercent", "PositionPercent", 0.0, VT_R8,
                                               "this->get_PositionPercent((double*)&Value)",
                                               "obj->set_PositionPercent( (double) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, StartPosition)>("TAxisStartPosition", "StartPosition", 0.0, VT_R8,
                                             "this->get_StartPosition((double*)&Value)",
                                             "obj->set_StartPosition( (double) m_rep.m_value.prop)"),
      property<ACCESS(IAxis, EndPosition)>("TAxisEndPosition", "EndPosition", 0.0, VT_R8,
                                           "this->get_EndPosition((double*)&Value)",
                                           "obj->set_EndPosition( (double) m_rep.m_value.prop)"),
  };
  return entries;
}

// Caption is written out by hand because the text lies behind a list object and not behind a plain
// getter and setter. Its closing false is captureSetsFlag: capturing a title reads its lines
// without marking them for apply. Being last, the caption is applied after the title's other
// properties.
template <>
const std::vector<Entry<ITitles>>& table() {
  static const std::vector<Entry<ITitles>> entries{
      property<ACCESS(ITitles, AdjustFrame)>("TTitlesAdjustFrame", "AdjustFrame", false, VT_BOOL,
                                             "this->get_AdjustFrame((TOLEBOOL*)&AdjustFrame)",
                                             "obj->set_AdjustFrame( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(ITitles, Alignment)>("TTitlesAlignment", "Alignment", 0, VT_I4,
                                           "this->get_Alignment((Teechart_tlb::ETitleAlignment*)&Alignment)",
                                           "obj->set_Alignment( (Teechart_tlb::ETitleAlignment) m_rep.m_value.prop)"),
      property<ACCESS(ITitles, Visible)>("TTitlesVisible", "Visible", false, VT_BOOL,
                                         "this->get_Visible((TOLEBOOL*)&Visible)",
                                         "obj->set_Visible( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(ITitles, Color)>("TTitlesColor", "Color", 0, VT_I4, "this->get_Color((::OLE_COLOR*)&Value)",
                                       "obj->set_Color( (OLE_COLOR) m_rep.m_value.prop)"),
      Descriptor<ITitles, std::string>{"TTitlesCaption", "Caption", kText, VT_BSTR,
                                       "this->get_Text((Teechart_tlb::IStringsPtr*)&Text)",
                                       "this->Add(AItem, (long*)&Item)", &captureCaption, &applyCaption, false},
  };
  return entries;
}

// Color is VT_UI4 here but VT_I4 for titles, pens and fonts. The held bits are the same; only what
// GetValue reports differs. For 0x80000005 the legend gives 2147483653 and a title gives
// -2147483643.
template <>
const std::vector<Entry<ILegend>>& table() {
  static const std::vector<Entry<ILegend>> entries{
      property<ACCESS(ILegend, Alignment)>("TLegendAlignment", "Alignment", 0, VT_I4,
                                           "this->get_Alignment((Teechart_tlb::ELegendAlignment*)&Alignment)",
                                           "obj->set_Alignment( (Teechart_tlb::ELegendAlignment) m_rep.m_value.prop)"),
      property<ACCESS(ILegend, Color)>("TLegendColor", "Color", 0, VT_UI4, "this->get_Color((::OLE_COLOR*)&Color)",
                                       "obj->set_Color( (OLE_COLOR) m_rep.m_value.prop)"),
      property<ACCESS(ILegend, Visible)>("TLegendVisible", "Visible", false, VT_BOOL,
                                         "this->get_Visible((TOLEBOOL*)&Visible)",
                                         "obj->set_Visible( (TOLEBOOL) m_rep.m_value.prop)"),
  };
  return entries;
}

// Every row is held as a 32-bit integer, the bevel and border enumerations included. They are
// stored in the file as decimal numbers and cast back to the setter's own type on apply.
template <>
const std::vector<Entry<IPanel>>& table() {
  static const std::vector<Entry<IPanel>> entries{
      property<ACCESS(IPanel, BevelInner)>("TPanelBevelInner", "BevelInner", 0, VT_I4,
                                           "this->get_BevelInner((Teechart_tlb::EPanelBevel*)&BevelInner)",
                                           "obj->set_BevelInner( (Teechart_tlb::EPanelBevel) m_rep.m_value.prop)"),
      property<ACCESS(IPanel, BevelOuter)>("TPanelBevelOuter", "BevelOuter", 0, VT_I4,
                                           "this->get_BevelOuter((Teechart_tlb::EPanelBevel*)&BevelOuter)",
                                           "obj->set_BevelOuter( (Teechart_tlb::EPanelBevel) m_rep.m_value.prop)"),
      property<ACCESS(IPanel, BevelWidth)>("TPanelBevelWidth", "BevelWidth", 0, VT_I4,
                                           "this->get_BevelWidth((long*)&BevelWidth)",
                                           "obj->set_BevelWidth( (long) m_rep.m_value.prop)"),
      property<ACCESS(IPanel, BevelOffset)>("TPanelBevelOffset", "BevelOffset", 0, VT_I4,
                                            "this->get_BevelOffset((long*)&BevelOffset)",
                                            "obj->set_BevelOffset( (long) m_rep.m_value.prop)"),
      property<ACCESS(IPanel, BorderStyle)>("TPanelBorderStyle", "BorderStyle", 0, VT_I4,
                                            "this->get_BorderStyle((Teechart_tlb::EBorderStyle*)&BorderStyle)",
                                            "obj->set_BorderStyle( (Teechart_tlb::EBorderStyle) m_rep.m_value.prop)"),
      property<ACCESS(IPanel, Color)>("TPanelColor", "Color", 0, VT_UI4, "this->get_Color((::OLE_COLOR*)&Color)",
                                      "obj->set_Color( (OLE_COLOR) m_rep.m_value.prop)"),
      property<ACCESS(IPanel, MarginLeft)>("TPanelMarginLeft", "MarginLeft", 0, VT_I4,
                                           "this->get_MarginLeft((long*)&MarginLeft)",
                                           "obj->set_MarginLeft( (long) m_rep.m_value.prop)"),
      property<ACCESS(IPanel, MarginTop)>("TPanelMarginTop", "MarginTop", 0, VT_I4,
                                          "this->get_MarginTop((long*)&MarginTop)",
                                          "obj->set_MarginTop( (long) m_rep.m_value.prop)"),
      property<ACCESS(IPanel, MarginRight)>("TPanelMarginRight", "MarginRight", 0, VT_I4,
                                            "this->get_MarginRight((long*)&MarginRight)",
                                            "obj->set_MarginRight( (long) m_rep.m_value.prop)"),
      property<ACCESS(IPanel, MarginBottom)>("TPanelMarginBottom", "MarginBottom", 0, VT_I4,
                                             "this->get_MarginBottom((long*)&MarginBottom)",
                                             "obj->set_MarginBottom( (long) m_rep.m_value.prop)"),
  };
  return entries;
}

// The getter texts of Rotation and Elevation speak of RotationX and RotationY. That affects the
// trace only; paths and files use the keys Rotation and Elevation.
template <>
const std::vector<Entry<IAspect>>& table() {
  static const std::vector<Entry<IAspect>> entries{
      property<ACCESS(IAspect, ApplyZOrder)>("TAspectApplyZOrder", "ApplyZOrder", false, VT_BOOL,
                                             "this->get_ApplyZOrder((TOLEBOOL*)&ApplyZOrder)",
                                             "obj->set_ApplyZOrder( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAspect, Chart3DPercent)>("TAspectChart3DPercent", "Chart3DPercent", 0, VT_I4,
                                                "this->get_Chart3DPercent((long*)&Chart3DPercent)",
                                                "obj->set_Chart3DPercent( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAspect, View3D)>("TAspectView3D", "View3D", false, VT_BOOL,
                                        "this->get_View3D((TOLEBOOL*)&View3D)",
                                        "obj->set_View3D( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAspect, Rotation)>("TAspectRotation", "Rotation", 0, VT_I4,
                                          "this->get_Rotation((long*)&RotationX)",
                                          "obj->set_Rotation( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAspect, Elevation)>("TAspectElevation", "Elevation", 0, VT_I4,
                                           "this->get_Elevation((long*)&RotationY)",
                                           "obj->set_Elevation( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAspect, Zoom)>("TAspectZoom", "Zoom", 0, VT_I4, "this->get_Zoom((long*)&Zoom)",
                                      "obj->set_Zoom( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAspect, ZoomText)>("TAspectZoomText", "ZoomText", false, VT_BOOL,
                                          "this->get_ZoomText((TOLEBOOL*)&Value)",
                                          "obj->set_ZoomText( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAspect, HorizOffset)>("TAspectHorizOffset", "HorizOffset", 0, VT_I4,
                                             "this->get_HorizOffset((long*)&Value)",
                                             "obj->set_HorizOffset( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAspect, VertOffset)>("TAspectVertOffset", "VertOffset", 0, VT_I4,
                                            "this->get_VertOffset((long*)&Value)",
                                            "obj->set_VertOffset( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAspect, Tilt)>("TAspectTilt", "Tilt", 0, VT_I4, "this->get_Tilt((long*)&Value)",
                                      "obj->set_Tilt( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAspect, Orthogonal)>("TAspectOrthogonal", "Orthogonal", false, VT_BOOL,
                                            "this->get_Orthogonal((TOLEBOOL*)&Value)",
                                            "obj->set_Orthogonal( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAspect, Perspective)>("TAspectPerspective", "Perspective", 0, VT_I4,
                                             "this->get_Perspective((long*)&Value)",
                                             "obj->set_Perspective( (long) m_rep.m_value.prop)"),
  };
  return entries;
}

// Serves many nodes at once: AxisPen, GridPen, Ticks and MinorGrid of each axis and Frame of each
// title. Their values stay apart through their sections, such as ChartAxisLeftGridPen and
// ChartHeaderFrame. A row changed here changes the stored form of all of them.
template <>
const std::vector<Entry<IPen>>& table() {
  static const std::vector<Entry<IPen>> entries{
      property<ACCESS(IPen, Color)>("TPenColor", "Color", 0, VT_I4, "this->get_Color((::OLE_COLOR*)&Color)",
                                    "obj->set_Color( (OLE_COLOR) m_rep.m_value.prop)"),
      property<ACCESS(IPen, Width)>("TPenWidth", "Width", 0, VT_I4, "this->get_Width((long*)&Width)",
                                    "obj->set_Width( (long) m_rep.m_value.prop)"),
      property<ACCESS(IPen, Style)>("TPenStyle", "Style", 0, VT_I4,
                                    "this->get_Style((Teechart_tlb::EChartPenStyle*)&Style)",
                                    "obj->set_Style( (Teechart_tlb::EChartPenStyle) m_rep.m_value.prop)"),
      property<ACCESS(IPen, Visible)>("TPenVisible", "Visible", false, VT_BOOL,
                                      "this->get_Visible((TOLEBOOL*)&Visible)",
                                      "obj->set_Visible( (TOLEBOOL) m_rep.m_value.prop)"),
  };
  return entries;
}

// ValueFormat is the only text row here. An empty format is handed to the chart as a null text,
// and a format missing from the file is held as kText.
template <>
const std::vector<Entry<IAxisLabels>>& table() {
  static const std::vector<Entry<IAxisLabels>> entries{
      property<ACCESS(IAxisLabels, Angle)>("TAxisLabelsAngle", "Angle", 0, VT_I4, "this->get_Angle((long*)&Angle)",
                                           "obj->set_Angle( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAxisLabels, Visible)>("TAxisLabelsVisible", "Visible", false, VT_BOOL,
                                             "this->get_Visible((TOLEBOOL*)&Visible)",
                                             "obj->set_Visible( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAxisLabels, OnAxis)>("TAxisLabelsOnAxis", "OnAxis", false, VT_BOOL,
                                            "this->get_OnAxis((TOLEBOOL*)&OnAxis)",
                                            "obj->set_OnAxis( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAxisLabels, RoundFirstLabel)>("TAxisLabelsRoundFirstLabel", "RoundFirstLabel", false, VT_BOOL,
                                                     "this->get_RoundFirstLabel((TOLEBOOL*)&RoundFirstLabel)",
                                                     "obj->set_RoundFirstLabel( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IAxisLabels, Separation)>("TAxisLabelsSeparation", "Separation", 0, VT_I4,
                                                "this->get_Separation((long*)&Separation)",
                                                "obj->set_Separation( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAxisLabels, Size)>("TAxisLabelsSize", "Size", 0, VT_I4, "this->get_Size((long*)&Size)",
                                          "obj->set_Size( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAxisLabels, Style)>("TAxisLabelsStyle", "Style", 0, VT_I4,
                                           "this->get_Style((Teechart_tlb::EAxisLabelStyle*)&Style)",
                                           "obj->set_Style( (Teechart_tlb::EAxisLabelStyle) m_rep.m_value.prop)"),
      property<ACCESS(IAxisLabels, ValueFormat)>("TAxisLabelsValueFormat", "ValueFormat", kText, VT_BSTR,
                                                 "this->get_ValueFormat((BSTR*)&ValueFormat)",
                                                 "obj->set_ValueFormat(val.c_bstr())"),
  };
  return entries;
}

// This caption is a single string with a getter and setter of its own, so the general row is
// enough. Unlike the caption of ITitles, it takes its doModify flag from a capture.
template <>
const std::vector<Entry<IAxisTitle>>& table() {
  static const std::vector<Entry<IAxisTitle>> entries{
      property<ACCESS(IAxisTitle, Angle)>("TAxisTitleAngle", "Angle", 0, VT_I4, "this->get_Angle((long*)&Angle)",
                                          "obj->set_Angle( (long) m_rep.m_value.prop)"),
      property<ACCESS(IAxisTitle, Caption)>("TAxisTitleCaption", "Caption", kText, VT_BSTR,
                                            "this->get_Caption((BSTR*)&Caption)", "obj->set_Caption(val.c_bstr())"),
  };
  return entries;
}

// Color is reported unsigned, as for the legend and the panel, and Style signed; both are held as
// the same 32-bit integer.
template <>
const std::vector<Entry<IBrush>>& table() {
  static const std::vector<Entry<IBrush>> entries{
      property<ACCESS(IBrush, Color)>("TBrushColor", "Color", 0, VT_UI4, "this->get_Color((::OLE_COLOR*)&Color)",
                                      "obj->set_Color( (OLE_COLOR) m_rep.m_value.prop)"),
      property<ACCESS(IBrush, Style)>("TBrushStyle", "Style", 0, VT_I4,
                                      "this->get_Style((Teechart_tlb::EBrushStyle*)&Style)",
                                      "obj->set_Style( (Teechart_tlb::EBrushStyle) m_rep.m_value.prop)"),
  };
  return entries;
}

// Used for the fonts of titles, axis labels and axis titles. Size and Height are separate
// properties with separate flags; when both are marked, Height reaches the chart after Size.
// Charset is held in 32 bits although its accessors work with a short.
template <>
const std::vector<Entry<IChartFont>>& table() {
  static const std::vector<Entry<IChartFont>> entries{
      property<ACCESS(IChartFont, Name)>("TChartFontName", "Name", kText, VT_BSTR, "this->get_Name((BSTR*)&Name)",
                                         "obj->set_Name(val.c_bstr())"),
      property<ACCESS(IChartFont, Size)>("TChartFontSize", "Size", 0, VT_I4, "this->get_Size((long*)&Size)",
                                         "obj->set_Size( (long) m_rep.m_value.prop)"),
      property<ACCESS(IChartFont, Bold)>("TChartFontBold", "Bold", false, VT_BOOL, "this->get_Bold((TOLEBOOL*)&Bold)",
                                         "obj->set_Bold( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IChartFont, Italic)>("TChartFontItalic", "Italic", false, VT_BOOL,
                                           "this->get_Italic((TOLEBOOL*)&Italic)",
                                           "obj->set_Italic( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IChartFont, Underline)>("TChartFontUnderline", "Underline", false, VT_BOOL,
                                              "this->get_Underline((TOLEBOOL*)&Underline)",
                                              "obj->set_Underline( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IChartFont, Strikethrough)>("TChartFontStrikethrough", "Strikethrough", false, VT_BOOL,
                                                  "this->get_Strikethrough((TOLEBOOL*)&Strikethrough)",
                                                  "obj->set_Strikethrough( (TOLEBOOL) m_rep.m_value.prop)"),
      property<ACCESS(IChartFont, Charset)>("TChartFontCharset", "Charset", 0, VT_I4,
                                            "this->get_Charset((short*)&Charset)",
                                            "obj->set_Charset( (short) m_rep.m_value.prop)"),
      property<ACCESS(IChartFont, Color)>("TChartFontColor", "Color", 0, VT_I4, "this->get_Color((::OLE_COLOR*)&Value)",
                                          "obj->set_Color( (OLE_COLOR) m_rep.m_value.prop)"),
      property<ACCESS(IChartFont, Height)>("TChartFontHeight", "Height", 0, VT_I4, "this->get_Height((long*)&Value)",
                                           "obj->set_Height( (long) m_rep.m_value.prop)"),
  };
  return entries;
}

// Expects a variant already converted to the row's type and picks the field by T without looking
// at vt. For VT_UI4 that still works, since lVal and ulVal share their bits: 4294967295 is read as
// -1.
template <class T>
T fromVariant(const com::Variant& changed) {
  if constexpr (std::is_same_v<T, bool>) {
    return changed.boolVal != 0;
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return changed.lVal;
  } else if constexpr (std::is_same_v<T, double>) {
    return changed.dblVal;
  } else {
    // The characters are copied, because the view points into a string that the variant frees.
    return std::string(com::view(changed.bstrVal));
  }
}

template <class T>
com::Variant toVariant(const T& held, VARTYPE vt) {
  com::Variant value(held);
  // Only the label changes, not the bits: a held -1 goes out as 4294967295. The reverse step is in
  // fromVariant.
  if (vt == VT_UI4) value.vt = VT_UI4;
  return value;
}

// One property class: its row of the table and its value.
template <class I, class T>
class TableProperty final : public TTranslator<I> {
 public:
  TableProperty(const Descriptor<I, T>& row, const std::string& section)
      : row_(row), m_rep(section, row.key, row.fallback) {}

  void SetValue(const QProp<com::Variant>& value) override {
    com::Variant changed;
    // For a VT_I4 row, an unsigned 4294967295 does not fit the first conversion; the second, to
    // VT_UI4, succeeds and the value is held as -1. The other row types get one attempt.
    HRESULT hr = value.prop.tryChange(row_.vt, changed);
    // A 32-bit value keeps its bits whether it comes signed or unsigned.
    if (FAILED(hr) && (row_.vt == VT_I4 || row_.vt == VT_UI4))
      hr = value.prop.tryChange(row_.vt == VT_I4 ? VT_UI4 : VT_I4, changed);
    // Thrown before m_rep is touched, so a refused value leaves both the held value and its flag
    // as they were.
    if (FAILED(hr)) throw com::ComError(hr, std::string("The value does not suit ") + row_.className);
    m_rep.m_value.prop = fromVariant<T>(changed);
    m_rep.m_value.doModify = value.doModify;
  }
  void GetValue(QProp<com::Variant>& value) const override {
    value.prop = toVariant(m_rep.m_value.prop, row_.vt);
    value.doModify = m_rep.m_value.doModify;
  }
  // The value is written even when its flag is off, so a file keeps the full set of held values
  // and the flags tell which of them to apply.
  void WriteIni(fs::IniFile& ini) const override { m_rep.WriteIni(ini); }
  // A value the row does not accept leaves the chart's own.
  void ReadIni(const fs::IniFile& ini) override {
    m_rep.ReadIni(ini);
    // Dropping the flag together with the value is what keeps the fallback from the chart:
    // MinorTickCount=-1 with its flag on becomes 0 with the flag off, and ApplyTo then skips it.
    if (row_.accepts && !row_.accepts(m_rep.m_value.prop)) m_rep.m_value = {row_.fallback, false};
  }
  void CaptureFrom(I* chartObject, bool flag) override {
    // The value is read whatever flag says; flag only decides whether a later ApplyTo sends it
    // back. Capturing with false therefore gives a picture of the chart that changes nothing when
    // applied.
    row_.capture(chartObject, m_rep.m_value.prop, row_);
    if (row_.captureSetsFlag) m_rep.m_value.doModify = flag;
  }
  void ApplyTo(I* chartObject) const override {
    if (m_rep.m_value.doModify) row_.apply(chartObject, m_rep.m_value.prop, row_);
  }
  // The ini key is the name as well, so the last part of a path and the key in the file come from
  // the same field of the row.
  const std::string& Name() const override { return m_rep.key(); }

 private:
  // A reference into the static table, not a copy, so a property costs little beyond its value. It
  // relies on the table never being changed once built.
  const Descriptor<I, T>& row_;
  TIniValue<T> m_rep;
};

}  // namespace

template <class I>
TTranslatorImpl<I>::TTranslatorImpl(const std::string& section) {
  // The entry must be taken by reference. The visitor passes on a reference to the row inside it,
  // and each property keeps that for life; a copy made for the loop would be gone after the first
  // turn.
  for (const Entry<I>& entry : table<I>()) {
    std::visit(
        [&]<class T>(const Descriptor<I, T>& row) {
          // T differs from row to row, but the properties meet again under their common base
          // TTranslator<I>, and from here on only virtual calls are needed.
          properties_.push_back(std::make_unique<TableProperty<I, T>>(row, section));
        },
        entry);
  }
}

template <class I>
void TTranslatorImpl<I>::WriteIni(fs::IniFile& ini) const {
  for (const auto& property : properties_) property->WriteIni(ini);
}

template <class I>
void TTranslatorImpl<I>::ReadIni(const fs::IniFile& ini) {
  for (const auto& property : properties_) property->ReadIni(ini);
}

// The comparison is exact, while node names ignore the case of ASCII letters: axisleft.Visible is
// found and AxisLeft.visible is not. A miss gives null and leaves the error to the caller. The
// translator keeps ownership of the property it returns.
template <class I>
TAbstractSetProperty* TTranslatorImpl<I>::FindProperty(const std::string& name) const {
  for (const auto& property : properties_)
    if (property->Name() == name) return property.get();
  return nullptr;
}

// A failing getter is traced and not thrown, so one property the chart cannot supply does not end
// the capture of those after it.
template <class I>
void TTranslatorImpl<I>::CaptureFrom(I* chartObject, bool flag) {
  for (const auto& property : properties_) property->CaptureFrom(chartObject, flag);
}

// Goes through all rows, but each property checks its own flag, so a node without marked
// properties makes no setter call on its chart object.
template <class I>
void TTranslatorImpl<I>::ApplyTo(I* chartObject) const {
  for (const auto& property : properties_) property->ApplyTo(chartObject);
}

// The member templates are defined in this file, so each kind used by the tree needs its line
// here. A new kind takes a specialisation of table, a line in this list and one for its TNode.
template class TTranslatorImpl<ITChart>;
template class TTranslatorImpl<IAxis>;
template class TTranslatorImpl<ITitles>;
template class TTranslatorImpl<ILegend>;
template class TTranslatorImpl<IPanel>;
template class TTranslatorImpl<IAspect>;
template class TTranslatorImpl<IPen>;
template class TTranslatorImpl<IAxisLabels>;
template class TTranslatorImpl<IAxisTitle>;
template class TTranslatorImpl<IBrush>;
template class TTranslatorImpl<IChartFont>;

}  // namespace PH_PropSettings
