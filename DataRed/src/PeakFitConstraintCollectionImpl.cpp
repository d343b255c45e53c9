/*
 * Gives clients a peak's constraints by position, by ID or by enumeration, with the list itself
 * kept in m_Constraints. Adding and removing pass on this collection's owner, so a member becomes
 * the child of the peak and not of the collection.
 */
#include "PeakFitConstraintCollectionImpl.h"

namespace {

constexpr spectrel::CollectionKinds kinds{"peak fit constraint", "peak"};

}  // namespace

void TPeakFitConstraintCollectionImpl::FinalRelease() { m_Constraints.releaseAll(); }

LONG TPeakFitConstraintCollectionImpl::count() { return m_Constraints.count(); }

com::ComPtr<IPeakFitConstraint> TPeakFitConstraintCollectionImpl::item(const VARIANT& Index) {
  com::Variant position;
  if (FAILED(VariantChangeType(&position, &Index, 0, VT_I4)))
    throw SpectrelError("PeakFitConstraintCollection is indexed only by integer");
  // An index that is no number gets a message above, while a position without a member gets a bare
  // E_INVALIDARG.
  IPeakFitConstraint* member = m_Constraints.at(position.lVal);
  if (!member) com::fail(E_INVALIDARG);
  return member;
}

com::ComPtr<IUnknown> TPeakFitConstraintCollectionImpl::newEnum() { return m_Constraints.newEnum(); }

// Clients can change IDs, so two members may share one; the earliest added wins. If get_ID fails,
// the failure is reported to the developer and the search goes on.
com::ComPtr<IPeakFitConstraint> TPeakFitConstraintCollectionImpl::itemByID(LONG ID) {
  for (const auto& member : m_Constraints.items()) {
    LONG id = 0;
    SPECTREL_CHECK_HR(member->get_ID(&id));
    if (id == ID) return member;
  }
  com::fail(E_INVALIDARG);
}

void TPeakFitConstraintCollectionImpl::add(IPeakFitConstraint* Value) {
  if (!Value) com::fail(E_INVALIDARG);
  // A member is told apart from another peak's constraint before its owner is looked at.
  if (m_Constraints.contains(Value))
    throw SpectrelError(std::string(kinds.member) + " already belongs to the collection");
  m_Constraints.add(Value, owner(), kinds);
}

void TPeakFitConstraintCollectionImpl::remove(IPeakFitConstraint* Value) {
  if (!Value) com::fail(E_INVALIDARG);
  m_Constraints.remove(Value, owner());
}
