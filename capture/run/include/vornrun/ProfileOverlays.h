#pragma once
// The chart objects of a depth-profile spectrum: the background and composite curves of its
// composition group, and the envelope of a fitted peak, drawn on the spectrum chart in colour
// 0, shifted by the spectrum's XShift and scaled as the spectrum is drawn.
#include <memory>

#include "com/ClassInfo.h"
#include "com/Com.h"
#include "com/Implement.h"
#include "interfaces/Vorncap.h"
#include "interfaces/VornViewer.h"

namespace vornrun {

class ProfileCurve;

class BackGround : public com::Object<_BackGroundImpl<BackGround>, com::SupportsErrorInfo<_BackGround>,
                                      com::ProvidesClassInfo<Vorncap_coclasses, Vorncap_coclass::ProfileBackGround>> {
 public:
  TARNEX_DECL__BACKGROUND

  BackGround();
  ~BackGround() override;

 private:
  std::unique_ptr<ProfileCurve> background_;
  std::unique_ptr<ProfileCurve> composite_;
  com::ComPtr<_ViewCtl> gsc_;
  com::ComPtr<ICompositionGroup> group_;
  com::ComPtr<ISpectrumDataset> dataset_;
};

class PeakObj : public com::Object<_peakobjImpl<PeakObj>, com::SupportsErrorInfo<_peakobj>,
                                   com::ProvidesClassInfo<Vorncap_coclasses, Vorncap_coclass::ProfilePeakObj>> {
 public:
  TARNEX_DECL__PEAKOBJ

  PeakObj();
  ~PeakObj() override;

 private:
  std::unique_ptr<ProfileCurve> envelope_;
  com::ComPtr<_ViewCtl> cdoc_;
  com::ComPtr<_ViewCtl> gsc_;
  com::ComPtr<ISpectrumDataset> spec_;
  com::ComPtr<IPeak> pk_;
};

}  // namespace vornrun
