#include "BrowserClasses.h"

#include <QApplication>

#include "GprojectObject.h"
#include "PrjBrowseObject.h"

// A control is made only in a program that shows windows; what its making throws is reported.
extern "C" HRESULT SerializeBrowserCreate(const CLSID* clsid, IUnknown* outer, const IID* riid, void** ppv) {
  using namespace serialize;
  if (ppv) *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  const bool browser = *clsid == CLSID_PrjBrowse;
  if (!browser && *clsid != CLSID_Gproject) return CLASS_E_CLASSNOTAVAILABLE;
  return com::boundary(browser ? PrjBrowseObject::Primary::iid : GprojectObject::Primary::iid, "Serdalon", [&] {
    if (!QApplication::instance()) com::fail("The control needs a program that shows windows");
    return browser ? com::createInstance<PrjBrowseObject>(*riid, ppv) : com::createInstance<GprojectObject>(*riid, ppv);
  });
}
