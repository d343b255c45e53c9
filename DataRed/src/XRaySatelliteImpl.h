#pragma once
// One X-ray satellite line, a read-only copy handed out by its group.
#include "spectrelcore/Satellites.h"
#include "SpectrelModule.h"

class TXRaySatelliteImpl
    : public com::Object<IXraySatelliteImpl<TXRaySatelliteImpl>, com::SupportsErrorInfo<IXraySatellite>>,
      public spectrel::ReportsAs<CLSID_XRaySatellite> {
 public:
  TXRaySatelliteImpl() = default;
  explicit TXRaySatelliteImpl(spectrel::TSatellite satellite) : m_Satellite(std::move(satellite)) {}

  // A new object holding a copy of the satellite.
  static com::ComPtr<IXraySatellite> Create(const spectrel::TSatellite& satellite);

  TARNEX_DECL_IXRAYSATELLITE

 private:
  spectrel::TSatellite m_Satellite;
};
