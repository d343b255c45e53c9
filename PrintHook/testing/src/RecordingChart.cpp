/*
 * Stands in for a chart by keeping its whole state in one shared Recorder. Each object knows its
 * path, notes a call under that path first, and then reads or writes the Recorder's maps with path
 * and property name as the key. Fetching a sub-object makes a new object with a longer path, so
 * objects carry no state of their own and two fetches of the same one agree. Macros turn each
 * interface property into such a get, put or sub call. A call listed as failing returns before it
 * touches a value.
 */
#include "layoutortesting/RecordingChart.h"

#include <type_traits>

#include "com/Dispatch.h"
#include "com/Object.h"

namespace layoutor::testing {
namespace {

template <class I>
class Recording : public com::Object<com::Dual<I>> {
 public:
  Recording(std::shared_ptr<Recorder> recorder, std::string path)
      : recorder_(std::move(recorder)), path_(std::move(path)) {}

 protected:
  // Gives names such as "Chart.Legend.get_Visible", the form in which a test lists a call in
  // failing.
  HRESULT note(const char* member) { return recorder_->note(path_ + "." + member); }

  // On a noted failure *out stays untouched, so the caller keeps whatever it had put there.
  template <class T>
  HRESULT get(const char* name, T* out) {
    if (HRESULT hr = note((std::string("get_") + name).c_str()); FAILED(hr)) return hr;
    // Indexing the map creates a missing entry, so a property that was not set reads as 0, 0.0 or
    // a null text.
    const Stored& stored = recorder_->values[path_ + "." + name];
    // The caller owns the returned string; Detach stops the temporary Bstr from freeing it.
    if constexpr (std::is_same_v<T, BSTR>) {
      *out = stored.text ? com::Bstr(*stored.text).Detach() : nullptr;
    } else if constexpr (std::is_same_v<T, double>) {
      *out = stored.real;
    } else {
      *out = static_cast<T>(stored.number);
    }
    return S_OK;
  }

  // A failing put leaves the stored value as it was, which lets a test tell a refused value from
  // an accepted one.
  template <class T>
  HRESULT put(const char* name, T value) {
    if (HRESULT hr = note((std::string("put_") + name).c_str()); FAILED(hr)) return hr;
    Stored& stored = recorder_->values[path_ + "." + name];
    if constexpr (std::is_same_v<T, BSTR>) {
      // A null text is stored as nullopt and stays distinct from an empty one.
      stored.text = value ? std::optional<std::string>(com::view(value)) : std::nullopt;
    } else if constexpr (std::is_same_v<T, VARIANT>) {
      // The variant's type is not looked at; its 32 bits are taken as signed. Colour 0x80000005 is
      // stored as -2147483643, and a getter of type ULONG casts it back to 0x80000005.
      stored.number = value.lVal;
    } else if constexpr (std::is_same_v<T, double>) {
      stored.real = value;
    } else {
      // VARIANT_TRUE is stored as -1, so a test that fills values by hand should use -1 for true.
      stored.number = static_cast<long long>(value);
    }
    return S_OK;
  }

  // R is the double to create and J the interface handed out. Detaching passes the reference to
  // the caller, who must release it.
  template <class R, class J>
  HRESULT sub(const char* name, J** out) {
    if (HRESULT hr = note((std::string("get_") + name).c_str()); FAILED(hr)) return hr;
    auto object = com::ComPtr<J>(new com::Instance<R>(recorder_, path_ + "." + name));
    *out = object.detach();
    return S_OK;
  }

  std::shared_ptr<Recorder> recorder_;
  std::string path_;
};

// The property name serves both as the method suffix and as the text for the path, so the recorded
// names follow the interface's spelling.
#define REC_GET(Name, T) \
  HRESULT get_##Name(T* v) override { return get(#Name, v); }
// G is the type read and P the type written. They differ for colours, which are read as a number
// but written as a VARIANT.
#define REC_PROP(Name, G, P) \
  REC_GET(Name, G)           \
  HRESULT put_##Name(P v) override { return put(#Name, v); }
// Name becomes the next part of the path, whatever the class R is called: an axis's Ticks is a Pen
// at "Chart.Axis.Left.Ticks".
#define REC_SUB(Name, R, J) \
  HRESULT get_##Name(J** v) override { return sub<R>(#Name, v); }

// The inherited constructor is what lets sub create this and the other doubles from a recorder and
// a path.
class Pen : public Recording<IPen> {
 public:
  using Recording::Recording;
  REC_PROP(Color, LONG, VARIANT)
  REC_PROP(Width, LONG, LONG)
  REC_PROP(Style, EChartPenStyle, EChartPenStyle)
  REC_PROP(Visible, VARIANT_BOOL, VARIANT_BOOL)
};

class Brush : public Recording<IBrush> {
 public:
  using Recording::Recording;
  REC_PROP(Color, ULONG, VARIANT)
  REC_PROP(Style, EBrushStyle, EBrushStyle)
};

class Font : public Recording<IChartFont> {
 public:
  using Recording::Recording;
  REC_PROP(Name, BSTR, BSTR)
  REC_PROP(Size, LONG, LONG)
  REC_PROP(Bold, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Italic, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Underline, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Strikethrough, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Charset, SHORT, SHORT)
  REC_PROP(Color, LONG, VARIANT)
  REC_PROP(Height, LONG, LONG)
};

// Has a Size of its own beside that of its Font; the longer path of the font keeps the two values
// apart.
class Labels : public Recording<IAxisLabels> {
 public:
  using Recording::Recording;
  REC_PROP(Angle, LONG, LONG)
  REC_PROP(Visible, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(OnAxis, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(RoundFirstLabel, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Separation, LONG, LONG)
  REC_PROP(Size, LONG, LONG)
  REC_PROP(Style, EAxisLabelStyle, EAxisLabelStyle)
  REC_PROP(ValueFormat, BSTR, BSTR)
  REC_SUB(Font, Font, IChartFont)
};

class AxisTitle : public Recording<IAxisTitle> {
 public:
  using Recording::Recording;
  REC_PROP(Angle, LONG, LONG)
  REC_PROP(Caption, BSTR, BSTR)
  REC_SUB(Font, Font, IChartFont)
};

// Its pens share one class and differ by path alone. The calculating methods and SetMinMax return
// E_NOTIMPL without being noted, so they do not appear in calls.
class Axis : public Recording<IAxis> {
 public:
  using Recording::Recording;
  REC_PROP(Automatic, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(AutomaticMaximum, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(AutomaticMinimum, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Increment, double, double)
  REC_PROP(Inverted, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Maximum, double, double)
  REC_PROP(Minimum, double, double)
  REC_PROP(MinorTickCount, LONG, LONG)
  REC_PROP(MinorTickLength, LONG, LONG)
  REC_PROP(TickOnLabelsOnly, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(TitleSize, LONG, LONG)
  REC_PROP(Visible, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(GridCentered, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(PositionPercent, double, double)
  REC_PROP(StartPosition, double, double)
  REC_PROP(EndPosition, double, double)
  REC_SUB(AxisPen, Pen, IPen)
  REC_SUB(GridPen, Pen, IPen)
  REC_SUB(Labels, Labels, IAxisLabels)
  REC_SUB(Ticks, Pen, IPen)
  REC_SUB(Title, AxisTitle, IAxisTitle)
  REC_SUB(MinorGrid, Pen, IPen)
  REC_PROP(TickLength, LONG, LONG)
  REC_GET(IStartPos, LONG)
  REC_GET(IEndPos, LONG)
  REC_GET(Position, LONG)
  HRESULT CalcPosValue(double, LONG*) override { return E_NOTIMPL; }
  HRESULT CalcPosPoint(LONG, double*) override { return E_NOTIMPL; }
  HRESULT SetMinMax(double, double) override { return E_NOTIMPL; }
};

class Axes : public Recording<IAxes> {
 public:
  using Recording::Recording;
  REC_SUB(Left, Axis, IAxis)
  REC_SUB(Bottom, Axis, IAxis)
};

// The texts live in the recorder's lists, not in its values, so a test can fill or read a caption
// by path without going through this interface.
class Strings : public Recording<IStrings> {
 public:
  using Recording::Recording;
  HRESULT get_Item(LONG index, VARIANT* value) override {
    // Noted before the range check, so a read past the end is recorded too.
    if (HRESULT hr = note("get_Item"); FAILED(hr)) return hr;
    if (index < 0 || index >= static_cast<LONG>(lines().size())) return E_INVALIDARG;
    return com::Variant(lines()[index]).copyTo(value);
  }
  HRESULT put_Item(LONG, VARIANT) override { return E_NOTIMPL; }
  HRESULT Count(LONG* value) override {
    if (HRESULT hr = note("Count"); FAILED(hr)) return hr;
    *value = static_cast<LONG>(lines().size());
    return S_OK;
  }
  // The index returned is the size before the line is added, so the first line gets 0.
  HRESULT Add(VARIANT item, LONG* index) override {
    if (HRESULT hr = note("Add"); FAILED(hr)) return hr;
    *index = static_cast<LONG>(lines().size());
    // Kept as text, whatever type the item came with.
    lines().push_back(com::Variant(item).toString());
    return S_OK;
  }
  HRESULT Clear() override {
    if (HRESULT hr = note("Clear"); FAILED(hr)) return hr;
    lines().clear();
    return S_OK;
  }
  HRESULT Delete(LONG) override { return E_NOTIMPL; }

 private:
  // Creates an empty list on first use, so a title without texts has a count of 0.
  std::vector<std::string>& lines() { return recorder_->lists[path_]; }
};

// Serves both header and footer, which their paths keep apart.
class Titles : public Recording<ITitles> {
 public:
  using Recording::Recording;
  REC_PROP(AdjustFrame, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Alignment, ETitleAlignment, ETitleAlignment)
  REC_PROP(Visible, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Color, LONG, VARIANT)
  REC_SUB(Text, Strings, IStrings)
  REC_SUB(Brush, Brush, IBrush)
  REC_SUB(Font, Font, IChartFont)
  REC_SUB(Frame, Pen, IPen)
};

class Legend : public Recording<ILegend> {
 public:
  using Recording::Recording;
  REC_PROP(Alignment, ELegendAlignment, ELegendAlignment)
  REC_PROP(Color, ULONG, VARIANT)
  REC_PROP(Visible, VARIANT_BOOL, VARIANT_BOOL)
  REC_SUB(Font, Font, IChartFont)
  REC_SUB(Frame, Pen, IPen)
};

class Panel : public Recording<IPanel> {
 public:
  using Recording::Recording;
  REC_PROP(BevelInner, EPanelBevel, EPanelBevel)
  REC_PROP(BevelOuter, EPanelBevel, EPanelBevel)
  REC_PROP(BevelWidth, LONG, LONG)
  REC_PROP(BevelOffset, LONG, LONG)
  REC_PROP(BorderStyle, EBorderStyle, EBorderStyle)
  REC_PROP(Color, ULONG, VARIANT)
  REC_PROP(MarginLeft, LONG, LONG)
  REC_PROP(MarginTop, LONG, LONG)
  REC_PROP(MarginRight, LONG, LONG)
  REC_PROP(MarginBottom, LONG, LONG)
  REC_PROP(BackImage, BSTR, BSTR)
  HRESULT BackImageClear() override { return E_NOTIMPL; }
};

class Aspect : public Recording<IAspect> {
 public:
  using Recording::Recording;
  REC_PROP(ApplyZOrder, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Chart3DPercent, LONG, LONG)
  REC_PROP(View3D, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Rotation, LONG, LONG)
  REC_PROP(Elevation, LONG, LONG)
  REC_PROP(Zoom, LONG, LONG)
  REC_PROP(ZoomText, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(HorizOffset, LONG, LONG)
  REC_PROP(VertOffset, LONG, LONG)
  REC_PROP(Tilt, LONG, LONG)
  REC_PROP(Orthogonal, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Perspective, LONG, LONG)
};

// Covers the settings side of a chart. The series, export, zoom and repaint methods return
// E_NOTIMPL unnoted, and SeriesCount reads 0 unless a test stores a number for it.
class Chart : public Recording<ITChart> {
 public:
  using Recording::Recording;
  REC_SUB(Axis, Axes, IAxes)
  REC_SUB(Header, Titles, ITitles)
  REC_SUB(Footer, Titles, ITitles)
  REC_SUB(Legend, Legend, ILegend)
  REC_SUB(Panel, Panel, IPanel)
  REC_SUB(Aspect, Aspect, IAspect)
  REC_PROP(ClipPoints, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Enabled, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Visible, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(AutoRepaint, VARIANT_BOOL, VARIANT_BOOL)
  HRESULT Repaint() override { return E_NOTIMPL; }
  HRESULT AddSeries(ESeriesClass, LONG*) override { return E_NOTIMPL; }
  HRESULT RemoveSeries(LONG) override { return E_NOTIMPL; }
  HRESULT RemoveAllSeries() override { return E_NOTIMPL; }
  REC_GET(SeriesCount, LONG)
  HRESULT get_Series(LONG, ISeries**) override { return E_NOTIMPL; }
  HRESULT FreeSeriesColor(VARIANT_BOOL, LONG*) override { return E_NOTIMPL; }
  REC_GET(Zoomed, VARIANT_BOOL)
  HRESULT ZoomRect(LONG, LONG, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT UndoZoom() override { return E_NOTIMPL; }
  REC_PROP(ZoomEnabled, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(ZoomAnimated, VARIANT_BOOL, VARIANT_BOOL)
  REC_PROP(Panning, EPanningMode, EPanningMode)
  REC_PROP(Cursor, LONG, LONG)
  REC_GET(MouseX, LONG)
  REC_GET(MouseY, LONG)
  HRESULT get_Export(IExport**) override { return E_NOTIMPL; }
};

}  // namespace

// The caller keeps its own share of the recorder to inspect calls and to set failures while the
// chart is in use.
com::ComPtr<ITChart> recordingChart(std::shared_ptr<Recorder> recorder) {
  return com::ComPtr<ITChart>(new com::Instance<Chart>(std::move(recorder), "Chart"));
}

}  // namespace layoutor::testing
