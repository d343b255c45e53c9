#pragma once
// One X-ray satellite line, a read-only copy handed out by its group.
#include "Satellites.h"
#include "com/Com.h"
#include "interfaces/Spectrel.h"

class TXRaySatelliteImpl : public com::Object<com::Dual<IXraySatellite>, com::SupportsErrorInfo<IXraySatellite>> {
 public:
  TXRaySatelliteImpl() = default;
  explicit TXRaySatelliteImpl(spectrel::TSatellite satellite) : m_Satellite(std::move(satellite)) {}

  // A new object holding a copy of the satellite.
  static com::ComPtr<IXraySatellite> Create(const spectrel::TSatellite& satellite);

  HRESULT get_Name(BSTR* pVal) override;
  HRESULT get_Separation(double* pVal) override;
  HRESULT get_IntensityPct(double* pVal) override;

 private:
  spectrel::TSatellite m_Satellite;
};
