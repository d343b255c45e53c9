/*
 * Presents a list of rows as a COM collection with a count, access by number and an enumerator.
 * make() creates the entry objects once, so repeated access to a number gives the same object.
 */
#include "ScofieldEntryRangeImpl.h"

#include "ScofieldEntryImpl.h"
#include "com/EnumVariant.h"
#include "trace/Trace.h"

TScofieldEntryRangeImpl::TScofieldEntryRangeImpl() {
  trace::printf("TScofieldEntryRangeImpl(), %x", xsecta::traceAddress(this));
}

TScofieldEntryRangeImpl::~TScofieldEntryRangeImpl() {
  trace::printf("~TScofieldEntryRangeImpl(), %x", xsecta::traceAddress(this));
}

com::ComPtr<IScofieldEntryRange> TScofieldEntryRangeImpl::make(const TScEntries& rows) {
  auto range = xsecta::makeObject<TScofieldEntryRangeImpl>("Scofield Lookup: failure creating entry collection");
  range->entries_.reserve(rows.size());
  for (const ScEntry& row : rows) range->entries_.push_back(TScofieldEntryImpl::make(row));
  return range;
}

LONG TScofieldEntryRangeImpl::count() { return static_cast<LONG>(entries_.size()); }

com::ComPtr<IScofieldEntry> TScofieldEntryRangeImpl::item(LONG Index) {
  // An empty range fails for any number. Otherwise numbers below 1 give the first entry, and those
  // above the count fail: with three entries, 0 gives the first and 4 is an error.
  if (entries_.empty() || (Index > 1 && static_cast<std::size_t>(Index) > entries_.size())) com::fail(E_FAIL);
  return entries_[Index < 1 ? 0 : static_cast<std::size_t>(Index - 1)];
}

com::ComPtr<IUnknown> TScofieldEntryRangeImpl::newEnum() {
  std::vector<com::Variant> items;
  items.reserve(entries_.size());
  // The enumerator gets its own list of entries, so it can outlive the range.
  for (const auto& entry : entries_) items.emplace_back(static_cast<IDispatch*>(entry.get()));
  com::ComPtr<IUnknown> enumerator;
  COM_CHECK(com::createSnapshotEnum(std::move(items), enumerator.out()));
  return enumerator;
}
