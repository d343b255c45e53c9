/*
 * Wraps a satellite group in a COM object that owns the group and lets clients read and edit it.
 * The public factories build a group and pass it to Create, which makes an empty object and fills
 * it through initialize. The other members reach the group through initialized, which throws while
 * there is none. Item lookups first turn the client's index into a zero-based one in indexOf, then
 * hand out a new satellite object.
 */
#include "XRaySatelliteGroupImpl.h"

#include "XRaySatelliteImpl.h"

namespace {

spectrel::ClassRegistration<TXRaySatelliteGroupImpl> registration(CLSID_XRaySatelliteGroup, spectrel::ClassKind::Plain);

}  // namespace

com::ComPtr<IXRaySatelliteGroup> TXRaySatelliteGroupImpl::Create(spectrel::TSatelliteGroup group) {
  com::ComPtr<TXRaySatelliteGroupImpl> object = com::make<TXRaySatelliteGroupImpl>();
  object->initialize(std::move(group));
  return object;
}

com::ComPtr<IXRaySatelliteGroup> TXRaySatelliteGroupImpl::CreateFromGroup(const spectrel::TSatelliteGroup& group) {
  return Create(group);
}

com::ComPtr<IXRaySatelliteGroup> TXRaySatelliteGroupImpl::CreateFromString(std::string_view text) {
  return Create(spectrel::TSatelliteGroup(text));
}

com::ComPtr<IXRaySatelliteGroup> TXRaySatelliteGroupImpl::CreateFromParams(std::string name, double sourceEnergy,
                                                                           std::int32_t filterMode, double m,
                                                                           double b) {
  return Create(spectrel::TSatelliteGroup(std::move(name), sourceEnergy, {}, filterMode, m, b));
}

void TXRaySatelliteGroupImpl::initialize(spectrel::TSatelliteGroup group) {
  // A group is accepted once only, so the group behind an object that clients already hold is not
  // replaced.
  if (m_Group) throw SpectrelError("TXRaySatelliteGroupImpl: attempt to initialize an already initialized object");
  m_Group = std::move(group);
}

spectrel::TSatelliteGroup& TXRaySatelliteGroupImpl::initialized() {
  if (!m_Group) throw SpectrelError("Use of satellite group before it is initialized");
  return *m_Group;
}

std::size_t TXRaySatelliteGroupImpl::indexOf(const VARIANT& index) {
  const spectrel::TSatelliteGroup& group = initialized();
  // The group looks up the name itself. Subtracting the start of the array from the address of the
  // result gives its index, which holds only while Item returns a reference into satellites and
  // not a copy.
  if (index.vt == VT_BSTR)
    return static_cast<std::size_t>(&group.Item(com::view(index.bstrVal)) - group.satellites.data());
  com::Variant position;
  if (HRESULT hr = VariantChangeType(&position, &index, 0, VT_I4); FAILED(hr)) com::fail(hr);
  // The test for less than 1 comes first, so a negative position never reaches the unsigned cast.
  // With three satellites, 1 to 3 pass and become 0 to 2, while 0 and 4 are refused.
  if (position.lVal < 1 || static_cast<std::size_t>(position.lVal) > group.Count()) com::fail(E_INVALIDARG);
  return static_cast<std::size_t>(position.lVal - 1);
}

LONG TXRaySatelliteGroupImpl::count() { return static_cast<LONG>(initialized().Count()); }

com::ComPtr<IXraySatellite> TXRaySatelliteGroupImpl::item(const VARIANT& Index) {
  return TXRaySatelliteImpl::Create(initialized().Item(indexOf(Index)));
}

com::ComPtr<IXraySatellite> TXRaySatelliteGroupImpl::adjustedItem(const VARIANT& Index) {
  return TXRaySatelliteImpl::Create(initialized().AdjustedItem(indexOf(Index)));
}

com::Bstr TXRaySatelliteGroupImpl::source() { return initialized().Name; }
double TXRaySatelliteGroupImpl::sourceEnergy() { return initialized().SourceEnergy; }

EnumSatelliteFilterMode TXRaySatelliteGroupImpl::filterMode() {
  return static_cast<EnumSatelliteFilterMode>(initialized().FilterMode);
}

// The setters change only the group inside this object; a group given to CreateFromGroup was
// copied and keeps its values.
void TXRaySatelliteGroupImpl::setFilterMode(EnumSatelliteFilterMode newVal) { initialized().FilterMode = newVal; }
double TXRaySatelliteGroupImpl::filterCoefm() { return initialized().m; }
void TXRaySatelliteGroupImpl::setFilterCoefm(double newVal) { initialized().m = newVal; }
double TXRaySatelliteGroupImpl::filterCoefb() { return initialized().b; }
void TXRaySatelliteGroupImpl::setFilterCoefb(double newVal) { initialized().b = newVal; }
com::Bstr TXRaySatelliteGroupImpl::serialize() { return initialized().Serialize(); }

void TXRaySatelliteGroupImpl::addSatellite(std::string_view Name, double Separation, double IntensityPct) {
  initialized().AddSatellite(std::string(Name), Separation, IntensityPct);
}

void TXRaySatelliteGroupImpl::newEnum(IUnknown** pVal) {
  // Called for its throw alone: an object without a group reports that first, not E_NOTIMPL.
  initialized();
  *pVal = nullptr;
  com::fail(E_NOTIMPL);
}
