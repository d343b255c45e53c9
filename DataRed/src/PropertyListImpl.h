#pragma once
// The named values a document, dataset, composition group or peak carries for its clients.
#include <map>
#include <string>
#include <string_view>

#include "SpectrelModule.h"

namespace spectrel {

// Orders names without regard to case.
struct NameLessNoCase {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

}  // namespace spectrel

class TPropertyListImpl
    : public com::Object<IPropertyListImpl<TPropertyListImpl>, com::SupportsErrorInfo<IPropertyList>>,
      public spectrel::OwnedObjectBase,
      public spectrel::ReportsAs<CLSID_PropertyList> {
 public:
  TARNEX_DECL_IPROPERTYLIST

 private:
  using Entries = std::map<std::string, com::Variant, spectrel::NameLessNoCase>;

  // The entry an Item index selects: by 1-based position (1 or less: the first) or by name.
  Entries::iterator select(const VARIANT& index);

  Entries m_Entries;
};
