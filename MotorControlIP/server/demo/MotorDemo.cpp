// With sim6k4 running and the server registered: creates the motor control by its ProgID,
// moves X to 10 mm and R to 350 degrees the shortest way, prints the estimates, the events
// and the positions, then prints the joystick button events heard for ten seconds.
// usage: MotorDemo [listening seconds]   (0 ends after the moves)
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "com/ConnectionPoint.h"
#include "com/Dispatch.h"
#include "com/Module.h"
#include "interfaces/TarnexMotorControlLib.h"
#include "kernel/Clock.h"
#include "kernel/Window.h"

namespace {

// Prints every event it hears with its arguments.
template <class Events>
class PrintingSink : public com::Object<com::Dual<Events>> {
 public:
  explicit PrintingSink(int* motionsDone) : motionsDone_(motionsDone) {}
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    const auto& table = com::dispatch::tableOf<Events>();
    const char* name = "?";
    for (std::size_t i = 0; i < table.count; ++i)
      if (table.members[i].id == id) name = table.members[i].name;
    std::printf("event %s(", name);
    for (UINT i = params->cArgs; i-- > 0;) {
      com::Variant text;
      VariantChangeType(&text, &params->rgvarg[i], 0, VT_BSTR);
      std::printf("%s%s", std::string(com::view(text.bstrVal)).c_str(), i ? ", " : "");
    }
    std::printf(")\n");
    if (id == 1) ++*motionsDone_;
    return S_OK;
  }

 private:
  int* motionsDone_;
};

template <class Events>
void listen(IDispatch* control, int* motionsDone) {
  com::ComPtr<IConnectionPoint> point;
  COM_CHECK(com::ComPtr<IDispatch>(control).query<IConnectionPointContainer>()->FindConnectionPoint(Events::iid,
                                                                                                    point.out()));
  DWORD cookie = 0;
  COM_CHECK(point->Advise(com::make<PrintingSink<Events>>(motionsDone).template query<IUnknown>(), &cookie));
}

// Dispatches this thread's messages until `done` holds or `milliseconds` pass.
template <class Done>
void pumpUntil(Done done, DWORD milliseconds) {
  const std::uint64_t end = kernel::clock().now() + milliseconds;
  while (!done() && kernel::clock().now() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // events show as they come, also through a pipe
  const int listeningSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
  try {
    auto control = com::createObject<IDispatch>("TarnexMotorControlLib.TarnexMotorControl");
    int motionsDone = 0;
    listen<DIMotorControlXEvents>(control.get(), &motionsDone);
    listen<DI_IPMotorConrolEvents>(control.get(), &motionsDone);
    com::putProperty(control.get(), "MotorXMS", com::Variant(long{MMS_MM}));
    auto x = com::callMethod(control.get(), "MoveX", {com::Variant(10.0)});
    std::printf("MoveX(10 mm): estimated %d ms\n", x.toLong());
    auto r = com::callMethod(control.get(), "MoveR", {com::Variant(350.0), com::Variant(long{DirShortest})});
    std::printf("MoveR(350 degrees, shortest): estimated %d ms\n", r.toLong());
    pumpUntil([&] { return motionsDone >= 4; }, 60000);  // each move is heard on both interfaces
    std::printf("X at %g mm, R at %g degrees\n", com::getProperty(control.get(), "X").toDouble(),
                com::getProperty(control.get(), "R").toDouble());
    if (listeningSeconds > 0) {
      std::printf("listening for joystick buttons for %d seconds\n", listeningSeconds);
      pumpUntil([] { return false; }, static_cast<DWORD>(listeningSeconds) * 1000);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "MotorDemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
