/*
 * Orders and exchanges scan records for a sort, either by swapping the contents of two objects or
 * by swapping their places in a collection. compare and swap take their records through recordIn,
 * which raises an error when the variant holds no object.
 */
#include "ScanHelper.h"

#include <array>

#include "Access.h"
#include "com/Dispatch.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

constexpr std::array<const char*, 4> kFields = {"STime", "name", "Seq", "LType"};

IDispatch* recordIn(const VARIANT* value) {
  IUnknown* object = objectIn(value);
  if (!object) vb::raise(vb::kObjectNotSet);
  return static_cast<IDispatch*>(object);
}

}  // namespace

LONG ScanHelperObject::compare(VARIANT* item1, VARIANT* item2) {
  const double first = com::getProperty(recordIn(item1), "STime").changedTo(VT_R8).dblVal;
  const double second = com::getProperty(recordIn(item2), "STime").changedTo(VT_R8).dblVal;
  // Equal times give -1, so the answer is never 0.
  return first > second ? 1 : -1;
}

void ScanHelperObject::swap(VARIANT* item1, VARIANT* item2) {
  IDispatch* first = recordIn(item1);
  IDispatch* second = recordIn(item2);
  // The first record's values are held before any is overwritten; the objects themselves stay
  // where they are.
  std::array<com::Variant, kFields.size()> held;
  for (std::size_t f = 0; f < kFields.size(); ++f) held[f] = com::getProperty(first, kFields[f]);
  for (std::size_t f = 0; f < kFields.size(); ++f)
    com::putProperty(first, kFields[f], com::getProperty(second, kFields[f]));
  for (std::size_t f = 0; f < kFields.size(); ++f) com::putProperty(second, kFields[f], held[f]);
}

// Each item goes in after the other's place, which is then taken out; the keys are not kept.
void ScanHelperObject::collectionSwap(IDispatch* col, LONG i, LONG j, VARIANT*, VARIANT*) {
  if (!col) vb::raise(vb::kObjectNotSet);
  const com::Variant first = com::callMethod(col, "Item", {com::Variant(i)});
  const com::Variant second = com::callMethod(col, "Item", {com::Variant(j)});
  // Each add and remove pair leaves the count as it was, so j still fits: with A, B, C and i 1, j
  // 3 the list goes A C B C, then C B C, then C B C A, then C B A.
  com::callMethod(col, "Add", {second, com::Variant::missing(), com::Variant::missing(), com::Variant(i)});
  com::callMethod(col, "Remove", {com::Variant(i)});
  com::callMethod(col, "Add", {first, com::Variant::missing(), com::Variant::missing(), com::Variant(j)});
  com::callMethod(col, "Remove", {com::Variant(j)});
}

}  // namespace viewer
