/*
 * Stores the settings of one constraint, mostly as plain values that are kept without checking one
 * against another. The two peaks it refers to are reached differently: the parent is whatever
 * owner is set at the time of the call, while the master is held weakly and must be locked on each
 * read.
 */
#include "PeakFitConstraintImpl.h"

#include "Accessors.h"
#include "PeakImpl.h"
#include "SerialNumbers.h"

namespace {

spectrel::ClassRegistration<TPeakFitConstraintImpl> registration(CLSID_PeakFitConstraint, spectrel::ClassKind::Owned);

}  // namespace

// Starts with a serial number as its ID, which setID may replace. Until set, it is an unfixed
// difference of 0 between PkHt and PkHt, with no master.
TPeakFitConstraintImpl::TPeakFitConstraintImpl()
    : m_ID(spectrel::nextSerial(spectrel::SerialKind::PeakFitConstraint)) {}

// The tag can hold an object, so it is let go while Release still keeps the count at 1; a brief
// AddRef and Release in that time cannot delete this object twice.
void TPeakFitConstraintImpl::FinalRelease() { m_Tag.clear(); }

double TPeakFitConstraintImpl::constValue() { return m_ConstValue; }
void TPeakFitConstraintImpl::setConstValue(double newVal) { m_ConstValue = newVal; }
LONG TPeakFitConstraintImpl::id() { return m_ID; }
void TPeakFitConstraintImpl::setID(LONG newVal) { m_ID = newVal; }
bool TPeakFitConstraintImpl::isFixed() { return m_IsFixed; }
void TPeakFitConstraintImpl::setIsFixed(bool newVal) { m_IsFixed = newVal; }

com::ComPtr<IPeak> TPeakFitConstraintImpl::masterPeak() {
  // Null covers both a master that was not set and one that has gone away.
  auto master = m_MasterPeak.lock();
  return master ? *master : nullptr;
}

void TPeakFitConstraintImpl::setMasterPeak(IPeak* newVal) {
  if (!newVal) {
    m_MasterPeak.reset();
    return;
  }
  // Only a peak of this library can tell when it goes away.
  TPeakImpl* master = com::implementationOf<TPeakImpl>(newVal);
  if (!master) com::fail(E_INVALIDARG);
  m_MasterPeak = master->weakReference();
}

EnumPkParamTypes TPeakFitConstraintImpl::masterPeakParam() { return m_MasterPeakParam; }
void TPeakFitConstraintImpl::setMasterPeakParam(EnumPkParamTypes newVal) { m_MasterPeakParam = newVal; }

com::ComPtr<IPeak> TPeakFitConstraintImpl::parent() {
  com::ComPtr<IPeak> parent;
  // Without an owner the result is null; a failed query is reported to the developer, not to the
  // caller.
  if (owner()) SPECTREL_CHECK_HR(owner()->QueryInterface(IID_IPeak, parent.outVoid()));
  return parent;
}

EnumPkParamTypes TPeakFitConstraintImpl::pkParam() { return m_PkParam; }
void TPeakFitConstraintImpl::setPkParam(EnumPkParamTypes newVal) { m_PkParam = newVal; }
LONG TPeakFitConstraintImpl::readRS(IUnknown*) { com::fail(E_NOTIMPL); }
EnumPkConstraintTypes TPeakFitConstraintImpl::relationType() { return m_RelationType; }
void TPeakFitConstraintImpl::setRelationType(EnumPkConstraintTypes newVal) { m_RelationType = newVal; }
com::Variant TPeakFitConstraintImpl::tag() { return m_Tag; }
void TPeakFitConstraintImpl::setTag(const VARIANT& newVal) { spectrel::putTag(m_Tag, newVal); }
LONG TPeakFitConstraintImpl::writeRS(IUnknown*) { com::fail(E_NOTIMPL); }
