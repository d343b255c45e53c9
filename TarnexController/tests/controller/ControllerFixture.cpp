/*
 * Implements the shared fixture of the controller tests: it prepares configuration, driver and
 * controller, and offers short late-bound helpers for calls, errors and scans. EventSink records
 * the controller's events in order, so that tests can examine them later or react through a
 * callback. The fixture keeps every advised sink, because tearing down safely means silencing and
 * emptying them in a fixed order.
 */
#include "ControllerFixture.h"

#include "engine/AnalyzerState.h"
#include "controllercore/ConfigurationReader.h"
#include "SpectrometerControllerImpl.h"
#include "com/ComError.h"
#include "com/ErrorInfo.h"
#include "kernel/Synch.h"
#include "com/ConnectionPoint.h"

namespace controller_test {

HRESULT EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) {
  Event event{id, {}};
  // COM passes arguments last to first, so counting down restores the declared order. The
  // decrement inside the condition also makes zero arguments work with an unsigned index.
  for (UINT i = params->cArgs; i-- > 0;) {
    const VARIANT& arg = params->rgvarg[i];
    if (arg.vt == (VT_BYREF | VT_ARRAY | VT_I4)) {
      // The array belongs to the sender and may change or vanish after the event, so the record
      // needs its own copy.
      SAFEARRAY* copy = nullptr;
      SafeArrayCopy(*arg.pparray, &copy);
      event.args.push_back(com::Variant::fromArray(copy));
    } else {
      event.args.emplace_back(arg);
    }
  }
  events.push_back(std::move(event));
  // Only event 4 returns an answer, and only when the caller gave room for one and the test has
  // set keep.
  if (id == 4 && result && keep.vt != VT_EMPTY) VariantCopy(result, &keep);
  // Called after the event is stored, so the callback already finds it in events.
  if (onEvent) onEvent(id);
  return S_OK;
}

std::size_t EventSink::count(DISPID id) const {
  std::size_t n = 0;
  for (const auto& event : events) n += event.id == id;
  return n;
}

ControllerTest::ControllerTest() {
  // Configuration comes first, then the driver, then the controller that relies on both.
  controller::InitializeFromRegistry(true);
  startDriver();
  spectrometer = com::createObject<IDispatch>("TarnexController.SpectrometerController");
  controller::analyzerState().dwell = 50;
}

ControllerTest::~ControllerTest() {
  // Aborting can still raise events, and a callback may refer to locals of a test that has already
  // ended.
  for (auto& sink : sinks) sink->onEvent = nullptr;
  withClockRunning([&] {
    call("AbortAccumulation");
    spectrometer = nullptr;
    // The controller holds its sinks; their events may hold the controller.
    for (auto& sink : sinks) sink->events.clear();
    sinks.clear();
    controller::endSpectrometerController();
  });
}

com::Variant ControllerTest::get(std::string_view name, std::initializer_list<com::Variant> args) {
  return com::getProperty(spectrometer.get(), name, args);
}
void ControllerTest::put(std::string_view name, const com::Variant& value) {
  com::putProperty(spectrometer.get(), name, value);
}
com::Variant ControllerTest::call(std::string_view name, std::initializer_list<com::Variant> args) {
  return com::callMethod(spectrometer.get(), name, args);
}

std::string ControllerTest::error(const std::function<void()>& call) {
  try {
    call();
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.source(), "TarnexController.SpectrometerController");
    return e.description();
  }
  return "no error";
}

// Yields only the result code; use error to check the source and the text.
HRESULT ControllerTest::failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const com::ComError& e) { return e.hr(); }
  return S_OK;
}

void ControllerTest::expectErrorInfo(const std::string& text, const IID& named) {
  const auto details = com::takeErrorInfo();
  // The assertion leaves only this helper, so the calling test carries on after a failure.
  ASSERT_TRUE(details);
  EXPECT_EQ(details->description, text);
  EXPECT_EQ(details->source, "TarnexController.SpectrometerController");
  EXPECT_EQ(details->iid, named);
}

com::ComPtr<EventSink> ControllerTest::advise() {
  com::ComPtr<IConnectionPointContainer> container;
  EXPECT_EQ(spectrometer->QueryInterface(IConnectionPointContainer::iid, container.outVoid()), S_OK);
  com::ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(DIDetectorEvents::iid, point.out()), S_OK);
  com::ComPtr<EventSink> sink(new EventSink);
  DWORD cookie = 0;
  EXPECT_EQ(point->Advise(sink.get(), &cookie), S_OK);
  // The extra reference lets the destructor reach the sink even when the test has dropped its own.
  sinks.push_back(sink);
  return sink;
}

void ControllerTest::startScan(LONG nscans, LONG npts, double lowbe, double ww, LONG flags) {
  call("BeginScannedAccumulation", {com::Variant(flags), com::Variant(nscans), com::Variant(npts), com::Variant(lowbe),
                                    com::Variant(ww), com::Variant(2)});
}

bool ControllerTest::runToIdle(std::uint64_t limitMs) {
  return runUntil([&] { return get("AcquisitionMode").toLong() == AcqModeNone; }, limitMs);
}

std::vector<LONG> ControllerTest::elements(const com::Variant& array, LONG* lowerBound) {
  std::vector<LONG> values;
  if (!array.isArray()) return values;
  SAFEARRAY* copy = nullptr;
  if (FAILED(SafeArrayCopy(array.parray, &copy))) return values;
  com::SafeArray owned(copy);
  // Written only when there is an array, so otherwise the caller's variable keeps its old value.
  if (lowerBound) *lowerBound = owned.lbound();
  for (LONG i = owned.lbound(); i <= owned.ubound(); ++i) values.push_back(owned.at<LONG>(i));
  return values;
}

}  // namespace controller_test
