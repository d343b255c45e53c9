/*
 * Small helpers shared by other modules: Null replacement, comparison of automation values, a form
 * check and access to two COM objects. Each COM object is created on first request and kept in a
 * function-local static, so later callers receive the same instance.
 */
#include "vorncore/SharedModules.h"

#include <mutex>

#include "com/Module.h"
#include "ui/Forms.h"

namespace vorncore {
namespace {

// Empty counts as a number, so it is compared numerically with another number but as text with a
// string.
bool isNumber(const com::Variant& v) {
  switch (v.type()) {
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BOOL:
    case VT_UI1: return true;
    default: return false;
  }
}

// a < b as automation values compare: numbers numerically, texts by character code.
bool less(const com::Variant& a, const com::Variant& b) {
  // With Null on either side nothing is less, so both Max and Min return their second argument.
  if (a.isNull() || b.isNull()) return false;
  if (isNumber(a) && isNumber(b)) return a.toDouble() < b.toDouble();
  // A number against a text is compared as text: Max of 10 and "9" is "9", since "1" sorts before
  // "9".
  return a.toString() < b.toString();
}

template <class I>
class SharedObject {
 public:
  explicit SharedObject(const CLSID& clsid) : clsid_(clsid) {}

  com::ComPtr<I> get() {
    if (!object_) {
      // Created into a local first: when creation fails the check throws, object_ stays empty and
      // the next call tries again.
      com::ComPtr<I> created;
      COM_CHECK(CoCreateInstance(clsid_, nullptr, CLSCTX_INPROC_SERVER, I::iid, created.outVoid()));
      object_ = created;
    }
    return object_;
  }

 private:
  CLSID clsid_;
  com::ComPtr<I> object_;
};

}  // namespace

com::Variant Nz(const com::Variant& value, const com::Variant& defaultValue) {
  return value.isNull() ? defaultValue : value;
}

com::Variant Max(const com::Variant& a, const com::Variant& b) { return less(b, a) ? a : b; }

com::Variant Min(const com::Variant& a, const com::Variant& b) { return less(a, b) ? a : b; }

bool IsFormLoaded(const std::string& name) { return ui::isFormLoaded(name); }

com::ComPtr<ISpectrometerController> GetSpectrometerController() {
  static SharedObject<ISpectrometerController> controller(CLSID_SpectrometerController);
  return controller.get();
}

com::ComPtr<ITarnexMotorControl> GetMotorControl() {
  static SharedObject<ITarnexMotorControl> motors(CLSID_TarnexMotorControl);
  return motors.get();
}

}  // namespace vorncore
