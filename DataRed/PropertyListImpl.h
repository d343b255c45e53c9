#pragma once
// The named values a document, dataset, composition group or peak carries for its clients.
#include <map>
#include <string>
#include <string_view>

#include "OwnedObject.h"
#include "interfaces/Spectrel.h"

namespace spectrel {

// Orders names without regard to case.
struct NameLessNoCase {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

}  // namespace spectrel

class TPropertyListImpl : public com::Object<com::Dual<IPropertyList>, com::SupportsErrorInfo<IPropertyList>>,
                          public spectrel::OwnedObjectBase {
 public:
  HRESULT get_Count(LONG* Value) override;
  HRESULT get_Item(VARIANT Index, VARIANT* pItem) override;
  HRESULT put_Item(VARIANT Index, VARIANT value) override;
  HRESULT get__NewEnum(IUnknown** Value) override;
  HRESULT Add(BSTR Name, VARIANT Value) override;
  HRESULT Remove(VARIANT Item) override;

 private:
  using Entries = std::map<std::string, com::Variant, spectrel::NameLessNoCase>;

  // The entry an Item index selects: by 1-based position (1 or less: the first) or by name.
  Entries::iterator select(const VARIANT& index);

  Entries m_Entries;
};
