/*
 * Implements the COM collection of a peak's fit constraints on top of spectrel::ChildCollection,
 * which holds the members. The interface methods run their bodies through guardedCollection, which
 * supplies this collection's interface and class IDs. Add and Remove pass owner() along with the
 * member, so list membership and ownership are handled in one call.
 */
#include "PeakFitConstraintCollectionImpl.h"

#include "SpectrelModule.h"

namespace {

template <class Body>
HRESULT guardedCollection(Body&& body) {
  return spectrel::guarded(IID_IPeakFitConstraintCollection, CLSID_PeakFitConstraintCollection,
                           std::forward<Body>(body));
}

// The member text also opens the message in Add, giving "peak fit constraint already belongs to
// the collection".
constexpr spectrel::CollectionKinds kinds{"peak fit constraint", "peak"};

}  // namespace

void TPeakFitConstraintCollectionImpl::FinalRelease() { m_Constraints.releaseAll(); }

HRESULT TPeakFitConstraintCollectionImpl::get_Count(LONG* pVal) {
  return guardedCollection([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    *pVal = m_Constraints.count();
    return S_OK;
  });
}

HRESULT TPeakFitConstraintCollectionImpl::get_Item(VARIANT Index, IPeakFitConstraint** pVal) {
  return guardedCollection([&]() -> HRESULT {
    // Whatever VariantChangeType can turn into a VT_I4 will do, so a double holding 2.0 works as
    // index 2.
    com::Variant position;
    if (FAILED(VariantChangeType(&position, &Index, 0, VT_I4)))
      throw SpectrelError("PeakFitConstraintCollection is indexed only by integer");
    IPeakFitConstraint* member = m_Constraints.at(position.lVal);
    // The index is judged before the out pointer, so a bad index together with a null pVal gives
    // E_INVALIDARG.
    if (!member) return E_INVALIDARG;
    if (!pVal) return E_POINTER;
    // Taken before the old object is released, as the slot may already hold this same member. The
    // slot must be null or hold a live reference on entry.
    member->AddRef();
    if (IPeakFitConstraint* previous = *pVal) previous->Release();
    *pVal = member;
    return S_OK;
  });
}

HRESULT TPeakFitConstraintCollectionImpl::get__NewEnum(IUnknown** pVal) {
  return guardedCollection([&]() { return m_Constraints.newEnum(pVal); });
}

HRESULT TPeakFitConstraintCollectionImpl::get_ItemByID(LONG ID, IPeakFitConstraint** pVal) {
  return guardedCollection([&]() -> HRESULT {
    // Unlike get_Item, a slot that is already filled is refused, not released.
    if (!pVal || *pVal) return E_POINTER;
    // put_ID can make IDs repeat, so the first match in list order wins.
    for (const auto& member : m_Constraints.items()) {
      LONG id = 0;
      SPECTREL_CHECK_HR(member->get_ID(&id));
      if (id == ID) return member.copyTo(pVal);
    }
    return E_INVALIDARG;
  });
}

HRESULT TPeakFitConstraintCollectionImpl::Add(IPeakFitConstraint* Value) {
  return guardedCollection([&]() -> HRESULT {
    if (!Value) return E_INVALIDARG;
    // A member is told apart from another peak's constraint before its owner is looked at.
    if (m_Constraints.contains(Value))
      throw SpectrelError(std::string(kinds.member) + " already belongs to the collection");
    m_Constraints.add(Value, owner(), kinds);
    return S_OK;
  });
}

HRESULT TPeakFitConstraintCollectionImpl::Remove(IPeakFitConstraint* Value) {
  return guardedCollection([&]() -> HRESULT {
    if (!Value) return E_INVALIDARG;
    m_Constraints.remove(Value, owner());
    return S_OK;
  });
}
