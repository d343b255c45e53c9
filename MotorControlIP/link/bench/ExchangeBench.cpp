// Command round trips through the locked exchange, in process and over loopback TCP, and
// fast-status blocks per second.
#include <benchmark/benchmark.h>

#include "motorlink/CompumotorUtil.h"
#include "motion/Net.h"
#include "motion/SimServer.h"
#include "testing/ScopedVariable.h"
#include "testing/TempMachineRoot.h"

namespace {

constexpr const char* kInProcess = "10.0.0.9";

// Members are built from top to bottom and destroyed in reverse, so their order matters: the port
// variable needs a server that already has its port number, and the temporary root and that
// variable are in place before LinkProcess is made.
struct Setup {
  testing::TempMachineRoot root;
  std::shared_ptr<motion::Sim6K4> sim = std::make_shared<motion::Sim6K4>();
  motion::SimAttachment attachment{kInProcess, sim};
  motion::SimServer server{sim, 0};
  testing::ScopedVariable port{"TARNEX_6K_PORT", std::to_string(server.port()).c_str()};
  LinkProcess process;
};

// Built once, by the first benchmark that connects, and then shared by the later ones.
Setup& setup() {
  static Setup shared;
  return shared;
}

INetPtr connected(const char* address) {
  setup();
  INetPtr net;
  CoCreateInstance(CLSID_Net, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, INet::iid, net.outVoid());
  SHORT status = 0;
  net->Connect(com::Bstr(address), &status);
  return net;
}

// The connection is made before the loop, so only the exchanges are timed. The goal is just a
// label on the result; nothing compares the time with it.
void roundTrip(benchmark::State& state, const char* address, const char* goal) {
  INetPtr net = connected(address);
  std::string reply;
  for (auto _ : state) Send6KCommand(net, "Bench", "!@DRES", reply);
  state.SetLabel(goal);
}

void BM_Send6KCommandInProcess(benchmark::State& state) { roundTrip(state, kInProcess, "goal <= 50 us"); }
void BM_Send6KCommandLoopbackTcp(benchmark::State& state) { roundTrip(state, "127.0.0.1", "goal <= 2 ms"); }

void BM_FastStatusBlocksLoopbackTcp(benchmark::State& state) {
  INetPtr net = connected("127.0.0.1");
  FastStatusStruct record{};
  for (auto _ : state) ReadFastStatus(net, record, true);
  // kIsRate divides the count by the elapsed time: 5000 iterations in 4 s show as 1250 blocks/s.
  state.counters["blocks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel("goal >= 1000 blocks/s");
}

BENCHMARK(BM_Send6KCommandInProcess)->Repetitions(5)->ReportAggregatesOnly(true);
// Wall time is used because a TCP round trip is partly waiting, which the CPU time of this thread
// would leave out.
BENCHMARK(BM_Send6KCommandLoopbackTcp)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_FastStatusBlocksLoopbackTcp)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
