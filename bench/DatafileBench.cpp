// Reading and freeing old block data files far wider and deeper than instruments write:
// both must grow with the number of blocks, not its square or the stack.
#include "Datafile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kBlocks = 40000;

// A file written for the benchmark and removed after it.
class BenchFile {
 public:
  explicit BenchFile(const std::string& bytes)
      : path_(std::filesystem::temp_directory_path() / ("datafile-bench-" + std::to_string(getpid()) + ".mrs")) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~BenchFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void ReadAndFree(benchmark::State& state, const std::string& bytes, const char* goal) {
  const BenchFile file(bytes);
  for (auto _ : state) {
    DataControlBlock root;
    if (!root.ReadFile(file.path())) state.SkipWithError("the file was not read");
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

}  // namespace
