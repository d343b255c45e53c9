// Hostile bytes read as an old block data file, the ways the import reads one: the first
// header, one tree, and top-level blocks up to the end; then every block's values.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "spectrelcore/Datafile.h"
#include "spectrelcore/SpectrelError.h"
#include "spectrelcore/ZuziviFile.h"
#include "testing/TempMachineRoot.h"

namespace {

void useEveryBlock(DataControlBlock& root) {
  root.FindBlock("data=Data Array");
  zuzivi::RegionName(root, 1);
  std::vector<DataControlBlock*> chains{&root};
  while (!chains.empty()) {
    DataControlBlock* block = chains.back();
    chains.pop_back();
    for (; block; block = block->next.get()) {
      block->HeaderIs("data", "Spectrum");
      zuzivi::ParseTimeStamp(block->HeaderValue("time_stamp"));
      for (const std::string& line : block->lines) zuzivi::ParseCompositionEntry(line, 1486.6);
      if (block->ConvertToLong()) block->Longs();
      if (block->firstChild) chains.push_back(block->firstChild.get());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const testing::TempMachineRoot machineRoot;
  const std::filesystem::path path = machineRoot.path() / "input.mrs";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  std::vector<std::string> header;
  if (ReadFirstHeader(path, header)) zuzivi::KindOfHeader(header);

  DataControlBlock tree;
  if (tree.ReadFile(path)) useEveryBlock(tree);

  DataFileStream file(path);
  try {
    for (int separator = kAnotherBlockFollows; separator == kAnotherBlockFollows;) {
      DataControlBlock block;
      separator = block.ReadBlockFromFile(file);
      if (block.readStatus == kBlockReadComplete) useEveryBlock(block);
    }
  } catch (const SpectrelError&) {
    // an unexpected separator line ends the blocks
  }
  return 0;
}
