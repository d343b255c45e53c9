/*
 * Exposes one satellite group to COM clients and creates the objects that own such groups. The
 * public factories meet in Create, which makes an empty object and moves a group into it once.
 * Client calls then run through withGroup, which fetches the group inside a guard, so that
 * exceptions come back as an HRESULT. The setters and AddSatellite edit the owned group in place,
 * and later reads see the change.
 */
#include "XRaySatelliteGroupImpl.h"

#include "Accessors.h"
#include "SpectrelModule.h"
#include "XRaySatelliteImpl.h"

namespace {

spectrel::ClassRegistration<TXRaySatelliteGroupImpl> registration(CLSID_XRaySatelliteGroup,
                                                                  spectrel::ClassKind::Plain);

// Binds this class's interface and class ids to the shared guard, so the methods need not repeat
// them and a C++ exception does not cross the COM boundary.
template <class Body>
HRESULT guardedGroup(Body&& body) {
  return spectrel::guarded(IID_IXRaySatelliteGroup, CLSID_XRaySatelliteGroup, std::forward<Body>(body));
}

}  // namespace

// The group is taken by value: a temporary is moved in, while a named group is copied. The smart
// pointer already owns the new object, so it is released if initialize throws.
com::ComPtr<IXRaySatelliteGroup> TXRaySatelliteGroupImpl::Create(spectrel::TSatelliteGroup group) {
  com::ComPtr<TXRaySatelliteGroupImpl> object = com::make<TXRaySatelliteGroupImpl>();
  object->initialize(std::move(group));
  return object;
}

com::ComPtr<IXRaySatelliteGroup> TXRaySatelliteGroupImpl::CreateFromGroup(const spectrel::TSatelliteGroup& group) {
  // The const reference is copied into Create's parameter, so edits through the new object do not
  // reach the caller's group.
  return Create(group);
}

com::ComPtr<IXRaySatelliteGroup> TXRaySatelliteGroupImpl::CreateFromString(std::string_view text) {
  // The text is parsed before any object is made. No guard surrounds this call, so a parse
  // exception reaches the C++ caller directly.
  return Create(spectrel::TSatelliteGroup(text));
}

com::ComPtr<IXRaySatelliteGroup> TXRaySatelliteGroupImpl::CreateFromParams(std::string name, double sourceEnergy,
                                                                           std::int32_t filterMode, double m,
                                                                           double b) {
  return Create(spectrel::TSatelliteGroup(std::move(name), sourceEnergy, {}, filterMode, m, b));
}

void TXRaySatelliteGroupImpl::initialize(spectrel::TSatelliteGroup group) {
  // A second call would replace a group that clients may already be using, so it is refused.
  if (m_Group) throw SpectrelError("TXRaySatelliteGroupImpl: attempt to initialize an already initialized object");
  m_Group = std::move(group);
}

spectrel::TSatelliteGroup& TXRaySatelliteGroupImpl::initialized() {
  if (!m_Group) throw SpectrelError("Use of satellite group before it is initialized");
  return *m_Group;
}

template <class Body>
HRESULT TXRaySatelliteGroupImpl::withGroup(Body&& body) {
  // initialized() is called inside the guarded lambda on purpose: its exception for an object
  // without a group would otherwise escape to the client.
  return guardedGroup([&]() -> HRESULT { return body(initialized()); });
}

// Item returns a reference into the satellites storage, so subtracting data() gives the position;
// the third satellite yields 2. A string selects by name even if it looks like a number, so "2" is
// not position 2.
std::size_t TXRaySatelliteGroupImpl::indexOf(const VARIANT& index) {
  const spectrel::TSatelliteGroup& group = initialized();
  if (index.vt == VT_BSTR)
    return static_cast<std::size_t>(&group.Item(com::view(index.bstrVal)) - group.satellites.data());
  com::Variant position;
  if (HRESULT hr = VariantChangeType(&position, &index, 0, VT_I4); FAILED(hr)) com::fail(hr);
  // The lower bound is tested first because a negative value would turn into a huge one in the
  // unsigned cast. With three satellites, 1 to 3 are accepted and become 0 to 2, and an empty
  // VARIANT converts to 0 and is refused.
  if (position.lVal < 1 || static_cast<std::size_t>(position.lVal) > group.Count()) com::fail(E_INVALIDARG);
  return static_cast<std::size_t>(position.lVal - 1);
}

HRESULT TXRaySatelliteGroupImpl::get_Count(LONG* pVal) {
  return withGroup([&](const spectrel::TSatelliteGroup& group) {
    return spectrel::getValue(pVal, static_cast<LONG>(group.Count()), E_POINTER);
  });
}

HRESULT TXRaySatelliteGroupImpl::get_Item(VARIANT Index, IXraySatellite** pVal) {
  return withGroup([&](const spectrel::TSatelliteGroup& group) -> HRESULT {
    // The caller must pass a pointer already set to null; an occupied one is refused, so a
    // reference it holds is not overwritten and leaked.
    if (!pVal || *pVal) return E_INVALIDARG;
    *pVal = TXRaySatelliteImpl::Create(group.Item(indexOf(Index))).detach();
    return S_OK;
  });
}

HRESULT TXRaySatelliteGroupImpl::get_AdjustedItem(VARIANT Index, IXraySatellite** pVal) {
  // Tested outside withGroup, so a null pointer gives E_POINTER even when the object has no group.
  // get_Item checks the group first and answers null with E_INVALIDARG.
  if (!pVal) return E_POINTER;
  return withGroup([&](const spectrel::TSatelliteGroup& group) -> HRESULT {
    if (*pVal) return E_INVALIDARG;
    *pVal = TXRaySatelliteImpl::Create(group.AdjustedItem(indexOf(Index))).detach();
    return S_OK;
  });
}

HRESULT TXRaySatelliteGroupImpl::get_Source(BSTR* pVal) {
  return withGroup([&](const spectrel::TSatelliteGroup& group) -> HRESULT {
    // Checked before the string is allocated; after Detach the caller owns the BSTR and must free
    // it.
    if (!pVal) return E_POINTER;
    *pVal = com::Bstr(group.Name).Detach();
    return S_OK;
  });
}

HRESULT TXRaySatelliteGroupImpl::get_SourceEnergy(double* pVal) {
  return withGroup([&](const spectrel::TSatelliteGroup& group) {
    return spectrel::getValue(pVal, group.SourceEnergy, E_POINTER);
  });
}

HRESULT TXRaySatelliteGroupImpl::get_filterMode(EnumSatelliteFilterMode* pVal) {
  return withGroup([&](const spectrel::TSatelliteGroup& group) {
    return spectrel::getValue(pVal, static_cast<EnumSatelliteFilterMode>(group.FilterMode), E_POINTER);
  });
}

HRESULT TXRaySatelliteGroupImpl::put_filterMode(EnumSatelliteFilterMode newVal) {
  return withGroup([&](spectrel::TSatelliteGroup& group) {
    group.FilterMode = newVal;
    return S_OK;
  });
}

HRESULT TXRaySatelliteGroupImpl::get_FilterCoefm(double* pVal) {
  return withGroup([&](const spectrel::TSatelliteGroup& group) {
    return spectrel::getValue(pVal, group.m, E_POINTER);
  });
}

HRESULT TXRaySatelliteGroupImpl::put_FilterCoefm(double newVal) {
  return withGroup([&](spectrel::TSatelliteGroup& group) {
    group.m = newVal;
    return S_OK;
  });
}

HRESULT TXRaySatelliteGroupImpl::get_FilterCoefb(double* pVal) {
  return withGroup([&](const spectrel::TSatelliteGroup& group) {
    return spectrel::getValue(pVal, group.b, E_POINTER);
  });
}

HRESULT TXRaySatelliteGroupImpl::put_FilterCoefb(double newVal) {
  return withGroup([&](spectrel::TSatelliteGroup& group) {
    group.b = newVal;
    return S_OK;
  });
}

HRESULT TXRaySatelliteGroupImpl::Serialize(BSTR* pVal) {
  return withGroup([&](const spectrel::TSatelliteGroup& group) -> HRESULT {
    if (!pVal) return E_POINTER;
    *pVal = com::Bstr(group.Serialize()).Detach();
    return S_OK;
  });
}

HRESULT TXRaySatelliteGroupImpl::AddSatellite(BSTR Name, double Separation, double IntensityPct) {
  return withGroup([&](spectrel::TSatelliteGroup& group) {
    // The view only refers to the caller's BSTR, which may be freed after the call, so the name is
    // copied into a std::string.
    group.AddSatellite(std::string(com::view(Name)), Separation, IntensityPct);
    return S_OK;
  });
}

HRESULT TXRaySatelliteGroupImpl::get__NewEnum(IUnknown** pVal) {
  return withGroup([&](const spectrel::TSatelliteGroup&) -> HRESULT {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // No enumerator is offered, so a client's For Each fails. Clients walk the group with get_Item
    // from 1 to Count instead.
    return E_NOTIMPL;
  });
}
