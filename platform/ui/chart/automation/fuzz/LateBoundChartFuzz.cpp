// Hostile late-bound calls on the chart, as a script would make them: each step of the input
// picks one of the chart's objects, a DISPID, a call kind and up to three arguments of any
// automation type; after every step the chart is drawn, so that whatever values reached it
// are laid out and drawn.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/Automation.h"
#include "testing/FuzzInput.h"

namespace {

using Input = testing::FuzzInput;

// Draws nothing; text is as wide as it is long.
class NullCanvas : public chart::Canvas {
 public:
  void setPen(const chart::Pen&) override {}
  void setBrush(const chart::Brush&) override {}
  void setFont(const chart::ChartFont&) override {}
  void clip(const chart::RectF&) override {}
  void unclip() override {}
  void line(chart::PointF, chart::PointF) override {}
  void polyline(const std::vector<chart::PointF>&) override {}
  void rectangle(const chart::RectF&) override {}
  void polygon(const std::vector<chart::PointF>&) override {}
  void ellipse(const chart::RectF&) override {}
  void text(chart::PointF, const std::string&, double) override {}
  void image(const std::string&, const chart::RectF&) override {}
  // Fixed sizes keep the layout independent of installed fonts: "abc" measures 18 by 12.
  chart::SizeF textExtent(const std::string& text) override { return {6.0 * static_cast<double>(text.size()), 12}; }
  double pixelsPerInch() const override { return 96; }
};

// Uses one byte to choose the type and further input for the value. objects must not be empty,
// since its size is a divisor.
com::Variant argument(Input& in, const std::vector<IDispatch*>& objects) {
  switch (in.byte() % 8) {
    case 0: return com::Variant(static_cast<long>(in.value<int32_t>()));
    case 1: return com::Variant(in.value<double>());
    // The length byte limits strings to 23 bytes; 0 gives an empty one.
    case 2: return com::Variant(in.bytes(in.byte() % 24));
    case 3: return com::Variant(in.byte() % 2 == 0);
    case 4: return com::Variant(static_cast<short>(in.value<int16_t>()));
    case 5: return com::Variant(objects[in.byte() % objects.size()]);
    case 6: return com::Variant::missing();
    default: {
      com::Variant v;
      v.vt = VT_UI4;
      // VT_UI4 shares its 32 bits with lVal in the union, so -1 read from the input arrives as
      // 4294967295.
      v.lVal = in.value<int32_t>();
      return v;
    }
  }
}

// The chart's objects reached from the root by these member paths.
const std::vector<std::vector<const char*>> kPaths = {
    {},
    {"Axis", "Left"},
    {"Axis", "Bottom"},
    {"Axis", "Left", "Labels"},
    {"Axis", "Bottom", "Labels", "Font"},
    {"Axis", "Left", "Title"},
    {"Axis", "Bottom", "GridPen"},
    {"Header"},
    {"Header", "Text"},
    {"Legend"},
    {"Panel"},
    {"Aspect"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A new chart for each input, so that a result depends on that input alone and can be repeated.
  auto model = std::make_shared<chart::Chart>();
  chart::Series& s = model->addSeries(chart::scFastLine);
  for (int i = 0; i < 50; ++i) s.addXY(i, i * i);
  auto root = chart::chartAutomation(model);
  // Owns the references behind the bare pointers in objects, so it has to outlive the loop below.
  std::vector<com::ComPtr<IDispatch>> held;
  for (const auto& path : kPaths) {
    com::ComPtr<IDispatch> at(root.get());
    for (const char* name : path) at = com::ComPtr<IDispatch>(com::getProperty(at, name).pdispVal);
    held.push_back(at);
  }
  // Series takes an index and cannot be reached by the plain reads of kPaths. It makes the
  // thirteenth object after the twelve paths.
  held.push_back(com::ComPtr<IDispatch>(com::getProperty(root.get(), "Series", {0}).pdispVal));
  std::vector<IDispatch*> objects;
  for (const auto& o : held) objects.push_back(o.get());

  Input in(data, size);
  NullCanvas canvas;
  for (int step = 0; step < 32 && !in.empty(); ++step) {
    IDispatch* target = objects[in.byte() % objects.size()];
    // A byte divisible by 5 picks the default member; otherwise a second byte gives an id from 0
    // to 31.
    const DISPID id = in.byte() % 5 == 0 ? DISPID_VALUE : static_cast<DISPID>(in.byte() % 32);
    static const WORD kinds[] = {DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT,
                                 DISPATCH_METHOD | DISPATCH_PROPERTYGET};
    const WORD kind = kinds[in.byte() % 4];
    std::vector<com::Variant> args;
    for (int n = in.byte() % 4; n > 0; --n) args.push_back(argument(in, objects));
    // DISPPARAMS wants the arguments last first. These are plain VARIANT copies that free nothing;
    // args keeps the ownership and lives until the step ends.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // Automation marks the new value of a property put with the named id DISPID_PROPERTYPUT. It is
    // the first element after reversing, that is, the last argument made; those after it are
    // indexes.
    if (kind == DISPATCH_PROPERTYPUT && !reversed.empty()) {
      params.rgdispidNamedArgs = &putId;
      params.cNamedArgs = 1;
    }
    com::Variant result;
    EXCEPINFO info{};
    // The result code is ignored because refused calls are an expected outcome here.
    target->Invoke(id, GUID_NULL, 0, kind, &params, &result, &info, nullptr);
    // The caller of Invoke owns these strings. info started zeroed, and SysFreeString accepts
    // null, so a call that filled in nothing is fine too.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    model->draw(canvas, chart::RectF{0, 0, 640, 480});
  }
  return 0;
}
