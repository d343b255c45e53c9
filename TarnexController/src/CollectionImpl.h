#pragma once
// An ordered list of automation values that its owner fills, may make read-only and may watch
// for replaced items; clients read it by one-based position, enumerate it, replace items and
// look positions up by value.
#include <functional>
#include <vector>

#include "ControllerModule.h"

class TCollectionImpl : public com::Object<ICollectionImpl<TCollectionImpl>, com::SupportsErrorInfo<ICollection>>,
                        public controller::ReportsAs<CLSID_Collection> {
 public:
  TARNEX_DECL_ICOLLECTION

  // The owner's operations, which ignore the read-only flag.
  void append(const VARIANT* value);
  void clear() { m_Items.clear(); }
  void setReadOnly(bool readOnly) { m_ReadOnly = readOnly; }
  // Called after a client's Item put has replaced an item; empty to detach.
  void setChangeNotification(std::function<void()> notification) { m_OnChange = std::move(notification); }

 private:
  // The item of a one-based index; E_INVALIDARG outside the list.
  std::size_t position(LONG Index) const;

  bool m_ReadOnly = false;
  std::vector<com::Variant> m_Items;
  std::function<void()> m_OnChange;
};

namespace controller {
// Items equal by the collection's rules: same type, no conversion, strings with letter case.
bool sameItem(const VARIANT& item, const VARIANT& value);
}  // namespace controller
