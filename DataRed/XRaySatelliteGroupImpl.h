#pragma once
// The satellite lines of one X-ray source, as clients see and edit them. An object made
// through its ProgID holds no group and refuses every member.
#include <optional>
#include <string>
#include <string_view>

#include "Satellites.h"
#include "com/Com.h"
#include "interfaces/Spectrel.h"

class TXRaySatelliteGroupImpl
    : public com::Object<com::Dual<IXRaySatelliteGroup>, com::SupportsErrorInfo<IXRaySatelliteGroup>> {
 public:
  // New objects owning a group of their own; they throw what the text reader refuses.
  static com::ComPtr<IXRaySatelliteGroup> CreateFromGroup(const spectrel::TSatelliteGroup& group);
  static com::ComPtr<IXRaySatelliteGroup> CreateFromString(std::string_view text);
  static com::ComPtr<IXRaySatelliteGroup> CreateFromParams(std::string name, double sourceEnergy,
                                                           std::int32_t filterMode, double m, double b);

  // The group this object owns, or null before it is given one.
  const spectrel::TSatelliteGroup* group() const { return m_Group ? &*m_Group : nullptr; }

  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Item(VARIANT Index, IXraySatellite** pVal) override;
  HRESULT get_AdjustedItem(VARIANT Index, IXraySatellite** pVal) override;
  HRESULT get_Source(BSTR* pVal) override;
  HRESULT get_SourceEnergy(double* pVal) override;
  HRESULT get_filterMode(EnumSatelliteFilterMode* pVal) override;
  HRESULT put_filterMode(EnumSatelliteFilterMode newVal) override;
  HRESULT get_FilterCoefm(double* pVal) override;
  HRESULT put_FilterCoefm(double newVal) override;
  HRESULT get_FilterCoefb(double* pVal) override;
  HRESULT put_FilterCoefb(double newVal) override;
  HRESULT Serialize(BSTR* pVal) override;
  HRESULT AddSatellite(BSTR Name, double Separation, double IntensityPct) override;
  HRESULT get__NewEnum(IUnknown** pVal) override;

 private:
  static com::ComPtr<IXRaySatelliteGroup> Create(spectrel::TSatelliteGroup group);
  void initialize(spectrel::TSatelliteGroup group);
  spectrel::TSatelliteGroup& initialized();
  // Runs body on the group under the error convention, refusing an object without one.
  template <class Body>
  HRESULT withGroup(Body&& body);
  // The satellite that Index selects: by name for a string, else by 1-based position.
  std::size_t indexOf(const VARIANT& index);

  std::optional<spectrel::TSatelliteGroup> m_Group;
};
