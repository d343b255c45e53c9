#include <gtest/gtest.h>

#include "AnalyzerState.h"
#include "ControllerFixture.h"
#include "com/ConnectionPoint.h"

namespace controller_test {
namespace {

TEST_F(ControllerTest, EveryCreationGetsTheOneControllerAndAggregationIsRefused) {
  auto again = com::createObject<IUnknown>("TarnexController.SpectrometerController");
  com::ComPtr<IUnknown> first;
  ASSERT_EQ(spectrometer->QueryInterface(IUnknown::iid, first.outVoid()), S_OK);
  EXPECT_EQ(first.get(), again.get());
  CLSID clsid;
  ASSERT_EQ(com::CLSIDFromProgID("TarnexController.SpectrometerController", &clsid), S_OK);
  com::ComPtr<IUnknown> inner;
  EXPECT_EQ(::CoCreateInstance(clsid, first.get(), CLSCTX_INPROC_SERVER, ISpectrometerController::iid, inner.outVoid()),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(::CoCreateInstance(clsid, first.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, inner.outVoid()), S_OK);
  EXPECT_EQ(inner.get(), first.get());
  EXPECT_TRUE(get("IsDriverConnected").toBool());
}

TEST_F(ControllerTest, ASixthSinkIsRefusedUntilOneLeaves) {
  com::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(spectrometer->QueryInterface(IConnectionPointContainer::iid, container.outVoid()), S_OK);
  com::ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIDetectorEvents::iid, point.out()), S_OK);
  com::ComPtr<EventSink> sink(new EventSink);
  DWORD cookies[5] = {};
  for (DWORD& cookie : cookies) ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
  DWORD sixth = 0;
  EXPECT_EQ(point->Advise(sink.get(), &sixth), CONNECT_E_ADVISELIMIT);
  EXPECT_EQ(point->Unadvise(cookies[2]), S_OK);
  EXPECT_EQ(point->Advise(sink.get(), &sixth), S_OK);
}

TEST_F(ControllerTest, ErrorsArriveWithDescriptionAndSource) {
  EXPECT_EQ(error([&] { get("Lowbe"); }), "Spectrometer is not accumulating a spectrum");
  EXPECT_EQ(error([&] { get("Stepsize"); }), "Error: not in accumulation mode");
  EXPECT_EQ(error([&] { get("AcquisitionFlags"); }),
            "Acquisition flags apply only while spectral accumulation is in effect");
  EXPECT_EQ(error([&] { call("PauseDataAccumulation", {com::Variant(true)}); }),
            "Error in PauseDataAccumulation(). Not accumulating data");
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
  EXPECT_FALSE(get("SpectrometerInPause").toBool());
  call("AbortAccumulation");
}

TEST_F(ControllerTest, AScannedRunIsRefusedWhileTheDetectorIsHeldAndForBadCounts) {
  auto detector = call("GetDetector");
  EXPECT_EQ(error([&] { startScan(2); }), "Spectrometer busy/locked");
  EXPECT_EQ(error([&] { call("GetDetector"); }), "Detector Locked/Busy");
  detector = com::Variant();
  EXPECT_EQ(error([&] { startScan(0); }), "Spectrometer busy/locked");
  EXPECT_EQ(error([&] { startScan(2, 65537); }), "Spectrometer busy/locked");
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
  startScan(2, 65538);
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeScanned);
  EXPECT_EQ(get("PointsInSpectrum").toLong(), 2);
}

TEST_F(ControllerTest, DuringARunTheStateRefusalsHold) {
  auto ionGun = call("GetIonGun");
  ionGun = com::Variant();
  startScan(3);
  EXPECT_EQ(error([&] { startScan(3); }), "Spectrometer busy/locked");
  EXPECT_EQ(error([&] { call("GetDetector"); }), "Detector Locked/Busy");
  EXPECT_EQ(error([&] { call("GetAnalyzer"); }), "Energy Analyzer Locked/Busy");
  EXPECT_EQ(error([&] { call("GetXRaySource"); }), "Xray Gun Locked/Busy");
  EXPECT_TRUE(call("GetIonGun").vt == VT_DISPATCH);
  EXPECT_EQ(error([&] { call("InitializeSpectrometer", {com::Variant(true)}); }),
            "Spectrometer busy in data acquisition");
  EXPECT_EQ(error([&] { call("ResumeRecoverableAccumulation"); }),
            "ResumeRecoverableAccumulation: Already accumulating data");
  EXPECT_EQ(error([&] { withClockRunning([&] { call("CheckForRecoverableDataAccumulation"); }); }),
            "Error in CheckForRecoverableDataAccumulation():Cannot check for recovery file while accumulating data");
  // None of the refusals touched the run.
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeScanned);
  EXPECT_EQ(get("NumScans").toLong(), 3);
  call("PauseDataAccumulation", {com::Variant(true)});
  call("PauseDataAccumulation", {com::Variant(true)});
  EXPECT_TRUE(get("SpectrometerInPause").toBool());
  call("PauseDataAccumulation", {com::Variant(false)});
  withClockRunning([&] { call("AbortAccumulation"); });
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
}

TEST_F(ControllerTest, AdviseNewDataChecksTheBuffer) {
  com::Variant none = com::Variant::fromArray(com::SafeArray::vector(VT_I4, 4).Detach());
  com::Variant returned(5), begin(5);
  call("AdviseNewData",
       {com::Variant(0), com::Variant::byRef(&none), com::Variant::byRef(&returned), com::Variant::byRef(&begin)});
  EXPECT_EQ(returned.toLong(), 0);
  EXPECT_EQ(begin.toLong(), 0);
  startScan(2);
  com::Variant one = com::Variant::fromArray(com::SafeArray::vector(VT_I4, 1).Detach());
  EXPECT_EQ(error([&] {
              call("AdviseNewData", {com::Variant(1), com::Variant::byRef(&one), com::Variant::byRef(&returned),
                                     com::Variant::byRef(&begin)});
            }),
            "AdviseNewData: Invalid buffer");
  com::Variant square = com::Variant::fromArray(com::SafeArray(VT_I4, {{2, 0}, {2, 0}}).Detach());
  EXPECT_EQ(error([&] {
              call("AdviseNewData", {com::Variant(4), com::Variant::byRef(&square), com::Variant::byRef(&returned),
                                     com::Variant::byRef(&begin)});
            }),
            "AdviseNewData: Invalid buffer");
}

TEST_F(ControllerTest, AScannedRunEndsWithItsSpectrumAndCountsOnInReadIdentifiers) {
  auto sink = advise();
  std::vector<LONG> finished;
  LONG lowerBound = 0;
  LONG modeDuringEvent = 0;
  sink->onEvent = [&](DISPID id) {
    if (id != 3) return;
    com::Variant buffer;
    call("GetSpectrumData", {com::Variant::byRef(&buffer)});
    finished = elements(buffer, &lowerBound);
    modeDuringEvent = get("AcquisitionMode").toLong();
  };
  startScan(7);
  ASSERT_TRUE(runToIdle());
  EXPECT_EQ(sink->count(3), 1u);
  EXPECT_EQ(sink->count(6), 13u);
  EXPECT_EQ(modeDuringEvent, AcqModeScanned);
  EXPECT_EQ(lowerBound, 1);
  ASSERT_EQ(finished.size(), 40u);
  LONG total = 0;
  for (LONG value : finished) total += value;
  EXPECT_GT(total, 0);
  EXPECT_EQ(get("ScanCount").toLong(), 7);
  auto detector = call("GetDetector");
  EXPECT_EQ(com::callMethod(detector.pdispVal, "ReadData").toLong(), 8);
  ASSERT_TRUE(runUntil([&] { return sink->count(1) == 1; }));
  EXPECT_EQ(sink->events.back().args[2].toLong(), 8);
  EXPECT_EQ(elements(sink->events.back().args[1]).size(), 128u);
}

TEST_F(ControllerTest, WithoutAPumpNoAccumulationEventArrives) {
  auto sink = advise();
  startScan(1);
  for (int i = 0; i < 2000; ++i) clock_.advance(100);
  EXPECT_TRUE(sink->events.empty());
  call("CheckEvents");
  EXPECT_EQ(sink->count(3), 1u);
}

TEST_F(ControllerTest, WithoutARecoveryFileTheInquiryAsksNothing) {
  auto sink = advise();
  withClockRunning([&] { call("CheckForRecoverableDataAccumulation"); });
  EXPECT_TRUE(sink->events.empty());
  EXPECT_EQ(error([&] { call("ResumeRecoverableAccumulation"); }), "Invalid recovery file");
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
}

TEST_F(ControllerTest, TheAnalyzerCalculatesLensVoltagesAndKeepsTheSpot) {
  auto analyzer = call("GetAnalyzer");
  IDispatch* a = analyzer.pdispVal;
  EXPECT_DOUBLE_EQ(com::callMethod(a, "CalculateV0", {com::Variant(284.6)}).toDouble(), 1091.0);
  com::putProperty(a, "SpotSetting", com::Variant(7));
  EXPECT_EQ(com::getProperty(a, "SpotSetting").toLong(), 3);
  EXPECT_EQ(get("SpotSetting").toLong(), 3);
  EXPECT_EQ(com::callMethod(a, "GetDeltaEv", {com::Variant(7)}).toDouble(), 0.0);
  EXPECT_EQ(error([&] { com::callMethod(a, "GetPassEnergy", {com::Variant(5)}); }), "GetPassEnergy: 0<=res<=4");
  EXPECT_EQ(error([&] { com::putProperty(a, "resolution", com::Variant(7)); }), "Error setting analyzer resolution");
  EXPECT_EQ(com::getProperty(a, "resolution").toLong(), 2);
  com::Variant v0(1.5), v1(2.5);
  EXPECT_EQ(failure([&] {
              call("CalculateV0V1ByRes",
                   {com::Variant(284.6), com::Variant(5), com::Variant::byRef(&v0), com::Variant::byRef(&v1)});
            }),
            E_INVALIDARG);
  EXPECT_EQ(v0.toDouble(), 1.5);
}

TEST_F(ControllerTest, TheSpotIsWrittenAsItsPatternAndDecodedBack) {
  auto xray = call("GetXRaySource");
  IDispatch* x = xray.pdispVal;
  com::putProperty(x, "SpotSize", com::Variant(7));
  EXPECT_EQ(get("AccessoryWord").toLong() & 0x4F, 0x4C);
  EXPECT_EQ(com::getProperty(x, "SpotSize").toLong(), 7);
  EXPECT_EQ(get("SpotSetting").toLong(), 3);
  com::putProperty(x, "SpotSize", com::Variant(5));
  EXPECT_EQ(get("SpotSetting").toLong(), 5);
  EXPECT_EQ(error([&] { com::putProperty(x, "SpotSize", com::Variant(9)); }), "Error setting Xray spot size");
  EXPECT_EQ(failure([&] { com::putProperty(x, "SpotSize", com::Variant(9)); }), E_INVALIDARG);
  EXPECT_EQ(com::getProperty(x, "SpotSize").toLong(), 5);
}

TEST_F(ControllerTest, TheNotImplementedMembersSaySo) {
  auto ionGun = call("GetIonGun");
  EXPECT_EQ(error([&] { com::putProperty(ionGun.pdispVal, "Energy", com::Variant(500)); }),
            "Ion Gun energy not yet implemented");
  auto compensator = call("GetChargeCompensator");
  EXPECT_EQ(error([&] { com::getProperty(compensator.pdispVal, "GasOn"); }),
            "Charge Compensation Gas Setting not yet implemented");
  com::callMethod(ionGun.pdispVal, "BeginEtch");
  EXPECT_TRUE(com::getProperty(ionGun.pdispVal, "IsEtching").toBool());
  EXPECT_TRUE(get("IonGunEtching").toBool());
  com::callMethod(ionGun.pdispVal, "AbortEtch");
  EXPECT_FALSE(com::getProperty(ionGun.pdispVal, "IsEtching").toBool());
}

}  // namespace
}  // namespace controller_test
