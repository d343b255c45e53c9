/*
 * Implements a fit constraint as a COM object that stores its settings and resolves its links to
 * peaks on demand. The settings are plain fields written without validation, and nothing here
 * evaluates them. The master peak is held weakly and the parent is reached through owner(); both
 * getters hand their result out through replaceTarget. Loading and saving through ReadRS and
 * WriteRS answer E_NOTIMPL.
 */
#include "PeakFitConstraintImpl.h"

#include "Accessors.h"
#include "PeakImpl.h"
#include "SerialNumbers.h"
#include "SpectrelModule.h"

namespace {

spectrel::ClassRegistration<TPeakFitConstraintImpl> registration(CLSID_PeakFitConstraint, spectrel::ClassKind::Owned);

template <class Body>
HRESULT guardedConstraint(Body&& body) {
  return spectrel::guarded(IID_IPeakFitConstraint, CLSID_PeakFitConstraint, std::forward<Body>(body));
}

// Puts a peak (or none) into an out slot that may still hold the caller's previous object.
void replaceTarget(IPeak** target, IPeak* peak) {
  // AddRef comes before Release because the slot may already hold this same peak, and dropping its
  // last reference first would destroy it.
  if (peak) peak->AddRef();
  // The slot is read here, so the caller must initialise it to null or to a reference it is ready
  // to give up.
  if (IPeak* previous = *target) previous->Release();
  *target = peak;
}

}  // namespace

// The starting ID comes from a serial kind of its own, distinct from the one for peaks; put_ID may
// replace it later without a uniqueness check.
TPeakFitConstraintImpl::TPeakFitConstraintImpl() : m_ID(spectrel::nextSerial(spectrel::SerialKind::PeakFitConstraint)) {}

void TPeakFitConstraintImpl::FinalRelease() { m_Tag.clear(); }

HRESULT TPeakFitConstraintImpl::get_ConstValue(double* pVal) {
  return spectrel::getValue(pVal, m_ConstValue, E_POINTER);
}

HRESULT TPeakFitConstraintImpl::put_ConstValue(double newVal) {
  m_ConstValue = newVal;
  return S_OK;
}

HRESULT TPeakFitConstraintImpl::get_ID(LONG* pVal) { return spectrel::getValue(pVal, m_ID, E_POINTER); }

HRESULT TPeakFitConstraintImpl::put_ID(LONG newVal) {
  m_ID = newVal;
  return S_OK;
}

HRESULT TPeakFitConstraintImpl::get_IsFixed(VARIANT_BOOL* pVal) {
  return spectrel::getFlag(pVal, m_IsFixed, E_POINTER);
}

HRESULT TPeakFitConstraintImpl::put_IsFixed(VARIANT_BOOL newVal) {
  // Any non-zero value counts as true, so 1 works as well as VARIANT_TRUE, which is -1.
  m_IsFixed = newVal != 0;
  return S_OK;
}

HRESULT TPeakFitConstraintImpl::get_MasterPeak(IPeak** pVal) {
  return guardedConstraint([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    // The lock holds the cell that stores the master's address, not a COM reference to the master.
    // Once the master has dropped that cell, the caller gets null with S_OK.
    auto master = m_MasterPeak.lock();
    replaceTarget(pVal, master ? *master : nullptr);
    return S_OK;
  });
}

HRESULT TPeakFitConstraintImpl::put_MasterPeak(IPeak* newVal) {
  return guardedConstraint([&]() -> HRESULT {
    if (!newVal) {
      // Null is the way to clear the link, and it succeeds even when no master was set.
      m_MasterPeak.reset();
      return S_OK;
    }
    // Only a peak of this library can tell when it goes away.
    TPeakImpl* master = com::implementationOf<TPeakImpl>(newVal);
    if (!master) return E_INVALIDARG;
    // Replaces any earlier master and leaves the COM count of both peaks alone.
    m_MasterPeak = master->weakReference();
    return S_OK;
  });
}

HRESULT TPeakFitConstraintImpl::get_MasterPeakParam(EnumPkParamTypes* pVal) {
  return spectrel::getValue(pVal, m_MasterPeakParam, E_POINTER);
}

HRESULT TPeakFitConstraintImpl::put_MasterPeakParam(EnumPkParamTypes newVal) {
  m_MasterPeakParam = newVal;
  return S_OK;
}

HRESULT TPeakFitConstraintImpl::get_Parent(IPeak** pVal) {
  return guardedConstraint([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    com::ComPtr<IPeak> parent;
    // A constraint that has not been added to a peak has no owner; parent then stays null and the
    // call still succeeds.
    if (owner()) SPECTREL_CHECK_HR(owner()->QueryInterface(IID_IPeak, parent.outVoid()));
    // The ComPtr gives up the reference from QueryInterface at the end of the body, so
    // replaceTarget has to add one for the caller.
    replaceTarget(pVal, parent.get());
    return S_OK;
  });
}

HRESULT TPeakFitConstraintImpl::get_PkParam(EnumPkParamTypes* pVal) {
  return spectrel::getValue(pVal, m_PkParam, E_POINTER);
}

HRESULT TPeakFitConstraintImpl::put_PkParam(EnumPkParamTypes newVal) {
  m_PkParam = newVal;
  return S_OK;
}

HRESULT TPeakFitConstraintImpl::ReadRS(IUnknown*, LONG*) { return E_NOTIMPL; }

HRESULT TPeakFitConstraintImpl::get_RelationType(EnumPkConstraintTypes* pVal) {
  return spectrel::getValue(pVal, m_RelationType, E_POINTER);
}

HRESULT TPeakFitConstraintImpl::put_RelationType(EnumPkConstraintTypes newVal) {
  m_RelationType = newVal;
  return S_OK;
}

HRESULT TPeakFitConstraintImpl::get_Tag(VARIANT* pVal) {
  return guardedConstraint([&] { return spectrel::getTag(pVal, m_Tag); });
}

HRESULT TPeakFitConstraintImpl::put_Tag(VARIANT newVal) {
  return guardedConstraint([&] { return spectrel::putTag(m_Tag, newVal); });
}

HRESULT TPeakFitConstraintImpl::WriteRS(IUnknown*, LONG*) { return E_NOTIMPL; }
