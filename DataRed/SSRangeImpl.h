/*
 * Declares a range object that starts as the single cell A1 without a sheet name. The numbers can
 * be set one at a time, or all together with the sheet name through the absolute reference; the
 * relative reference can only be read.
 */
#pragma once
// A rectangular block of spreadsheet cells and its A1 reference text.
#include <string>

#include "interfaces/Spectrel.h"

class TSSRangeImpl : public com::Object<com::Dual<ISSRange>, com::SupportsErrorInfo<ISSRange>> {
 public:
  HRESULT get_Row(LONG* pVal) override;
  HRESULT put_Row(LONG newVal) override;
  HRESULT get_Col(LONG* pVal) override;
  HRESULT put_Col(LONG newVal) override;
  HRESULT get_Height(LONG* pVal) override;
  HRESULT put_Height(LONG newVal) override;
  HRESULT get_Width(LONG* pVal) override;
  HRESULT put_Width(LONG newVal) override;
  HRESULT get_WorksheetRef(BSTR* pVal) override;
  HRESULT put_WorksheetRef(BSTR newVal) override;
  HRESULT get_RelReference(BSTR* pVal) override;
  HRESULT get_AbsReference(BSTR* pVal) override;
  HRESULT put_AbsReference(BSTR newVal) override;
  HRESULT Offset(LONG Row, LONG Col, LONG Rowoffset, LONG Coloffset, LONG Height, LONG Width, VARIANT_BOOL RowAbs,
                 VARIANT_BOOL ColAbs, BSTR* pVal) override;

 private:
  // The body is in the source file, so the template can be used only there.
  template <class Body>
  HRESULT guarded(Body&& body);
  HRESULT reference(bool absolute, BSTR* pVal);

  LONG m_Row = 1;
  LONG m_Col = 1;
  LONG m_Height = 1;
  LONG m_Width = 1;
  // When empty, the reference text has no sheet prefix.
  std::string m_WorksheetRef;
};
