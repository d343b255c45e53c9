#pragma once
// A rectangular block of spreadsheet cells and its A1 reference text.
#include <string>

#include "SpectrelModule.h"

class TSSRangeImpl : public com::Object<ISSRangeImpl<TSSRangeImpl>, com::SupportsErrorInfo<ISSRange>> {
 public:
  TARNEX_DECL_ISSRANGE

  // Refusals of this class carry no interface identity.
  template <class Body>
  static HRESULT errorBoundary(REFIID, Body&& body) noexcept {
    return spectrel::guarded(GUID_NULL, CLSID_SSRange, std::forward<Body>(body));
  }

 private:
  com::Bstr reference(bool absolute);

  LONG m_Row = 1;
  LONG m_Col = 1;
  LONG m_Height = 1;
  LONG m_Width = 1;
  std::string m_WorksheetRef;
};
