#pragma once
// A script client of the spectrometer controller over the simulated instrument: it creates the
// controller by ProgID, calls it by member name and listens to its events through a sink.
#include <functional>
#include <string>
#include <vector>

#include "enginetesting/EngineFixture.h"
#include "com/Dispatch.h"
#include "com/LateBoundSink.h"
#include "com/Object.h"
#include "interfaces/TarnexController.h"

namespace controller_test {

// Records every event it receives; OnRecoveryFileFound answers `keep` unless it is empty.
class EventSink : public com::LateBoundSink<DIID_DIDetectorEvents> {
 public:
  struct Event {
    DISPID id;
    std::vector<com::Variant> args;  // in declaration order; arrays copied
  };

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override;

  std::size_t count(DISPID id) const;
  std::vector<Event> events;
  com::Variant keep;
  std::function<void(DISPID)> onEvent;
};

class ControllerTest : public controller::EngineTest {
 protected:
  ControllerTest();
  ~ControllerTest() override;

  com::Variant get(std::string_view name, std::initializer_list<com::Variant> args = {});
  void put(std::string_view name, const com::Variant& value);
  com::Variant call(std::string_view name, std::initializer_list<com::Variant> args = {});
  // The description of the error a call reports; it must come from the controller.
  std::string error(const std::function<void()>& call);
  // The result of a call that fails.
  HRESULT failure(const std::function<void()>& call);
  // The error information an early-bound call that failed left: its text and the interface it names.
  static void expectErrorInfo(const std::string& text, const IID& named);
  com::ComPtr<EventSink> advise();
  void startScan(LONG nscans, LONG npts = 40, double lowbe = 275, double ww = 20, LONG flags = 0);
  bool runToIdle(std::uint64_t limitMs = 600000);
  static std::vector<LONG> elements(const com::Variant& array, LONG* lowerBound = nullptr);

  com::ComPtr<IDispatch> spectrometer;
  std::vector<com::ComPtr<EventSink>> sinks;
};

}  // namespace controller_test
