/*
 * Keeps peaks in the order they were added and works in one of two modes, depending on whether
 * MakeRestricted has set a parent. Without a parent, add and remove just edit the list; with one,
 * they also check ownership and tell the parent to take or let go of the peak. Lookups walk from
 * the front and return the first match. AppendPeak and RemovePeakEntry do the editing for both
 * modes without checks.
 */
#include "PeakListImpl.h"

#include <string_view>

namespace {

spectrel::ClassRegistration<TPeakListImpl> registration(CLSID_PeakList, spectrel::ClassKind::Owned);

// Text as the lookups compare it: up to the first null character.
std::string_view textOf(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

void TPeakListImpl::MakeRestricted(spectrel::PeakListParent* group) { m_Parent = group; }

void TPeakListImpl::AppendPeak(IPeak* peak) { m_Peaks.mutableItems().emplace_back(peak); }

void TPeakListImpl::RemovePeakEntry(IPeak* peak) {
  // Removes duplicates too, which a list without a parent can hold because add does not look for
  // them there.
  std::erase_if(m_Peaks.mutableItems(), [&](const com::ComPtr<IPeak>& p) { return p.get() == peak; });
}

void TPeakListImpl::FinalRelease() {
  // Peaks of a restricted list are children of its group and go through releaseAll; otherwise the
  // list just drops its references.
  if (m_Parent)
    m_Peaks.releaseAll();
  else
    m_Peaks.mutableItems().clear();
}

LONG TPeakListImpl::count() { return m_Peaks.count(); }

com::ComPtr<IPeak> TPeakListImpl::item(LONG Index) {
  IPeak* peak = m_Peaks.at(Index);
  if (!peak) com::fail(E_FAIL);
  return peak;
}

com::ComPtr<IUnknown> TPeakListImpl::newEnum() { return m_Peaks.newEnum(); }

template <class Matches>
com::ComPtr<IPeak> TPeakListImpl::findFirst(Matches matches) {
  for (const auto& peak : m_Peaks.items()) {
    bool found = false;
    // The result code comes before the flag, because a failed getter may leave the callback
    // comparing its initial value: a search for ID 0 could then match a peak that never answered.
    com::impl::passOn(matches(peak.get(), found));
    if (found) return peak;
  }
  com::fail(E_FAIL);
}

com::ComPtr<IPeak> TPeakListImpl::itemByID(LONG ID) {
  return findFirst([&](IPeak* peak, bool& found) {
    LONG id = 0;
    HRESULT hr = peak->get_ID(&id);
    found = id == ID;
    return hr;
  });
}

bool TPeakListImpl::isRestricted() { return m_Parent != nullptr; }

com::ComPtr<IPeak> TPeakListImpl::named(std::string_view DisplayName) {
  const std::string_view wanted = textOf(DisplayName);
  return findFirst([&](IPeak* peak, bool& found) {
    com::Bstr name;
    HRESULT hr = peak->get_DisplayName(name.out());
    // An empty name matches nothing, so unnamed peaks cannot be found this way; chemID has no such
    // guard.
    found = !wanted.empty() && textOf(name.view()) == wanted;
    return hr;
  });
}

com::ComPtr<IPeak> TPeakListImpl::chemID(std::string_view DisplayName) {
  const std::string_view wanted = textOf(DisplayName);
  // Walks the list itself because findFirst would end at the first peak that fails.
  for (const auto& peak : m_Peaks.items()) {
    com::Bstr id;
    // A peak that cannot answer is passed over.
    if (SUCCEEDED(peak->get_ChemicalID(id.out())) && textOf(id.view()) == wanted) return peak;
  }
  throw SpectrelError("Peak not found in peaklist");
}

com::ComPtr<IPeak> TPeakListImpl::ssRowID(LONG SSRow, LONG SSID) {
  return findFirst([&](IPeak* peak, bool& found) {
    LONG row = 0, id = 0;
    HRESULT hr = peak->get_SpreadsheetRow(&row);
    if (SUCCEEDED(hr)) hr = peak->get_SpreadsheetID(&id);
    // Both numbers must match. Peaks never placed in a spreadsheet hold 0 and 0, so that pair
    // finds the first of them.
    found = row == SSRow && id == SSID;
    return hr;
  });
}

void TPeakListImpl::add(IPeak* Peak) {
  if (!Peak) com::fail(E_POINTER);
  if (!m_Parent) {
    AppendPeak(Peak);
    return;
  }
  spectrel::OwnedObjectBase* owned = spectrel::ownedObjectOf(Peak);
  if (!owned) com::fail(E_INVALIDARG);
  if (owned->owner())
    throw SpectrelError("You cannot add a peak with a parent to a composition group's collection of peaks.");
  if (m_Peaks.contains(Peak)) throw SpectrelError("peak already belongs to the collection");
  // The peak is listed before the parent is told, and a refusal takes it out again and is reported
  // as E_FAIL in place of the parent's own error.
  AppendPeak(Peak);
  try {
    m_Parent->AcceptPeak(Peak, owned->ownRefCount());
  } catch (const SpectrelError&) {
    RemovePeakEntry(Peak);
    com::fail(E_FAIL);
  }
}

void TPeakListImpl::remove(IPeak* Peak) {
  if (!Peak) com::fail(E_POINTER);
  if (!m_Parent) {
    RemovePeakEntry(Peak);
    return;
  }
  if (!m_Peaks.contains(Peak))
    throw SpectrelError("Removal from Collection: object does not belong to this collection");
  com::ComPtr<IPeak> keep(Peak);  // the caller's reference may be the only other one
  RemovePeakEntry(Peak);
  // The reverse of add: the entry is already gone when the parent is told.
  m_Parent->DetachPeak(Peak, spectrel::ownedObjectOf(Peak)->ownRefCount());
}

void TPeakListImpl::sortByName() { com::fail(E_NOTIMPL); }
void TPeakListImpl::sortByChemID() { com::fail(E_NOTIMPL); }
void TPeakListImpl::sortBySS() { com::fail(E_NOTIMPL); }
void TPeakListImpl::sortByBe() { com::fail(E_NOTIMPL); }
