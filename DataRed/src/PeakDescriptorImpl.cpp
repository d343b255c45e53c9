/*
 * Exposes one peak record field by field, each getter and setter pair working on the same
 * m_Record. Setters take a double whatever the field's type, so the whole-number fields are
 * converted on the way in. Fields are independent: setting the height or width does not recompute
 * the area, and the order of the low, mid and high indexes is not checked.
 */
#include "PeakDescriptorImpl.h"

#include "spectrelcore/CountConversion.h"

namespace {

spectrel::ClassRegistration<TPeakDescriptorImpl> registration(CLSID_PeakDescriptor, spectrel::ClassKind::Plain);

}  // namespace

double TPeakDescriptorImpl::mean() { return m_Record.Mean; }
void TPeakDescriptorImpl::setMean(double newVal) { m_Record.Mean = newVal; }
double TPeakDescriptorImpl::fwhm() { return m_Record.Fwhm; }
void TPeakDescriptorImpl::setFwhm(double newVal) { m_Record.Fwhm = newVal; }
// Height is converted on reading, not on writing as the indexes are. A height set to 12.7 stays
// 12.7 in the record, and assign and Record() pass on the fraction.
LONG TPeakDescriptorImpl::height() { return spectrel::TruncateToCount(m_Record.Height); }
void TPeakDescriptorImpl::setHeight(double newVal) { m_Record.Height = newVal; }
double TPeakDescriptorImpl::background() { return m_Record.Background; }
void TPeakDescriptorImpl::setBackground(double newVal) { m_Record.Background = newVal; }
double TPeakDescriptorImpl::area() { return m_Record.Area; }
void TPeakDescriptorImpl::setArea(double newVal) { m_Record.Area = newVal; }
LONG TPeakDescriptorImpl::lowIndex() { return m_Record.LowIndex; }
void TPeakDescriptorImpl::setLowIndex(double newVal) { m_Record.LowIndex = spectrel::TruncateToCount(newVal); }
LONG TPeakDescriptorImpl::midIndex() { return m_Record.MidIndex; }
void TPeakDescriptorImpl::setMidIndex(double newVal) { m_Record.MidIndex = spectrel::TruncateToCount(newVal); }
LONG TPeakDescriptorImpl::highIndex() { return m_Record.HighIndex; }
void TPeakDescriptorImpl::setHighIndex(double newVal) { m_Record.HighIndex = spectrel::TruncateToCount(newVal); }
LONG TPeakDescriptorImpl::indexofMaximum() { return m_Record.IndexofMaximum; }

void TPeakDescriptorImpl::setIndexofMaximum(double newVal) {
  m_Record.IndexofMaximum = spectrel::TruncateToCount(newVal);
}

LONG TPeakDescriptorImpl::backgroundType() { return m_Record.BackgroundType; }

void TPeakDescriptorImpl::setBackgroundType(double newVal) {
  m_Record.BackgroundType = spectrel::TruncateToCount(newVal);
}

bool TPeakDescriptorImpl::isMultiplet() { return m_Record.IsMultiplet; }
// Any nonzero number counts as true, so 0.5 and -1 both mark a multiplet.
void TPeakDescriptorImpl::setIsMultiplet(double newVal) { m_Record.IsMultiplet = newVal != 0.0; }

// Copies the whole record, so later changes to the source do not show here. A null leaves this
// descriptor as it was, and another implementation of the interface is refused because the record
// is read directly, not through the getters.
void TPeakDescriptorImpl::assign(IPeakDescriptor* Value) {
  if (!Value) return;
  TPeakDescriptorImpl* source = com::implementationOf<TPeakDescriptorImpl>(Value);
  if (!source) com::fail(E_INVALIDARG);
  m_Record = source->m_Record;
}
