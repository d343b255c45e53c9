/*
 * Exercises the spectrometer controller end to end, mostly by member name through get, put and
 * call, and early bound where a result code or the interface named by an error matters.
 * Sub-objects such as the detector come from the controller and can lock it, so tests release them
 * before starting a run. Runs progress on a simulated clock, while events reach the sinks only
 * when the client pumps, so a sink is advised before the start and then checked. Settings are
 * checked both through the object that set them and through the controller's own getters or the
 * accessory word.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/AnalyzerState.h"
#include "ControllerFixture.h"
#include "SpectrometerControllerImpl.h"
#include "com/ConnectionPoint.h"
#include "com/ErrorInfo.h"
#include "kernel/Window.h"
#include "registry/Key.h"

namespace controller_test {
namespace {

// COM compares objects by their IUnknown pointers, so both references are brought to IUnknown
// before they are compared. With an outer object passed in, asking for ISpectrometerController is
// refused, while asking for IUnknown succeeds but yields the shared controller itself and no
// aggregated inner object.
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

TEST_F(ControllerTest, TheServersEndEndsTheControllerAClientStillHolds) {
  // This second reference keeps the old object alive past the server's end. The new controller
  // therefore cannot land at the same address, which would make the comparison below meaningless.
  auto held = spectrometer;
  withClockRunning([] { controller::endSpectrometerController(); });
  spectrometer = com::createObject<IDispatch>("TarnexController.SpectrometerController");
  EXPECT_FALSE(com::isSameObject(held.get(), spectrometer.get()));
  EXPECT_TRUE(get("IsDriverConnected").toBool());
}

// Without a window left for its idle reader the controller is not made; once one is free
// the next creation makes it.
TEST_F(ControllerTest, AControllerWhoseReaderCannotBeMadeIsRefusedUntilItCanBe) {
  // The existing controller has to go first: while it lives, a creation returns it and makes no
  // new reader.
  spectrometer = nullptr;
  withClockRunning([] { controller::endSpectrometerController(); });
  WNDCLASS windowClass{DefWindowProc, "ControllerTestWindow"};
  RegisterClass(&windowClass);
  std::vector<HWND> windows;
  // Takes windows until creation fails, which should come at or before WINDOW_LIMIT because other
  // windows may already exist. The handles are kept so that each one can be given back.
  for (std::size_t i = 0; i < WINDOW_LIMIT; ++i) {
    HWND window = CreateWindowEx(0, "ControllerTestWindow", "", 0);
    if (!window) break;
    windows.push_back(window);
  }
  CLSID clsid;
  ASSERT_EQ(com::CLSIDFromProgID("TarnexController.SpectrometerController", &clsid), S_OK);
  com::ComPtr<IDispatch> refused;
  // The result is only stored here and checked once the windows and their class are gone, so the
  // later creation finds a free window whatever this one returned.
  const HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IDispatch::iid, refused.outVoid());
  for (HWND window : windows) DestroyWindow(window);
  UnregisterClass("ControllerTestWindow");
  EXPECT_EQ(hr, DISP_E_EXCEPTION);
  expectErrorInfo("Final Construct: detector not initialized", GUID_NULL);
  spectrometer = com::createObject<IDispatch>("TarnexController.SpectrometerController");
  EXPECT_TRUE(get("IsDriverConnected").toBool());
}

// The idle reader tells whether it opened the driver when it was made; the next worker tries again.
TEST_F(ControllerTest, WithoutTheDriverTheControllerIsMadeAndItsDeviceMembersFail) {
  spectrometer = nullptr;
  withClockRunning([] { controller::endSpectrometerController(); });
  stopDriver();
  spectrometer = com::createObject<IDispatch>("TarnexController.SpectrometerController");
  EXPECT_FALSE(get("IsDriverConnected").toBool());
  // The same failing read is made twice because error yields only the description and failure only
  // the result code.
  EXPECT_EQ(error([&] { get("AccessoryWord"); }), "Error retrieving accessory word");
  EXPECT_EQ(failure([&] { get("AccessoryWord"); }), E_HANDLE);
  startDriver();
  // Starting the driver does not change the answer by itself, since the reader's failed attempt
  // still counts. The run started next opens the driver, and the flag stays true after that run is
  // aborted.
  EXPECT_FALSE(get("IsDriverConnected").toBool());
  startScan(2);
  withClockRunning([&] { call("AbortAccumulation"); });
  EXPECT_TRUE(get("IsDriverConnected").toBool());
}

// The limit counts connections, not distinct sinks: one sink advised five times fills all five
// places. Giving up the third cookie, from the middle, is enough for the refused call to succeed
// when repeated.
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

// Idle errors name ISpectrometerController, save the one that names no interface.
TEST_F(ControllerTest, IdleErrorsNameTheControllersInterfaceOrNone) {
  struct Failure {
    const char* text;
    std::function<HRESULT(ISpectrometerController*)> call;
    const IID* named;
  };
  double number = 0;
  const Failure failures[] = {
      {"Error: not in accumulation mode", [&](ISpectrometerController* c) { return c->get_Stepsize(&number); },
       &GUID_NULL},
      {"Spectrometer is not accumulating a spectrum", [&](ISpectrometerController* c) { return c->get_Lowbe(&number); },
       &ISpectrometerController::iid},
  };
  com::ComPtr<ISpectrometerController> controller;
  ASSERT_EQ(spectrometer->QueryInterface(ISpectrometerController::iid, controller.outVoid()), S_OK);
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.text);
    EXPECT_EQ(failure.call(controller.get()), DISP_E_EXCEPTION);
    // The error information is read straight after the call that failed, because COM keeps one
    // such object per thread and a later call may replace it.
    expectErrorInfo(failure.text, *failure.named);
  }
}

// Covers the idle state: members that need a run report an error with their own text, while the
// mode and pause getters still answer with plain values.
TEST_F(ControllerTest, ErrorsArriveWithDescriptionAndSource) {
  EXPECT_EQ(error([&] { get("Lowbe"); }), "Spectrometer is not accumulating a spectrum");
  EXPECT_EQ(failure([&] { get("Lowbe"); }), DISP_E_EXCEPTION);
  EXPECT_EQ(error([&] { get("Stepsize"); }), "Error: not in accumulation mode");
  EXPECT_EQ(error([&] { get("AcquisitionFlags"); }),
            "Acquisition flags apply only while spectral accumulation is in effect");
  EXPECT_EQ(error([&] { call("PauseDataAccumulation", {com::Variant(true)}); }),
            "Error in PauseDataAccumulation(). Not accumulating data");
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
  EXPECT_FALSE(get("SpectrometerInPause").toBool());
  // An abort with nothing running is accepted and is not reported as an error.
  call("AbortAccumulation");
}

// A script host finds the events through this class information: the default source interface must
// be the event interface that sinks are advised on, and the type must carry the controller's class
// identifier.
TEST_F(ControllerTest, DescribesItsClassAndItsEvents) {
  auto info = spectrometer.query<IProvideClassInfo2>();
  ASSERT_TRUE(info);
  GUID source{};
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_EQ(source, DIDetectorEvents::iid);
  com::ComPtr<ITypeInfo> type;
  ASSERT_EQ(info->GetClassInfo(type.out()), S_OK);
  GUID clsid{};
  ASSERT_EQ(type->GetGuid(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_SpectrometerController);
  EXPECT_TRUE(spectrometer.query<IProvideClassInfo>());
  // The controller does not answer for the analyzer's interface itself; clients get a separate
  // object through GetAnalyzer.
  EXPECT_FALSE(spectrometer.query<IAnalyzer>());
}

// A failing member of a sub-interface, called early bound: its result, text and the interface its
// error names.
struct SubInterfaceFailure {
  const char* getter;
  std::function<HRESULT(IDispatch*)> call;
  HRESULT hr;
  const char* text;
  const IID* named;
};

// Calls a member early bound on an object known only as IDispatch. A failed query is returned as
// the result, so an object lacking the interface shows up as a wrong result code in the caller's
// check. The typed reference is released after the call.
template <class I>
HRESULT on(IDispatch* object, const std::function<HRESULT(I*)>& call) {
  com::ComPtr<I> typed;
  if (HRESULT hr = object->QueryInterface(I::iid, typed.outVoid()); FAILED(hr)) return hr;
  return call(typed.get());
}

TEST_F(ControllerTest, SubInterfaceErrorsNameTheControllerSaveTheDetectorsDwellAndReads) {
  double number = 0;
  VARIANT_BOOL flag = 0;
  // The values lie just where members refuse them: resolution 5 is past the range 0 to 4, and a
  // dwell time of 0 is not greater than zero. The first row returns E_INVALIDARG, the others
  // DISP_E_EXCEPTION, yet all leave a description.
  const SubInterfaceFailure failures[] = {
      {"GetAnalyzer", [](IDispatch* o) { return on<IAnalyzer>(o, [](IAnalyzer* a) { return a->put_resolution(7); }); },
       E_INVALIDARG, "Error setting analyzer resolution", &ISpectrometerController::iid},
      {"GetAnalyzer",
       [&](IDispatch* o) { return on<IAnalyzer>(o, [&](IAnalyzer* a) { return a->GetPassEnergy(5, &number); }); },
       DISP_E_EXCEPTION, "GetPassEnergy: 0<=res<=4", &ISpectrometerController::iid},
      {"GetIonGun", [](IDispatch* o) { return on<IIonGun>(o, [](IIonGun* g) { return g->put_Energy(500); }); },
       DISP_E_EXCEPTION, "Ion Gun energy not yet implemented", &ISpectrometerController::iid},
      {"GetChargeCompensator",
       [&](IDispatch* o) {
         return on<IChargeCompensation>(o, [&](IChargeCompensation* g) { return g->get_GasOn(&flag); });
       },
       DISP_E_EXCEPTION, "Charge Compensation Gas Setting not yet implemented", &ISpectrometerController::iid},
      {"GetDetector", [](IDispatch* o) { return on<IDetector>(o, [](IDetector* d) { return d->put_DwellTime(0); }); },
       DISP_E_EXCEPTION, "Dwell Time must be greater than zero", &IDetector::iid},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.text);
    // The variant holds the reference to the sub-object, so it has to outlive the use of its
    // pdispVal below.
    auto object = call(failure.getter);
    ASSERT_EQ(object.vt, VT_DISPATCH);
    EXPECT_EQ(failure.call(object.pdispVal), failure.hr);
    expectErrorInfo(failure.text, *failure.named);
  }
}

// One refusal text covers both causes: a detector that a client still holds and counts that cannot
// be run. After the refusals the mode must still be none, so a failed start leaves no half-begun
// run.
TEST_F(ControllerTest, AScannedRunIsRefusedWhileTheDetectorIsHeldAndForBadCounts) {
  auto detector = call("GetDetector");
  EXPECT_EQ(error([&] { startScan(2); }), "Spectrometer busy/locked");
  EXPECT_EQ(error([&] { call("GetDetector"); }), "Detector Locked/Busy");
  // Assigning an empty variant releases the detector. Without it the refusals below would prove
  // nothing about the counts, since the lock alone would cause them.
  detector = com::Variant();
  EXPECT_EQ(error([&] { startScan(0); }), "Spectrometer busy/locked");
  EXPECT_EQ(error([&] { startScan(2, 65537); }), "Spectrometer busy/locked");
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
  // The point count behaves as if cut to its low 16 bits: 65537 is 65536 + 1 and leaves 1, which
  // is refused, while 65538 leaves 2, which is accepted and reported as two points.
  startScan(2, 65538);
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeScanned);
  EXPECT_EQ(get("PointsInSpectrum").toLong(), 2);
}

// A run locks the detector, analyzer and X-ray source, but the ion gun is still handed out. The
// mode and scan target are read again after the refusals to show that the run goes on unchanged.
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
  // Pausing twice is deliberate: the second request is accepted although the run is already
  // paused, and the run stays paused.
  call("PauseDataAccumulation", {com::Variant(true)});
  EXPECT_TRUE(get("SpectrometerInPause").toBool());
  call("PauseDataAccumulation", {com::Variant(false)});
  withClockRunning([&] { call("AbortAccumulation"); });
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
}

// The target can be changed only while a run is in progress. Raising it from 2 to 3 before the
// clock moves makes the same run go on to three scans and still report a single end, event 3.
TEST_F(ControllerTest, TheScanTargetMovesOnlyBeyondTheScansDone) {
  EXPECT_EQ(error([&] { put("NumScans", com::Variant(3)); }), "Spectrometer is not accumulating a spectrum");
  auto sink = advise();
  startScan(2);
  EXPECT_EQ(error([&] { put("NumScans", com::Variant(0)); }), "Failure setting number of scans");
  put("NumScans", com::Variant(3));
  EXPECT_EQ(get("NumScans").toLong(), 3);
  ASSERT_TRUE(runToIdle());
  EXPECT_EQ(sink->count(3), 1u);
  EXPECT_EQ(get("ScanCount").toLong(), 3);
}

// A refused start gives back zeros to a caller early bound or calling by name.
TEST_F(ControllerTest, ARefusedUnscannedStartGivesBackZeros) {
  com::ComPtr<ISpectrometerController> controller;
  ASSERT_EQ(spectrometer->QueryInterface(ISpectrometerController::iid, controller.outVoid()), S_OK);
  for (bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "by name" : "early bound");
    // The outputs start at 9 so that the zeros expected after the refusal must have been written
    // by the call and cannot be left-over initial values.
    com::Variant stepsize(9.0), lowbe(9.0), npts(9);
    // The error text of a start that fails, else "no error".
    auto start = [&]() -> std::string {
      if (byName)
        return error([&] {
          call("BeginUnscannedAccumulation",
               {com::Variant(0), com::Variant(2), com::Variant(0), com::Variant(285.0), com::Variant::byRef(&stepsize),
                com::Variant::byRef(&lowbe), com::Variant::byRef(&npts)});
        });
      // The early-bound path passes the addresses of the values inside the variants, so both paths
      // fill the same three variables and share the checks below.
      if (controller->BeginUnscannedAccumulation(0, 2, 0, 285.0, &stepsize.dblVal, &lowbe.dblVal, &npts.lVal) == S_OK)
        return "no error";
      auto info = com::takeErrorInfo();
      return info ? info->description : "no error information";
    };
    // Holding the detector is what makes the first start fail; it is released further down so that
    // the same start can succeed.
    auto detector = call("GetDetector");
    EXPECT_EQ(start(), "Spectrometer busy/locked");
    EXPECT_EQ(stepsize, com::Variant(0.0));
    EXPECT_EQ(lowbe, com::Variant(0.0));
    EXPECT_EQ(npts, com::Variant(0));
    detector = com::Variant();
    ASSERT_EQ(start(), "no error");
    EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeUnscanned);
    EXPECT_EQ(npts.toLong(), get("PointsInSpectrum").toLong());
    EXPECT_GT(npts.toLong(), 0);
    EXPECT_DOUBLE_EQ(stepsize.toDouble(), get("Stepsize").toDouble());
    // The window is as wide as the step times the number of points, not the number of gaps between
    // them. For example, 10 points 0.5 apart would make 5.0, not 4.5.
    EXPECT_DOUBLE_EQ(stepsize.toDouble() * npts.toLong(), get("WindowWidth").toDouble());
    // The run is ended so that the second pass, by name, begins idle like the first.
    withClockRunning([&] { call("AbortAccumulation"); });
  }
}

// An abort is silent: neither an end nor a failure is reported to the sink. The count of scans
// already done survives it and can still be read when idle.
TEST_F(ControllerTest, AbortingEndsTheRunWithoutAnEventAndKeepsItsCount) {
  auto sink = advise();
  startScan(3);
  ASSERT_TRUE(runUntil([&] { return get("ScanCount").toLong() == 1; }, 600000, 10));
  // Events of the first scan are dropped here, so whatever the sink holds at the end must have
  // come after the abort.
  sink->events.clear();
  withClockRunning([&] { call("AbortAccumulation"); });
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
  // The condition is never met, so this uses up the whole limit of 20000 and gives a late event
  // time to arrive. The result is ignored for that reason.
  runUntil([] { return false; }, 20000);
  EXPECT_TRUE(sink->events.empty());
  EXPECT_EQ(get("ScanCount").toLong(), 1);
}

// A run whose first read never ends fails; its failure is delivered only when the client pumps.
TEST_F(ControllerTest, AFailedRunCannotBeResumedAndReportsItsFailureWhenPumped) {
  auto sink = advise();
  boards_->silenceInterrupt(true);
  startScan(1);
  std::string refusal = "no error";
  // Asks to resume after each step until the answer is an error, which is how a client that does
  // not pump can notice the failure. The clock is moved directly, at most 2000 steps of 100, so
  // that no event is delivered meanwhile.
  for (int i = 0; i < 2000 && refusal == "no error"; ++i) {
    clock_.advance(100);
    refusal = error([&] { call("PauseDataAccumulation", {com::Variant(false)}); });
  }
  boards_->silenceInterrupt(false);
  EXPECT_EQ(refusal, "Error in PauseDataAccumulation().\nUnable to resume data accumulation. Current state is IOError");
  EXPECT_TRUE(sink->events.empty());
  // The failed run still counts as scanned until its failure has been delivered. CheckEvents
  // delivers event 2, and only then does the mode become none.
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeScanned);
  call("CheckEvents");
  EXPECT_EQ(sink->count(2), 1u);
  EXPECT_EQ(sink->count(3), 0u);
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
}

// The band of the latest read reaches into the run's window from one of its ends.
TEST_F(ControllerTest, TheDetectorWindowIsTheBandOfTheLatestMerge) {
  com::Variant low, high;
  auto window = [&] { call("GetDetectorWindow", {com::Variant::byRef(&low), com::Variant::byRef(&high)}); };
  EXPECT_EQ(error(window), "Spectrometer is not accumulating a spectrum");
  auto sink = advise();
  startScan(1, 40, 275, 20);
  // Stops at the first merge, event 6, because the detector window is refused once the run is
  // over.
  ASSERT_TRUE(runUntil([&] { return sink->count(6) == 1; }, 600000, 10));
  window();
  EXPECT_LT(low.toDouble(), high.toDouble());
  EXPECT_LT(low.toDouble(), 295.0);
  EXPECT_GT(high.toDouble(), 275.0);
  // The window runs from 275 to 275 + 20 = 295. The checks above make the band overlap it; this
  // one makes the band stick out at an end, as a band from 270 to 280 would.
  EXPECT_TRUE(low.toDouble() < 275.0 || high.toDouble() > 295.0);
}

TEST_F(ControllerTest, TheFlagsInEffectAreReportedForEachKindOfRun) {
  struct Case {
    bool scanned;
    LONG requested;
    LONG reported;
  };
  // A scanned run keeps only the flag with value 2: 7 & 2 is 2 and 1 & 2 is 0. An unscanned run
  // reports the requested flags unchanged, here 7 and 2.
  for (const Case c : {Case{true, 7, 2}, Case{true, 1, 0}, Case{false, 7, 7}, Case{false, 2, 2}}) {
    SCOPED_TRACE(testing::Message() << c.scanned << " " << c.requested);
    if (c.scanned) {
      startScan(2, 40, 275, 20, c.requested);
    } else {
      com::Variant stepsize, lowbe, npts;
      call("BeginUnscannedAccumulation",
           {com::Variant(c.requested), com::Variant(2), com::Variant(0), com::Variant(285.0),
            com::Variant::byRef(&stepsize), com::Variant::byRef(&lowbe), com::Variant::byRef(&npts)});
    }
    EXPECT_EQ(get("AcquisitionFlags").toLong(), c.reported);
    // The next case can start only after this run has ended, as a second start is refused during a
    // run.
    withClockRunning([&] { call("AbortAccumulation"); });
  }
}

// The buffer is checked only while a run is in progress. When idle the call succeeds and sets both
// outputs to 0, which is why they are set to 5 before each call.
TEST_F(ControllerTest, AdviseNewDataChecksTheBuffer) {
  com::Variant four = com::Variant::fromArray(com::SafeArray::vector(VT_I4, 4).Detach());
  com::Variant missing;
  // Builds a variant that claims to hold an array of LONG but has no array behind it, a state that
  // its type alone does not reveal.
  missing.vt = VT_ARRAY | VT_I4;
  missing.parray = nullptr;
  com::Variant returned(5), begin(5);
  // While idle any buffer, even a missing one, gets nothing.
  for (com::Variant* buffer : {&four, &missing}) {
    returned = com::Variant(5);
    begin = com::Variant(5);
    call("AdviseNewData",
         {com::Variant(0), com::Variant::byRef(buffer), com::Variant::byRef(&returned), com::Variant::byRef(&begin)});
    EXPECT_EQ(returned.toLong(), 0);
    EXPECT_EQ(begin.toLong(), 0);
  }
  startScan(2);
  EXPECT_EQ(error([&] {
              call("AdviseNewData", {com::Variant(4), com::Variant::byRef(&missing), com::Variant::byRef(&returned),
                                     com::Variant::byRef(&begin)});
            }),
            "AdviseNewData: Invalid buffer");
  // A single element is refused even though the first argument is 1 as well.
  com::Variant one = com::Variant::fromArray(com::SafeArray::vector(VT_I4, 1).Detach());
  EXPECT_EQ(error([&] {
              call("AdviseNewData", {com::Variant(1), com::Variant::byRef(&one), com::Variant::byRef(&returned),
                                     com::Variant::byRef(&begin)});
            }),
            "AdviseNewData: Invalid buffer");
  // Two by two elements make four in all, matching the first argument, but the array has two
  // dimensions and is refused all the same.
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
  // The handler calls back into the controller while the event is being delivered. The spectrum
  // must be readable at that moment and the mode still scanned; it becomes idle only afterwards.
  sink->onEvent = [&](DISPID id) {
    if (id != 3) return;
    com::Variant buffer;
    call("GetSpectrumData", {com::Variant::byRef(&buffer)});
    finished = elements(buffer, &lowerBound);
    modeDuringEvent = get("AcquisitionMode").toLong();
  };
  startScan(7, 40, 280, 20);
  ASSERT_TRUE(runToIdle());
  EXPECT_EQ(sink->count(3), 1u);
  EXPECT_EQ(sink->count(6), 13u);
  EXPECT_EQ(modeDuringEvent, AcqModeScanned);
  EXPECT_EQ(lowerBound, 1);
  ASSERT_EQ(finished.size(), 40u);
  // The C 1s line at 284.8 eV is point 9 or 10 of the window; the highest point comes first.
  const auto peak = std::max_element(finished.begin(), finished.end()) - finished.begin();
  // Points lie 20 / 40 = 0.5 apart, so the line is (284.8 - 280) / 0.5 = 9.6 steps above the low
  // end. Counted from the high end, point 10 has index 39 - 10 = 29 and point 9 has index 30.
  EXPECT_GE(peak, 29);
  EXPECT_LE(peak, 30);
  EXPECT_EQ(get("ScanCount").toLong(), 7);
  auto detector = call("GetDetector");
  // Identifiers go on from the run: after seven scans the first single read gets 8, and its event
  // brings that number back along with 128 channel values.
  EXPECT_EQ(com::callMethod(detector.pdispVal, "ReadData").toLong(), 8);
  ASSERT_TRUE(runUntil([&] { return sink->count(1) == 1; }));
  EXPECT_EQ(sink->events.back().args[2].toLong(), 8);
  EXPECT_EQ(elements(sink->events.back().args[1]).size(), 128u);
}

// Moving the clock lets the work finish but delivers nothing. This holds for the end of a run and
// for a single read alike; both wait until CheckEvents is called.
TEST_F(ControllerTest, WithoutAPumpNoEventArrives) {
  auto sink = advise();
  startScan(1);
  for (int i = 0; i < 2000; ++i) clock_.advance(100);
  EXPECT_TRUE(sink->events.empty());
  call("CheckEvents");
  EXPECT_EQ(sink->count(3), 1u);
  auto detector = call("GetDetector");
  const LONG id = com::callMethod(detector.pdispVal, "ReadData").toLong();
  for (int i = 0; i < 100; ++i) clock_.advance(100);
  EXPECT_EQ(sink->count(1), 0u);
  call("CheckEvents");
  ASSERT_EQ(sink->count(1), 1u);
  EXPECT_EQ(sink->events.back().args[0].toLong(), S_OK);
  EXPECT_EQ(sink->events.back().args[2].toLong(), id);
}

TEST_F(ControllerTest, AFailedSingleReadArrivesAsUnexpectedWithZeros) {
  auto sink = advise();
  auto detector = call("GetDetector");
  boards_->silenceInterrupt(true);
  const LONG id = com::callMethod(detector.pdispVal, "ReadData").toLong();
  // The outcome is kept and the interrupt restored before it is asserted, because a failed ASSERT
  // leaves the test at once and would skip the restoring.
  const bool delivered = runUntil([&] { return sink->count(1) == 1; });
  boards_->silenceInterrupt(false);
  ASSERT_TRUE(delivered);
  // This refers into the sink's own list, so no further event may be received while it is in use:
  // a growing vector can move its elements.
  const auto& read = sink->events.back().args;
  EXPECT_EQ(read[0].toLong(), E_UNEXPECTED);
  EXPECT_EQ(elements(read[1]), std::vector<LONG>(128, 0));
  EXPECT_EQ(read[2].toLong(), id);
  // The failed read has used up its identifier, so the next one is one higher.
  EXPECT_EQ(com::callMethod(detector.pdispVal, "ReadData").toLong(), id + 1);
}

TEST_F(ControllerTest, TheAnalyzerCalculatesLensVoltagesAndKeepsTheSpot) {
  auto analyzer = call("GetAnalyzer");
  IDispatch* a = analyzer.pdispVal;
  EXPECT_DOUBLE_EQ(com::callMethod(a, "CalculateV0", {com::Variant(284.6)}).toDouble(), 1091.0);
  // Spot 7 is accepted without an error but reads back as 3, from the analyzer and from the
  // controller. Resolution 7, in contrast, is refused further down and leaves the old value of 2.
  com::putProperty(a, "SpotSetting", com::Variant(7));
  EXPECT_EQ(com::getProperty(a, "SpotSetting").toLong(), 3);
  EXPECT_EQ(get("SpotSetting").toLong(), 3);
  EXPECT_EQ(com::callMethod(a, "GetDeltaEv", {com::Variant(7)}).toDouble(), 0.0);
  EXPECT_EQ(error([&] { com::callMethod(a, "GetPassEnergy", {com::Variant(5)}); }), "GetPassEnergy: 0<=res<=4");
  EXPECT_EQ(error([&] { com::putProperty(a, "resolution", com::Variant(7)); }), "Error setting analyzer resolution");
  EXPECT_EQ(com::getProperty(a, "resolution").toLong(), 2);
  com::putProperty(a, "resolution", com::Variant(4));
  EXPECT_EQ(get("AnalyzerResolution").toLong(), 4);
  const double passEnergy = com::callMethod(a, "GetPassEnergy", {com::Variant(4)}).toDouble();
  // V0 is the reference energy less the binding energy and the pass energy, plus the correction
  // for the current spot. The parts are read from the controller, so the check follows the
  // resolution just set.
  EXPECT_DOUBLE_EQ(com::callMethod(a, "CalculateV0", {com::Variant(284.6)}).toDouble(),
                   get("ReferenceEnergy").toDouble() - 284.6 - passEnergy +
                       com::callMethod(a, "GetDeltaEv", {get("SpotSetting")}).toDouble());
  com::Variant v0(1.5), v1(2.5);
  EXPECT_EQ(failure([&] {
              call("CalculateV0V1ByRes",
                   {com::Variant(284.6), com::Variant(5), com::Variant::byRef(&v0), com::Variant::byRef(&v1)});
            }),
            E_INVALIDARG);
  // A refused calculation leaves the caller's output as it was, unlike a refused unscanned start,
  // which writes zeros.
  EXPECT_EQ(v0.toDouble(), 1.5);
}

// Each accessory member switches its bit of the accessory word and reads it back, also
// through the controller's own getter.
TEST_F(ControllerTest, AccessoriesSwitchTheirBitsAndTheControllerReadsThem) {
  struct Switch {
    const char* getter;
    const char* property;
    const char* controllerProperty;
    LONG bit;
    // Tells the bit's polarity. Only the charge compensator's bit is set when on; for X-rays,
    // switching on clears 0x80, so the bit test gives false and on == setWhenOn gives false too.
    bool setWhenOn;
  };
  const Switch switches[] = {
      {"GetXRaySource", "XRayActive", "XRayActive", 0x80, false},
      {"GetChargeCompensator", "GunOn", "ChargeCompensatorGunOn", 0x10, true},
      {"GetIonGun", "IsEtching", "IonGunEtching", 0x20, false},
      {"GetInterlock", "InterlockOn", "InterlockOn", 0x4000, false},
  };
  for (const auto& s : switches) {
    auto object = call(s.getter);
    // On, off and on again makes the bit change in both directions whatever state it was in at
    // first.
    for (bool on : {true, false, true}) {
      SCOPED_TRACE(testing::Message() << s.property << " " << on);
      com::putProperty(object.pdispVal, s.property, com::Variant(on));
      EXPECT_EQ((get("AccessoryWord").toLong() & s.bit) != 0, on == s.setWhenOn);
      EXPECT_EQ(com::getProperty(object.pdispVal, s.property).toBool(), on);
      EXPECT_EQ(get(s.controllerProperty).toBool(), on);
    }
  }
}

// Two points fix the conversion: 0 V is 64000 counts and 0 counts is -100 V, so 100 V spans 64000
// counts, or 640 per volt between them.
TEST_F(ControllerTest, AQ46SupplyInItsLowestRangeOffsetsV0By100Volts) {
  controller::SpectrometerConfig config = controller::spectrometerConfig();
  config.SupplyType = 2;
  config.SupplyRange = 0;
  controller::replaceSpectrometerConfig(config);
  auto analyzer = call("GetAnalyzer");
  IDispatch* a = analyzer.pdispVal;
  com::putProperty(a, "V0", com::Variant(0.0));
  EXPECT_EQ(com::getProperty(a, "V0_long").toLong(), 64000);
  com::putProperty(a, "V0_long", com::Variant(0));
  EXPECT_DOUBLE_EQ(com::getProperty(a, "V0").toDouble(), -100.0);
}

TEST_F(ControllerTest, ACoefficientSetIsReadFromOneAndStoredWithTheWholeTable) {
  auto collection = get("DetectorCoefficientCollection");
  IDispatch* sets = collection.pdispVal;
  EXPECT_EQ(com::getProperty(sets, "Count").toLong(), 5);
  // These are the nearest indices outside the valid range of 0 to 4, given the count of five.
  for (LONG index : {-1L, 5L})
    EXPECT_EQ(failure([&] { com::callMethod(sets, "Item", {com::Variant(index)}); }), E_INVALIDARG);
  auto item = com::callMethod(sets, "Item", {com::Variant(2)});
  IDispatch* set = item.pdispVal;
  EXPECT_EQ(com::getProperty(set, "resolution").toLong(), 2);
  // Reads the set afresh on each call. The array is copied because the variant still owns the one
  // it returned, and the copy is released by its own holder. Indices start at 1, so the loop takes
  // its bounds from the array.
  auto coefficients = [&] {
    SAFEARRAY* copy = nullptr;
    const com::Variant read = com::getProperty(set, "Coefficients");
    EXPECT_EQ(SafeArrayCopy(read.parray, &copy), S_OK);
    com::SafeArray owned(copy);
    EXPECT_EQ(owned.lbound(), 1);
    std::vector<double> values;
    for (LONG i = owned.lbound(); i <= owned.ubound(); ++i) values.push_back(owned.at<double>(i));
    return values;
  };
  const std::vector<double> before = coefficients();
  EXPECT_EQ(before.size(), 3u);
  auto doubles = [](const std::vector<double>& values) {
    return com::Variant::fromArray(com::SafeArray::of(VT_R8, values).Detach());
  };
  EXPECT_EQ(failure([&] { com::putProperty(set, "Coefficients", doubles({0, 0, 0.05, 1})); }), E_INVALIDARG);
  for (const com::Variant& notArray : {com::Variant(0.05), com::Variant("0.05")}) {
    EXPECT_EQ(error([&] { com::putProperty(set, "Coefficients", notArray); }),
              "IDetectorCoefficients: expecting an array of real numbers");
  }
  // The refused writes, four values in place of three and two that are no array, must not have
  // changed the stored set.
  EXPECT_EQ(coefficients(), before);
  com::putProperty(set, "Coefficients", doubles({0, 0, 0.05}));
  EXPECT_EQ(coefficients(), (std::vector<double>{0, 0, 0.05}));
  const auto key = registry::Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector");
  ASSERT_TRUE(key);
  // The value's name counts from one, so the set for resolution 2 is stored under Res3.
  EXPECT_EQ(key->readString("DetConstantsRes3"), "0,0,0.05");
  auto detector = call("GetDetector");
  auto channelEnergy = [&](LONG channel, double centre, LONG resolution) {
    return com::callMethod(detector.pdispVal, "GetChannelEnergy",
                           {com::Variant(channel), com::Variant(centre), com::Variant(resolution)})
        .toDouble();
  };
  // With coefficients 0, 0, 0.05 only the last contributes: 10 * 0.05 = 0.5 above a centre of 0.
  // Resolution 7 has no set and gives the same result as resolution 2.
  EXPECT_DOUBLE_EQ(channelEnergy(10, 0.0, 2), 0.5);
  EXPECT_DOUBLE_EQ(channelEnergy(10, 0.0, 7), 0.5);
  // Channel 0 lies exactly at the centre energy for all five resolutions, whatever their
  // coefficients.
  for (LONG resolution = 0; resolution < 5; ++resolution) EXPECT_EQ(channelEnergy(0, 500.0, resolution), 500.0);
}

TEST_F(ControllerTest, EverySpotIsWrittenAsItsPatternAndDecodedBack) {
  auto xray = call("GetXRaySource");
  IDispatch* x = xray.pdispVal;
  // The index is the spot number and the entry is what the accessory word must show under the mask
  // 0x4F. Spot 3, for example, must read back as 0x44.
  const LONG patterns[] = {0x4F, 0x46, 0x45, 0x44, 0x43, 0x4E, 0x4D, 0x4C, 0x4B};
  for (LONG spot = 0; spot < static_cast<LONG>(std::size(patterns)); ++spot) {
    SCOPED_TRACE(spot);
    com::putProperty(x, "SpotSize", com::Variant(spot));
    EXPECT_EQ(get("AccessoryWord").toLong() & 0x4F, patterns[spot]);
    EXPECT_EQ(com::getProperty(x, "SpotSize").toLong(), spot);
    // Spots 0 to 5 carry over to the analyzer's spot setting as they are, while 6, 7 and 8 give 3
    // there.
    EXPECT_EQ(get("SpotSetting").toLong(), spot <= 5 ? spot : 3);
  }
  com::putProperty(x, "SpotSize", com::Variant(5));
  EXPECT_EQ(error([&] { com::putProperty(x, "SpotSize", com::Variant(9)); }), "Error setting Xray spot size");
  EXPECT_EQ(failure([&] { com::putProperty(x, "SpotSize", com::Variant(9)); }), E_INVALIDARG);
  // A refused spot must leave both the X-ray source and the analyzer's setting at 5, the last
  // value accepted.
  EXPECT_EQ(com::getProperty(x, "SpotSize").toLong(), 5);
  EXPECT_EQ(get("SpotSetting").toLong(), 5);
}

TEST_F(ControllerTest, SpotBitsThatFormNoPatternAreAFailure) {
  auto xray = call("GetXRaySource");
  IDispatch* x = xray.pdispVal;
  // The spot can be read through the X-ray source or through the controller; both must refuse a
  // bad pattern with the same result and text.
  const std::pair<const char*, std::function<void()>> reads[] = {
      {"SpotSize", [&] { com::getProperty(x, "SpotSize"); }},
      {"XRaySpotSetting", [&] { get("XRaySpotSetting"); }},
  };
  auto expectRefused = [&] {
    for (const auto& [member, read] : reads) {
      SCOPED_TRACE(member);
      EXPECT_EQ(failure(read), E_FAIL);
      EXPECT_EQ(error(read), "Error retrieving Xray spot size");
    }
  };
  {
    SCOPED_TRACE("a driver no spot was set on");
    expectRefused();
  }
  // Bit 6 clear, bits 0-3 of no spot, or both; the other bits play no part.
  for (ULONG word : {0x4Aul, 0x0Ful, 0x0Cul, 0x40ul, 0x47ul, 0xFFCAul}) {
    SCOPED_TRACE(word);
    driver_->reportAccessoryWord(word);
    expectRefused();
  }
  // Under the mask 0x4F this word leaves 0x4C, a valid pattern, while the bits outside the mask
  // differ from those of an ordinary setting. Both ways of reading must therefore succeed.
  driver_->reportAccessoryWord(0xBFCCul);
  for (const auto& [member, read] : reads) EXPECT_EQ(failure(read), S_OK) << member;
  EXPECT_EQ(com::getProperty(x, "SpotSize").toLong(), XRayL2);
  EXPECT_EQ(get("XRaySpotSetting").toLong(), XRayL2);
}

TEST_F(ControllerTest, BothAperturesEngageThroughTheInnerOneASecondApart) {
  auto aperture = call("GetAperture");
  IDispatch* a = aperture.pdispVal;
  ASSERT_EQ(get("ApertureSetting").toLong(), ApNone);
  boards_->setJournalling(true);
  // The write takes simulated time between its two steps, so the clock has to run during it.
  // Journalling is on for this one write only, which keeps other board events out of the count
  // below.
  withClockRunning([&] { com::putProperty(a, "Aperture", com::Variant(ApBothEngaged)); });
  boards_->setJournalling(false);
  std::vector<sim::BoardEvent> latched;
  for (const auto& event : boards_->events())
    if (event.board == sim::Board::Accessory && event.kind == sim::BoardEvent::Kind::Latched) latched.push_back(event);
  ASSERT_EQ(latched.size(), 2u);
  // Two bits of the word, masked by 0x300, drive the apertures. The first latch sets 0x200 alone
  // and the second, 1000 later, adds 0x100; a single latch with both would fail the count above.
  EXPECT_EQ(latched[0].word & 0x300, 0x200);
  EXPECT_EQ(latched[1].word & 0x300, 0x300);
  EXPECT_EQ(latched[1].time - latched[0].time, 1000u);
  EXPECT_EQ(get("ApertureSetting").toLong(), ApBothEngaged);
  com::putProperty(a, "Aperture", com::Variant(ApOneEngaged));
  EXPECT_EQ(com::getProperty(a, "Aperture").toLong(), ApOneEngaged);
  // Values outside the three settings are refused, not cut to their low byte.
  for (LONG refused : {3L, 258L, -1L}) {
    EXPECT_EQ(failure([&] { com::putProperty(a, "Aperture", com::Variant(refused)); }), E_INVALIDARG);
  }
  EXPECT_EQ(get("ApertureSetting").toLong(), ApOneEngaged);
}

TEST_F(ControllerTest, TheNotImplementedMembersSaySo) {
  auto ionGun = call("GetIonGun");
  EXPECT_EQ(error([&] { com::putProperty(ionGun.pdispVal, "Energy", com::Variant(500)); }),
            "Ion Gun energy not yet implemented");
  auto compensator = call("GetChargeCompensator");
  EXPECT_EQ(error([&] { com::getProperty(compensator.pdispVal, "GasOn"); }),
            "Charge Compensation Gas Setting not yet implemented");
  // Etching works although the energy setting does not: BeginEtch and AbortEtch drive the same
  // state that IsEtching and the controller's IonGunEtching report.
  com::callMethod(ionGun.pdispVal, "BeginEtch");
  EXPECT_TRUE(com::getProperty(ionGun.pdispVal, "IsEtching").toBool());
  EXPECT_TRUE(get("IonGunEtching").toBool());
  com::callMethod(ionGun.pdispVal, "AbortEtch");
  EXPECT_FALSE(com::getProperty(ionGun.pdispVal, "IsEtching").toBool());
}

}  // namespace
}  // namespace controller_test
