// Reading old block data files far wider and deeper than instruments write, and importing
// one whose header holds many keys: each must grow with the size of the file, not its square
// or the stack.
#include "spectrelcore/Datafile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "com/Com.h"
#include "interfaces/Spectrel.h"
#include "testing/TempMachineRoot.h"

namespace {

constexpr int kBlocks = 40000;

// The benchmark's files live in a machine root of its own, where the library is registered.
struct MachineRoot {
  testing::TempMachineRoot root;
  MachineRoot() { COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY)); }

  std::filesystem::path write(const char* name, const std::string& bytes) const {
    const std::filesystem::path path = root.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
} const machineRoot;

void ReadAndFree(benchmark::State& state, const std::string& bytes, const char* goal) {
  const std::filesystem::path file = machineRoot.write("blocks.mrs", bytes);
  for (auto _ : state) {
    DataControlBlock root;
    if (!root.ReadFile(file)) state.SkipWithError("the file was not read");
    benchmark::DoNotOptimize(root.FindBlock("data=Data Array"));
  }
  state.SetLabel(goal);
}

void SiblingChain(benchmark::State& state) {
  std::string bytes = "head_count=" + std::to_string(kBlocks) + "\r\n!\r\n";
  for (int i = 0; i < kBlocks; ++i) bytes += "type=3\r\n!\r\n";
  ReadAndFree(state, bytes, "goal <= 50 ms for 40000 siblings");
}
BENCHMARK(SiblingChain)->Unit(benchmark::kMillisecond);

void DeepNesting(benchmark::State& state) {
  std::string bytes;
  for (int i = 0; i < kBlocks; ++i) bytes += "head_count=1\r\n!\r\n";
  bytes += "type=3\r\n!\r\n";
  ReadAndFree(state, bytes, "goal <= 50 ms for 40000 levels");
}
BENCHMARK(DeepNesting)->Unit(benchmark::kMillisecond);

// A region-files layout without regions: the import reads the header into the document alone.
void ImportWideHeader(benchmark::State& state) {
  std::string bytes = "type=0\r\nhead_count=0\r\ndata=Multiple RegionS\r\n";
  for (int i = 0; i < kBlocks / 2; ++i) bytes += "key" + std::to_string(i) + "=value\r\n";
  const std::filesystem::path file = machineRoot.write("wide.mrs", bytes + "!\r\n");
  std::filesystem::create_directory(std::filesystem::path(file).replace_extension());
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  for (auto _ : state) {
    com::ComPtr<IEDoc> doc;
    if (FAILED(engine->ImportSpectra(com::Bstr(file.string()), FileTypeUnspecified, doc.out())))
      state.SkipWithError("the file was not imported");
  }
  state.SetLabel("goal <= 200 ms for 20000 keys");
}
BENCHMARK(ImportWideHeader)->Unit(benchmark::kMillisecond);

}  // namespace
