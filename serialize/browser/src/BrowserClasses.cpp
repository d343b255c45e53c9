#include "browser/BrowserClasses.h"

#include <QApplication>

#include "GprojectObject.h"
#include "PrjBrowseObject.h"

namespace serialize {
namespace {

// A control is made only in a program that shows windows; what its making throws is reported.
template <class T>
com::Creator controlCreator() {
  return [](IUnknown* outer, REFIID riid, void** ppv) -> HRESULT {
    if (ppv) *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return com::boundary(T::Primary::iid, "Serdalon", [&] {
      if (!QApplication::instance()) com::fail("The control needs a program that shows windows");
      return com::createInstance<T>(riid, ppv);
    });
  };
}

}  // namespace

std::vector<com::ClassEntry> browserClasses() {
  return {{CLSID_PrjBrowse, "Serdalon.PrjBrowse", Serdalon_coclasses[10].helpString, controlCreator<PrjBrowseObject>()},
          {CLSID_Gproject, "Serdalon.Gproject", Serdalon_coclasses[11].helpString, controlCreator<GprojectObject>()}};
}

}  // namespace serialize
