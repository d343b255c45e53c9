/*
 * Reads collections, number arrays and optional properties of the data model into C++ values.
 * datasetsOf, groupsOf and peaksOf share the one loop in itemsOf and differ in the interface and
 * in the kind of index they pass. A failed call throws through COM_CHECK, except in propertyOr,
 * which answers it with the fallback.
 */
#include "DataAccess.h"

#include <algorithm>

namespace vornexport::data {
namespace {

template <class T, class Collection, class Index>
std::vector<com::ComPtr<T>> itemsOf(Collection* collection, Index (*index)(LONG)) {
  const LONG count = read(collection, &Collection::get_Count);
  std::vector<com::ComPtr<T>> items;
  // A negative count reserves nothing, and the loop below does not run for it.
  items.reserve(static_cast<std::size_t>(std::max<LONG>(count, 0)));
  for (LONG n = 1; n <= count; ++n) {
    com::ComPtr<T> item;
    COM_CHECK(collection->get_Item(index(n), item.out()));
    items.push_back(std::move(item));
  }
  return items;
}

com::Variant byVariant(LONG n) { return com::Variant(n); }
LONG byNumber(LONG n) { return n; }

}  // namespace

std::vector<com::ComPtr<ISpectrumDataset>> datasetsOf(IEDoc* doc) {
  auto datasets = object(doc, &IEDoc::get_Datasets);
  return itemsOf<ISpectrumDataset>(datasets.get(), byVariant);
}

std::vector<com::ComPtr<ICompositionGroup>> groupsOf(ISpectrumDataset* dataset) {
  auto groups = object(dataset, &ISpectrumDataset::get_CompositionGroups);
  return itemsOf<ICompositionGroup>(groups.get(), byVariant);
}

std::vector<com::ComPtr<IPeak>> peaksOf(ICompositionGroup* group) {
  auto peaks = object(group, &ICompositionGroup::get_Peaks);
  return itemsOf<IPeak>(peaks.get(), byNumber);
}

std::vector<double> numbers(const com::Variant& array) {
  const VARIANT* v = &array;
  while (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
  if (!(v->vt & VT_ARRAY)) throw com::ComError(DISP_E_TYPEMISMATCH, "Type mismatch");
  // The array belongs to the variant, so the wrapper has to let go of it with Detach on the normal
  // and on the throwing path, or it would be freed twice.
  com::SafeArray borrowed((v->vt & VT_BYREF) ? *v->pparray : v->parray);
  std::vector<double> out;
  try {
    for (LONG i = borrowed.lbound(); i <= borrowed.ubound(); ++i) out.push_back(borrowed.variantAt(i).toDouble());
  } catch (...) {
    borrowed.Detach();
    throw;
  }
  borrowed.Detach();
  return out;
}

com::Variant propertyOr(IPropertyList* list, const std::string& name, const com::Variant& fallback) {
  com::Variant entry;
  if (!list || FAILED(list->get_Item(com::Variant(name), &entry))) {
    // Drops the error information the failed call may have left, so that no later failure picks it
    // up.
    SetErrorInfo(0, nullptr);
    return fallback;
  }
  return entry;
}

std::string oneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

}  // namespace vornexport::data
