// Documents whose texts and counts come from the input, written as VAMAS files: the file has
// the header, one block per dataset and the closing line, every line ended by CR LF, whatever
// the region names, comments and counts hold. The input: the document's description, a byte of
// datasets (1 to 4), then per dataset a byte of points (2 to 16), the counts, and a region, a
// comment and an experiment name; each text is a length byte and its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "com/Module.h"
#include "testing/FuzzInput.h"
#include "testing/TempMachineRoot.h"
#include "vornexport/VamasMRSExporter.h"
#include "vornexporttesting/SampleDocuments.h"

namespace {

std::string text(testing::FuzzInput& in) { return in.bytes(in.byte()); }

// Lines of the header, of a block without its ordinates, and the closing one.
constexpr std::size_t kHeaderLines = 22;
constexpr std::size_t kBlockLines = 50;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const testing::TempMachineRoot machineRoot;
  static const HRESULT registered = com::registerServerLibrary(SPECTREL_LIBRARY);
  if (FAILED(registered)) return 0;
  testing::FuzzInput in(data, size);
  auto doc = vornexport::testing::makeDocument("/data/fuzz.mdb", text(in));
  const int datasets = in.byte() % 4 + 1;
  std::size_t expected = kHeaderLines + 1;
  for (int d = 0; d < datasets; ++d) {
    vornexport::testing::DatasetSpec spec;
    spec.counts.assign(in.byte() % 15 + 2, 0);
    for (LONG& count : spec.counts) count = in.value<int32_t>();
    spec.region = text(in);
    spec.comment = text(in);
    spec.experiment = text(in);
    vornexport::testing::addDataset(doc.get(), spec);
    expected += kBlockLines + spec.counts.size();
  }
  std::ostringstream out;
  vornexport::VamasMRSExporter().Export(doc.get(), out, true);
  const std::string file = out.str();
  std::size_t lines = 0;
  for (std::size_t at = 0; at < file.size(); ++at) {
    if (file[at] == '\n' && (at == 0 || file[at - 1] != '\r')) std::abort();
    if (file[at] == '\r' && (at + 1 == file.size() || file[at + 1] != '\n')) std::abort();
    lines += file[at] == '\n' ? 1 : 0;
  }
  if (lines != expected || !file.ends_with("end of experiment\r\n")) std::abort();
  return 0;
}
