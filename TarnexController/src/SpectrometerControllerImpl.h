#pragma once
// The one spectrometer controller of the process: it owns the current worker (the idle reader
// or one accumulation), hands out the sub-interfaces of detector, analyzer and accessories,
// steers accumulations, recovers an interrupted one and reports through DIDetectorEvents.
#include <memory>
#include <optional>
#include <string>

#include "ControllerModule.h"
#include "ControllerSubObjects.h"
#include "engine/MergeScan.h"
#include "engine/XAccumulator.h"
#include "engine/XDetector.h"
#include "com/ClassInfo.h"
#include "com/ConnectionPoint.h"

class TSpectrometerControllerImpl
    : public com::Object<
          ISpectrometerControllerImpl<TSpectrometerControllerImpl>, com::SupportsErrorInfo<ISpectrometerController>,
          com::ProvidesClassInfo<TarnexController_coclasses, TarnexController_coclass::SpectrometerController>,
          com::ConnectionPointContainer>,
      public controller::ReportsAs<CLSID_SpectrometerController> {
 public:
  TARNEX_DECL_ISPECTROMETERCONTROLLER

  TSpectrometerControllerImpl();
  ~TSpectrometerControllerImpl() override;
  HRESULT FinalConstruct() override;
  // Ends the worker and gives up the mutex, as the server's unload does.
  void end();

  // For the sub-objects.
  controller::Detector& worker();
  controller::XAccumulatorBase* accumulator() const;
  bool inScanState() const { return m_bInScanState; }
  bool inRecoveryInquiry() const { return m_bInRecoveryInquiry; }
  // The identifier of the next single read.
  LONG nextReadId() { return ++m_nLastCount; }

 private:
  bool EnterScanState(int mode, controller::AccumulationRequest& request);
  void LeaveScanState();
  void CompleteReadEvent(HRESULT result, const std::uint16_t* counts, DWORD readId);
  void CompleteScanEvent();
  void ScanFailureEvent();
  void HalfScanCompleteEvent(std::int32_t count, const std::vector<std::int32_t>& spectrum);
  void bindEnds(controller::XAccumulatorBase& accumulator);
  // Replaces the current worker by the accumulation the recovery file holds, paused and
  // unbound; its stored hardware settings.
  std::string rebuildFromRecoveryFile();
  // The last answer of the sinks, if any answered.
  std::optional<bool> askToKeep(const std::string& hardwareSettings);
  controller::XAccumulatorBase& runningAccumulator() const;

  HANDLE m_hMutex = nullptr;
  LONG m_nLastCount = 0;
  bool m_bInScanState = false;
  bool m_bInRecoveryInquiry = false;
  std::unique_ptr<controller::Detector> m_pDetector;
  com::ConnectionPoint* m_Events = nullptr;
  controller::SubObjects m_SubObjects;
};

#include "controller/ControllerEnd.h"
