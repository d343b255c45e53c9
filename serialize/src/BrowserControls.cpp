/*
 * Describes two controls whose code lives in a separate module, loaded only when a control is
 * created. Each class entry carries a creator that checks the request, looks up the module's
 * factory function and hands the request on to it.
 */
#include "BrowserControls.h"

#include "com/ComError.h"
#include "com/SideModule.h"
#include "interfaces/Serdalon.h"

namespace serialize {
namespace {

constexpr const char* kBrowserModule = "libSerializeBrowser.so";

HRESULT createControl(REFCLSID clsid, REFIID iid, IUnknown* outer, REFIID riid, void** ppv) {
  // Cleared first, so a refusal or a failed load leaves the caller a null pointer.
  if (ppv) *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  com::ModuleClassFactory create = nullptr;
  HRESULT hr = com::boundary(iid, "Serdalon", [&] {
    // Without widgets in the process no control can be shown: the module stays unloaded.
    if (!com::widgetsLoaded()) com::fail("The control needs a program that shows windows");
    // Set once and then shared by both classes; if the lookup throws, the static stays unset and
    // the next creation tries again.
    static const auto entry = com::sideModuleEntry<com::ModuleClassFactory>(
        reinterpret_cast<const void*>(&browserClasses), kBrowserModule, "SerializeBrowserCreate");
    create = entry;
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return create(&clsid, outer, &riid, ppv);
}

com::Creator controlCreator(CLSID clsid, IID iid) {
  return [clsid, iid](IUnknown* outer, REFIID riid, void** ppv) { return createControl(clsid, iid, outer, riid, ppv); };
}

}  // namespace

std::vector<com::ClassEntry> browserClasses() {
  return {{CLSID_PrjBrowse, "Serdalon.PrjBrowse", Serdalon_coclasses[10].helpString,
           controlCreator(CLSID_PrjBrowse, IID__PrjBrowse)},
          {CLSID_Gproject, "Serdalon.Gproject", Serdalon_coclasses[11].helpString,
           controlCreator(CLSID_Gproject, IID__Gproject)}};
}

}  // namespace serialize
