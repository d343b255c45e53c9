#pragma once
// Reading the data objects of a document: members, texts, items and arrays of numbers.
#include <string>
#include <vector>

#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace vornexport::data {

template <class T, class I>
T read(I* object, HRESULT (I::*member)(T*)) {
  T value{};
  COM_CHECK((object->*member)(&value));
  return value;
}

template <class I>
std::string text(I* object, HRESULT (I::*member)(BSTR*)) {
  return com::Bstr::attach(read(object, member)).str();
}

template <class I>
bool flag(I* object, HRESULT (I::*member)(VARIANT_BOOL*)) {
  return read(object, member) != VARIANT_FALSE;
}

template <class T, class I>
com::ComPtr<T> object(I* owner, HRESULT (I::*member)(T**)) {
  com::ComPtr<T> value;
  COM_CHECK((owner->*member)(value.out()));
  return value;
}

template <class I>
com::Variant value(I* object, HRESULT (I::*member)(VARIANT*)) {
  com::Variant out;
  COM_CHECK((object->*member)(&out));
  return out;
}

// The members of a collection, in order.
std::vector<com::ComPtr<ISpectrumDataset>> datasetsOf(IEDoc* doc);
std::vector<com::ComPtr<ICompositionGroup>> groupsOf(ISpectrumDataset* dataset);
std::vector<com::ComPtr<IPeak>> peaksOf(ICompositionGroup* group);

// The elements of a one-dimensional array of numbers, from its lower bound.
std::vector<double> numbers(const com::Variant& array);

// The property list's entry of that name, or the fallback when there is none.
com::Variant propertyOr(IPropertyList* list, const std::string& name, const com::Variant& fallback);

// Text items stay on their line: CR and LF become blanks.
std::string oneLine(std::string text);

}  // namespace vornexport::data
