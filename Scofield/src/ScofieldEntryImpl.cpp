/*
 * Presents one table row as a COM object whose properties read from a private copy. make() creates
 * the object with a fresh row and then copies the given one in, so later changes to the table do
 * not reach it.
 */
#include "ScofieldEntryImpl.h"

#include "trace/Trace.h"

TScofieldEntryImpl::TScofieldEntryImpl() { trace::printf("TScofieldEntryImpl(), %x", xsecta::traceAddress(this)); }

TScofieldEntryImpl::~TScofieldEntryImpl() { trace::printf("~TScofieldEntryImpl(), %x", xsecta::traceAddress(this)); }

com::ComPtr<IScofieldEntry> TScofieldEntryImpl::make(const ScEntry& row) {
  auto entry = xsecta::makeObject<TScofieldEntryImpl>("Scofield Lookup: failure creating table entry");
  entry->entry_ = row;
  return entry;
}

LONG TScofieldEntryImpl::atomicNo() { return entry_.atomic; }
double TScofieldEntryImpl::energy() { return entry_.energy; }
double TScofieldEntryImpl::sigma() { return entry_.crossSection; }
double TScofieldEntryImpl::lbe() { return entry_.lbe; }
double TScofieldEntryImpl::ube() { return entry_.ube; }
com::Bstr TScofieldEntryImpl::symbol() { return com::Bstr(entry_.symbol); }
com::Bstr TScofieldEntryImpl::element() { return com::Bstr(entry_.element); }
// The row keeps this flag as a number, and only the value 1 counts as principal, as in
// EntriesByBE.
bool TScofieldEntryImpl::isPrincipal() { return entry_.principal == 1; }
LONG TScofieldEntryImpl::index() { return entry_.index; }
com::Bstr TScofieldEntryImpl::line() { return com::Bstr(entry_.line); }
