/*
 * Presents a tool bar, its bands and its tools as three kinds of COM object. A caller starts from
 * the bar's object, looks up a band or tool by name and gets it wrapped in an object of its own,
 * whose calls are forwarded to the widget. The objects hold their widgets weakly, so they may
 * outlive them; a forwarded call then fails. toolOf and toolBandsOf lead back from an interface
 * pointer to the widget.
 */
#include <QPointer>

#include "com/ClassInfo.h"
#include "com/Implement.h"
#include "ui/ToolBandsAutomation.h"

namespace ui {
namespace {

// A QPointer turns null by itself when its QObject is destroyed, so the test catches a widget
// deleted at any time after wrapping. The dereference relies on com::fail not returning.
template <class T>
T& alive(const QPointer<T>& held) {
  if (!held) com::fail(E_UNEXPECTED);
  return *held;
}

// The size is passed along because a string_view need not end in a null character. Text is taken
// as UTF-8, matching the toStdString calls that send it out.
QString qtext(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

class ToolObject : public com::Object<IToolImpl<ToolObject>, com::SupportsErrorInfo<ITool>,
                                      com::ProvidesClassInfo<ActiveBar_coclasses, ActiveBar_coclass::Tool>> {
 public:
  TARNEX_DECL_ITOOL

  explicit ToolObject(Tool* tool) : tool_(tool) {}
  // Unlike live(), this gives null for a tool that is gone, which lets toolOf answer null instead
  // of failing.
  Tool* tool() const { return tool_.data(); }

 private:
  Tool& live() const { return alive(tool_); }
  QPointer<Tool> tool_;
};

com::Bstr ToolObject::name() { return com::Bstr(live().name().toStdString()); }
com::Bstr ToolObject::caption() { return com::Bstr(live().caption().toStdString()); }
void ToolObject::setCaption(std::string_view value) { live().setCaption(qtext(value)); }
bool ToolObject::checked() { return live().isChecked(); }
void ToolObject::setChecked(bool value) { live().setChecked(value); }
bool ToolObject::enabled() { return live().isEnabled(); }
void ToolObject::setEnabled(bool value) { live().setEnabled(value); }
com::Bstr ToolObject::text() { return com::Bstr(live().text().toStdString()); }
void ToolObject::setText(std::string_view value) { live().setText(qtext(value)); }
com::Bstr ToolObject::category() { return com::Bstr(live().category().toStdString()); }
void ToolObject::setCategory(std::string_view value) { live().setCategory(qtext(value)); }

// Shared by the band's and the bar's lookups, so that an unknown name is a DISP_E_BADINDEX error
// for the caller and not an empty object.
com::ComPtr<ITool> found(Tool* tool) {
  if (!tool) com::fail(DISP_E_BADINDEX);
  return toolAutomation(tool);
}

class BandObject : public com::Object<IBandImpl<BandObject>, com::SupportsErrorInfo<IBand>,
                                      com::ProvidesClassInfo<ActiveBar_coclasses, ActiveBar_coclass::Band>> {
 public:
  TARNEX_DECL_IBAND

  explicit BandObject(Band* band) : band_(band) {}

 private:
  Band& live() const { return alive(band_); }
  QPointer<Band> band_;
};

com::Bstr BandObject::name() { return com::Bstr(live().name().toStdString()); }
com::Bstr BandObject::caption() { return com::Bstr(live().caption().toStdString()); }
// Asks whether the band itself was hidden, not whether it can be seen now: a band shown inside a
// window that is not yet visible still answers true. This way the value read agrees with the one
// set.
bool BandObject::visible() { return !live().isHidden(); }
void BandObject::setVisible(bool value) { live().setVisible(value); }
com::ComPtr<ITool> BandObject::tools(std::string_view name) { return found(live().tool(qtext(name))); }

class ToolBandsObject : public com::Object<IActiveBarImpl<ToolBandsObject>, com::SupportsErrorInfo<IActiveBar>,
                                           com::ProvidesClassInfo<ActiveBar_coclasses, ActiveBar_coclass::Bar>> {
 public:
  TARNEX_DECL_IACTIVEBAR

  explicit ToolBandsObject(ToolBands* bar) : bar_(bar) {}
  ToolBands* bar() const { return bar_; }

 private:
  ToolBands& live() const { return alive(bar_); }
  QPointer<ToolBands> bar_;
};

com::ComPtr<IBand> ToolBandsObject::bands(std::string_view name) {
  Band* band = live().band(qtext(name));
  if (!band) com::fail(DISP_E_BADINDEX);
  // The wrapper belongs to this lookup and is not kept by the bar, so to tell whether two tool
  // objects mean the same tool, compare what toolOf gives, not the pointers.
  return com::make<BandObject>(band);
}

com::ComPtr<ITool> ToolBandsObject::tools(std::string_view name) { return found(live().tool(qtext(name))); }
void ToolBandsObject::recalcLayout() { live().recalcLayout(); }

}  // namespace

com::ComPtr<IActiveBar> toolBandsAutomation(ToolBands* bar) { return com::make<ToolBandsObject>(bar); }
com::ComPtr<ITool> toolAutomation(Tool* tool) { return com::make<ToolObject>(tool); }

// Null has two sources here: the value is not a ToolObject, or it is one whose tool has been
// deleted.
Tool* toolOf(IUnknown* value) {
  auto* object = com::implementationOf<ToolObject>(value);
  return object ? object->tool() : nullptr;
}

ToolBands* toolBandsOf(IUnknown* value) {
  auto* object = com::implementationOf<ToolBandsObject>(value);
  return object ? object->bar() : nullptr;
}

}  // namespace ui
