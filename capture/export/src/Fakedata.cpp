/*
 * Builds the complete text in memory, moves an existing file aside and only then writes the new
 * one. In this order an error of the data model leaves the folder as it was.
 */
#include "vornexport/Fakedata.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "DataAccess.h"
#include "vb/Conversions.h"

namespace vornexport {
namespace {

constexpr const char* kFileName = "fakedata.txt";

// File not found or Path/File access error, as the file system object reports them.
[[noreturn]] void fileFailure(const std::filesystem::path& path, const std::string& what) {
  throw com::ComError(com::vbErrorCode(75), what + " " + path.string());
}

void moveAside(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return;
  // The first free number is taken, so with ".1" and ".2" present the file becomes ".3" and no
  // earlier copy is replaced.
  for (int n = 1;; ++n) {
    std::filesystem::path numbered = file;
    numbered += "." + std::to_string(n);
    if (std::filesystem::exists(numbered, error)) continue;
    std::filesystem::rename(file, numbered, error);
    if (error) fileFailure(file, "Cannot rename " + error.message() + ":");
    return;
  }
}

}  // namespace

void writeFakedata(ISpectrumDataset* dataset, const std::filesystem::path& folder) {
  const LONG npts = data::read(dataset, &ISpectrumDataset::get_Npts);
  std::ostringstream text;
  text << "lowbe=" << vb::CStr(data::read(dataset, &ISpectrumDataset::get_LowBe)) << "\r\n";
  text << "ww=" << vb::CStr(data::read(dataset, &ISpectrumDataset::get_WindowWidth)) << "\r\n";
  text << "npts=" << npts << "\r\n";
  text << "dynamic=true\r\ndata=\r\n";
  // Point 0 has the highest binding energy, so the points are written backwards: 3 points go out
  // as 2, 1, 0.
  for (LONG i = npts - 1; i >= 0; --i) {
    LONG count = 0;
    COM_CHECK(dataset->get_DPoint(i, &count));
    text << count << "\r\n";
  }
  const std::filesystem::path file = folder / kFileName;
  moveAside(file);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text.str();
  out.close();
  // Tested after close, because buffered text may fail to reach the disk only then.
  if (!out) fileFailure(file, "Cannot write");
}

}  // namespace vornexport
