#pragma once
// The satellite lines of one X-ray source, as clients see and edit them. An object made
// through its ProgID holds no group and refuses every member.
#include <optional>
#include <string>
#include <string_view>

#include "spectrelcore/Satellites.h"
#include "SpectrelModule.h"

class TXRaySatelliteGroupImpl
    : public com::Object<IXRaySatelliteGroupImpl<TXRaySatelliteGroupImpl>, com::SupportsErrorInfo<IXRaySatelliteGroup>>,
      public spectrel::ReportsAs<CLSID_XRaySatelliteGroup> {
 public:
  // New objects owning a group of their own; they throw what the text reader refuses.
  static com::ComPtr<IXRaySatelliteGroup> CreateFromGroup(const spectrel::TSatelliteGroup& group);
  static com::ComPtr<IXRaySatelliteGroup> CreateFromString(std::string_view text);
  static com::ComPtr<IXRaySatelliteGroup> CreateFromParams(std::string name, double sourceEnergy,
                                                           std::int32_t filterMode, double m, double b);

  // The group this object owns, or null before it is given one.
  const spectrel::TSatelliteGroup* group() const { return m_Group ? &*m_Group : nullptr; }

  TARNEX_DECL_IXRAYSATELLITEGROUP

 private:
  static com::ComPtr<IXRaySatelliteGroup> Create(spectrel::TSatelliteGroup group);
  void initialize(spectrel::TSatelliteGroup group);
  spectrel::TSatelliteGroup& initialized();
  // The satellite that Index selects: by name for a string, else by 1-based position.
  std::size_t indexOf(const VARIANT& index);

  std::optional<spectrel::TSatelliteGroup> m_Group;
};
