/*
 * Implements a COM list of peaks that works in two modes, chosen by MakeRestricted. Without a
 * parent it is a free list: Add takes peaks unchecked and Remove just drops them. With a parent,
 * Add and Remove also tell the group through AcceptPeak and DetachPeak, so ownership follows
 * membership. Most lookups share findFirst, while get_ChemID has its own loop because it treats
 * failures and misses differently.
 */
#include "PeakListImpl.h"

#include <string_view>

#include "SpectrelModule.h"

namespace {

spectrel::ClassRegistration<TPeakListImpl> registration(CLSID_PeakList, spectrel::ClassKind::Owned);

template <class Body>
HRESULT guardedList(Body&& body) {
  return spectrel::guarded(IID_IPeakList, CLSID_PeakList, std::forward<Body>(body));
}

// Text as the lookups compare it: up to the first null character; a null string is empty.
std::string_view textOf(BSTR text) { return text ? std::string_view(text) : std::string_view(); }

}  // namespace

// Peaks already in the list are not announced to the group, so this belongs before the first Add.
// Null makes the list a free one.
void TPeakListImpl::MakeRestricted(spectrel::PeakListParent* group) { m_Parent = group; }

// Checks nothing and does not tell the parent; a caller other than Add has to settle ownership
// itself.
void TPeakListImpl::AppendPeak(IPeak* peak) { m_Peaks.mutableItems().emplace_back(peak); }

void TPeakListImpl::RemovePeakEntry(IPeak* peak) {
  // Compares by pointer and erases every match, so a peak added twice to a free list disappears
  // entirely in one call.
  std::erase_if(m_Peaks.mutableItems(), [&](const com::ComPtr<IPeak>& p) { return p.get() == peak; });
}

void TPeakListImpl::FinalRelease() {
  // A restricted list holds peaks as owned children and has to release them as such; a free list
  // only gives up its references.
  if (m_Parent)
    m_Peaks.releaseAll();
  else
    m_Peaks.mutableItems().clear();
}

HRESULT TPeakListImpl::get_Count(LONG* pVal) {
  return guardedList([&]() -> HRESULT {
    if (!pVal) return E_INVALIDARG;
    *pVal = m_Peaks.count();
    return S_OK;
  });
}

HRESULT TPeakListImpl::get_Item(LONG Index, IPeak** pVal) {
  return guardedList([&]() -> HRESULT {
    // A filled slot is refused, since overwriting it would lose the caller's reference.
    if (!pVal || *pVal) return E_INVALIDARG;
    IPeak* peak = m_Peaks.at(Index);
    if (!peak) return E_FAIL;
    peak->AddRef();
    *pVal = peak;
    return S_OK;
  });
}

HRESULT TPeakListImpl::get__NewEnum(IUnknown** pVal) {
  return guardedList([&]() { return m_Peaks.newEnum(pVal); });
}

// Walks the peaks in list order and hands out the first match with a reference added. The callback
// reports through found and an HRESULT; a failure ends the search at once, even if a later peak
// would match. No match gives E_FAIL.
template <class Matches>
HRESULT TPeakListImpl::findFirst(IPeak** pVal, Matches matches) {
  return guardedList([&]() -> HRESULT {
    if (!pVal || *pVal) return E_INVALIDARG;
    for (const auto& peak : m_Peaks.items()) {
      bool found = false;
      if (HRESULT hr = matches(peak.get(), found); FAILED(hr)) return hr;
      if (found) return peak.copyTo(pVal);
    }
    return E_FAIL;
  });
}

HRESULT TPeakListImpl::get_ItemByID(LONG ID, IPeak** pVal) {
  return findFirst(pVal, [&](IPeak* peak, bool& found) {
    LONG id = 0;
    HRESULT hr = peak->get_ID(&id);
    // After a failed get_ID this compares the initial 0, which has no effect because findFirst
    // tests the result before found.
    found = id == ID;
    return hr;
  });
}

HRESULT TPeakListImpl::get_IsRestricted(VARIANT_BOOL* pVal) {
  return guardedList([&]() -> HRESULT {
    if (!pVal) return E_INVALIDARG;
    *pVal = m_Parent ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT TPeakListImpl::get_Named(BSTR DisplayName, IPeak** pVal) {
  const std::string_view wanted = textOf(DisplayName);
  return findFirst(pVal, [&](IPeak* peak, bool& found) {
    com::Bstr name;
    HRESULT hr = peak->get_DisplayName(name.out());
    // Empty text matches nothing, so asking for a null or empty name does not return the first
    // unnamed peak.
    found = !wanted.empty() && textOf(name) == wanted;
    return hr;
  });
}

HRESULT TPeakListImpl::get_ChemID(BSTR DisplayName, IPeak** pVal) {
  return guardedList([&]() -> HRESULT {
    if (!pVal || *pVal) return E_INVALIDARG;
    const std::string_view wanted = textOf(DisplayName);
    for (const auto& peak : m_Peaks.items()) {
      com::Bstr id;
      // A peak that cannot answer is passed over.
      if (SUCCEEDED(peak->get_ChemicalID(id.out())) && textOf(id) == wanted) return peak.copyTo(pVal);
    }
    // A miss carries a message here, whereas the findFirst lookups return a bare E_FAIL.
    throw SpectrelError("Peak not found in peaklist");
  });
}

HRESULT TPeakListImpl::get_SSRowID(LONG SSRow, LONG SSID, IPeak** pVal) {
  return findFirst(pVal, [&](IPeak* peak, bool& found) {
    LONG row = 0, id = 0;
    HRESULT hr = peak->get_SpreadsheetRow(&row);
    if (SUCCEEDED(hr)) hr = peak->get_SpreadsheetID(&id);
    // Both parts must agree: a peak at row 3 with ID 1 is not found by asking for row 3 with ID 2.
    found = row == SSRow && id == SSID;
    return hr;
  });
}

HRESULT TPeakListImpl::Add(IPeak* Peak) {
  return guardedList([&]() -> HRESULT {
    if (!Peak) return E_POINTER;
    // A free list takes peaks that belong to a group, and takes the same peak more than once.
    if (!m_Parent) {
      AppendPeak(Peak);
      return S_OK;
    }
    // The group needs the peak's own reference count to adopt it, so an object without the
    // library's ownership base is refused.
    spectrel::OwnedObjectBase* owned = spectrel::ownedObjectOf(Peak);
    if (!owned) return E_INVALIDARG;
    // A peak must leave its present group first, or two groups would claim it. This test precedes
    // the duplicate test, so an adopted peak added again gets this message.
    if (owned->owner())
      throw SpectrelError("You cannot add a peak with a parent to a composition group's collection of peaks.");
    if (m_Peaks.contains(Peak)) throw SpectrelError("peak already belongs to the collection");
    // The entry exists before the group is told, so it has to be taken out again if the group
    // refuses with a SpectrelError. The caller then sees E_FAIL without the group's message.
    AppendPeak(Peak);
    try {
      m_Parent->AcceptPeak(Peak, owned->ownRefCount());
    } catch (const SpectrelError&) {
      RemovePeakEntry(Peak);
      return E_FAIL;
    }
    return S_OK;
  });
}

HRESULT TPeakListImpl::Remove(IPeak* Peak) {
  return guardedList([&]() -> HRESULT {
    if (!Peak) return E_POINTER;
    if (!m_Parent) {
      RemovePeakEntry(Peak);
      return S_OK;
    }
    if (!m_Peaks.contains(Peak))
      throw SpectrelError("Removal from Collection: object does not belong to this collection");
    com::ComPtr<IPeak> keep(Peak);  // the caller's reference may be the only other one
    RemovePeakEntry(Peak);
    // Runs after the entry is gone; keep holds the peak alive until the group has let go of it.
    m_Parent->DetachPeak(Peak, spectrel::ownedObjectOf(Peak)->ownRefCount());
    return S_OK;
  });
}

// The four sort methods all answer E_NOTIMPL and leave the list in the order of insertion.
HRESULT TPeakListImpl::SortByName() { return E_NOTIMPL; }

HRESULT TPeakListImpl::SortByChemID() { return E_NOTIMPL; }

HRESULT TPeakListImpl::SortBySS() { return E_NOTIMPL; }

HRESULT TPeakListImpl::SortByBe() { return E_NOTIMPL; }
