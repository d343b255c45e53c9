/*
 * Answers automation calls from a table of names. GetIDsOfNames notes the name and turns a
 * configured one into an id, and Invoke uses that id to find the value or failure again.
 */
#include "layoutortesting/HostDouble.h"

#include <algorithm>

namespace layoutor::testing {

// The pointer in self holds no reference, so it dangles once the last reference is released.
com::ComPtr<IDispatch> HostDouble::make(HostDouble*& self) {
  self = new HostDouble;
  return com::ComPtr<IDispatch>(self);
}

ULONG HostDouble::Release() {
  const ULONG n = --m_dwRef;
  if (n == 0) delete this;
  return n;
}

HRESULT HostDouble::GetIDsOfNames(REFIID, OLECHAR** names, UINT count, LCID, DISPID* ids) {
  if (count != 1) return DISP_E_UNKNOWNNAME;
  const std::string name = names[0];
  asked_.push_back(name);
  if (!answers_.count(name)) return DISP_E_UNKNOWNNAME;
  auto known = std::find(ids_.begin(), ids_.end(), name);
  // Names are appended and not removed, so an id stays good and asking again gives the same one.
  if (known == ids_.end()) known = ids_.insert(ids_.end(), name);
  *ids = static_cast<DISPID>(known - ids_.begin()) + 1;
  return S_OK;
}

HRESULT HostDouble::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
  if (id < 1 || id > static_cast<DISPID>(ids_.size()) || !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  const Answer& answer = answers_.at(ids_[id - 1]);
  if (!answer.failure.empty()) return com::reportError(E_FAIL, answer.failure, GUID_NULL, "HostDouble");
  return result ? VariantCopy(result, &answer.value) : S_OK;
}

}  // namespace layoutor::testing
