/*
 * Imports instrument data files into a new document. ImportSpectra picks the importer from the
 * requested type or, if none is given, from the file's header. A multi-region file is read block
 * by block, and its layout decides whether the regions come from nested nodes, from further blocks
 * of the same stream or from separate files in a directory. In each layout the document is created
 * and filled from the header before its regions are built. A region that fails adds a line to the
 * shared error list, and that list decides the final result code.
 */
#include "ZuziviImport.h"

#include <map>
#include <set>

#include "spectrelcore/Datafile.h"
#include "DepthProfile.h"
#include "RegionDataset.h"
#include "spectrelcore/SpectrelError.h"
#include "SpectrelModule.h"
#include "fs/FindCaseInsensitive.h"

namespace spectrel::zuzivi_import {
namespace {

namespace stdfs = std::filesystem;

HRESULT reportErrors(const ErrorList& errors, HRESULT hr) {
  std::string lines;
  for (const std::string& line : errors) lines += line + "\r\n";
  return com::reportError(hr, "Errors encountered importing file:\n" + lines, IID_IDataReductionEngine,
                          progIdOf(CLSID_DataReductionEngine));
}

// The comparison respects letter case, unlike the lookup of values in AddHeaderProperties, which
// lowers its keys.
bool isStructuralKey(std::string_view key) { return key == "type" || key == "head_count" || key == "data"; }

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// The caller must have checked that root has a first child; the regions are the children of that
// node. The number also advances past a region that failed, so later regions keep their own
// positions.
void importNodes(IDataReductionEngine* engine, DataControlBlock& root, IEDoc* doc, ErrorList& errors) {
  int number = 1;
  for (DataControlBlock* region = root.firstChild->firstChild.get(); region; region = region->next.get(), ++number) {
    const std::string name = zuzivi::RegionName(*region, number);
    try {
      BuildRegionDataset(engine, *region, name, doc);
    } catch (const std::exception& e) { errors.push_back("Failed to import region " + name + ": " + MessageOf(e)); }
  }
}

void importBlocks(IDataReductionEngine* engine, DataFileStream& file, int separator, LONG regions, IEDoc* doc,
                  ErrorList& errors) {
  // The separator tells what followed the block read last, so the loop ends at the announced
  // number of regions or at the last block, whichever comes first. With 5 regions announced and
  // three blocks present, it stops after the third.
  for (LONG i = 1; i <= regions && separator == kAnotherBlockFollows; ++i) {
    std::string name = "Reg" + std::to_string(i);
    try {
      DataControlBlock region;
      separator = region.ReadBlockFromFile(file);
      if (region.readStatus == kBlockReadComplete) {
        name = zuzivi::RegionName(region, static_cast<int>(i));
        BuildRegionDataset(engine, region, name, doc);
      } else {
        errors.push_back("Failed to import region " + std::to_string(i));
      }
    } catch (const std::exception& e) { errors.push_back("Failed to import region " + name + ": " + MessageOf(e)); }
  }
}

// The region files 1 to regions that dir holds, by number, in any letter case of their names.
std::map<LONG, stdfs::path> regionFiles(const stdfs::path& dir, LONG regions) {
  std::map<LONG, stdfs::path> files;
  for (const stdfs::directory_entry& entry : stdfs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const std::optional<unsigned> number = zuzivi::HexPrefix(name);
    // Both sides are compared as 64-bit values, so a negative regions stays negative and matches
    // no file. The name must then equal the full expected one, which drops files that merely begin
    // with hex digits. If two names differ only in letter case, emplace keeps the one met first.
    if (number && *number >= 1 && *number <= static_cast<std::int64_t>(regions) && entry.is_regular_file() &&
        lowered(name) == lowered(zuzivi::RegionFilePath({}, *number).string()))
      files.emplace(static_cast<LONG>(*number), entry.path());
  }
  return files;
}

// One line for the region files first to last that are missing.
void reportMissing(const stdfs::path& dir, std::int64_t first, std::int64_t last, ErrorList& errors) {
  const auto path = [&dir](std::int64_t number) {
    return zuzivi::RegionFilePath(dir, static_cast<unsigned>(number)).string();
  };
  // A range whose first number lies above its last is empty and adds no line; callers rely on this
  // when no file is missing.
  if (first == last) errors.push_back("Missing region file " + path(first) + " was skipped");
  if (first < last) errors.push_back("Missing region files " + path(first) + " to " + path(last) + " were skipped");
}

// Only the files that exist are visited: a huge "regions" costs one line for the missing ones.
void importRegionFiles(IDataReductionEngine* engine, const stdfs::path& dir, LONG regions, IEDoc* doc,
                       ErrorList& errors) {
  // The lowest number not yet accounted for. With 10 regions and files 1, 2 and 5, the loop
  // reports 3 to 4 as missing and the call after it reports 6 to 10.
  std::int64_t nextExpected = 1;
  // The map yields the numbers in ascending order, which the search for gaps depends on.
  for (const auto& [i, file] : regionFiles(dir, regions)) {
    reportMissing(dir, nextExpected, i - 1, errors);
    // Widened before adding, so the largest LONG does not overflow. It is set before the file is
    // read, so an unreadable file is not also reported as missing.
    nextExpected = static_cast<std::int64_t>(i) + 1;
    DataControlBlock region;
    if (!region.ReadFile(file)) continue;  // the reader has reported its abort
    const std::string name = zuzivi::RegionName(region, static_cast<int>(i));
    try {
      BuildRegionDataset(engine, region, name, doc);
    } catch (const std::exception& e) { errors.push_back("Error reading " + name + ": " + MessageOf(e)); }
  }
  reportMissing(dir, nextExpected, regions, errors);
}

}  // namespace

std::string MessageOf(const std::exception& e) {
  if (const auto* error = dynamic_cast<const com::ComError*>(&e)) return error->description();
  return e.what();
}

LONG IntegerValue(const std::string& text) { return com::Variant(text).toLong(); }

double RealValue(const std::string& text) { return com::Variant(text).toDouble(); }

std::optional<DATE> DateValue(const std::string& text) {
  // Text that does not parse gives no date, and FillDocumentFromHeader then leaves the document's
  // date alone.
  std::optional<zuzivi::TimeStamp> t = zuzivi::ParseTimeStamp(text);
  if (!t) return std::nullopt;
  return com::makeDate({t->year, t->month, t->day, t->hour, t->minute, t->second});
}

com::ComPtr<IEDoc> CreateDocument() {
  com::ComPtr<IEDoc> doc;
  if (FAILED(CoCreateInstance(CLSID_EDoc, nullptr, CLSCTX_INPROC_SERVER, IID_IEDoc, doc.outVoid())) || !doc)
    throw SpectrelError("Zuzivi Import: Failure to create document object");
  return doc;
}

void AddHeaderProperties(const std::vector<std::string>& header, IPropertyList* properties) {
  // The value of each key's first line, letter case ignored, found in one pass over long headers.
  std::map<std::string, std::string> firstValues;
  for (const std::string& line : header) {
    // Only the first equals sign splits the line, so "a=b=c" gives key "a" and value "b=c".
    // try_emplace keeps the value already stored when a key comes again.
    if (const std::size_t eq = line.find('='); eq != std::string::npos)
      firstValues.try_emplace(lowered(line.substr(0, eq)), line.substr(eq + 1));
  }
  std::set<std::string> added;
  for (const std::string& line : header) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string& value = firstValues[lowered(key)];
    // With "Lens=A" followed by "lens=B", one property Lens with value A is added. If the first
    // value is empty, a later line with the same key adds nothing either, because it looks up that
    // same empty value.
    if (isStructuralKey(key) || value.empty() || !added.insert(lowered(key)).second) continue;
    COM_CHECK(properties->Add(com::Bstr(key), com::Variant(value)));
  }
}

void FillDocumentFromHeader(const std::vector<std::string>& header, const std::filesystem::path& path, IEDoc* doc) {
  // The fallback is the last part of path. For regions in a directory the caller passes the
  // directory, so the name then has no extension.
  std::string name = HeaderValueOf(header, "file_name");
  if (name.empty()) name = path.filename().string();
  COM_CHECK(doc->put_DocName(com::Bstr(name)));
  if (std::optional<DATE> date = DateValue(HeaderValueOf(header, "time_stamp"))) COM_CHECK(doc->put_DocDate(*date));
  if (std::string desc = HeaderValueOf(header, "desc"); !desc.empty())
    COM_CHECK(doc->put_DocDescription(com::Bstr(desc)));
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(doc->get_Properties(properties.out()));
  AddHeaderProperties(header, properties);
}

// Imports nothing: it reads only the header and answers which kind of file it describes.
zuzivi::FileKind ImportFile(const std::filesystem::path& path) {
  std::vector<std::string> header;
  if (!ReadFirstHeader(path, header)) throw SpectrelError("ImportFile: Failure reading header");
  return zuzivi::KindOfHeader(header);
}

void ImportMultiRegionFile(IDataReductionEngine* engine, const std::filesystem::path& path, com::ComPtr<IEDoc>& doc,
                           ErrorList& errors) {
  // Until the layout is recognized doc stays null, so a throw before that point leaves the caller
  // without a document.
  std::vector<std::string> header;
  if (!ReadFirstHeader(path, header))
    throw SpectrelError("Zuzivi Import: Unrecognized file format in " + path.string() + ".");
  const std::string typeText = HeaderValueOf(header, "type");
  // Only the first character counts: "0 abc" is type 0, as is an absent value. A first character
  // that is not a number throws from the conversion.
  const LONG type = typeText.empty() ? 0 : IntegerValue(typeText.substr(0, 1));
  if (type != 0 || HeaderValueOf(header, "data") != "Multiple RegionS")
    throw SpectrelError("Zuzivi Import: Unable to process non-mrs file type.");
  const std::string regionsText = HeaderValueOf(header, "regions");
  // An absent value means 0, which imports no further blocks or region files. The nested layout
  // does not use this number.
  const LONG regions = regionsText.empty() ? 0 : IntegerValue(regionsText);

  DataFileStream file(path);
  if (!file.isOpen()) throw SpectrelError("Zuzivi Import: Error opening file " + path.string());
  DataControlBlock root;
  const int separator = root.ReadBlockFromFile(file);
  if (root.readStatus != kBlockReadComplete)
    throw SpectrelError("Zuzivi Import: Failure reading file " + path.string());

  const DataControlBlock* first = root.firstChild.get();
  if (root.type == BlockType::Node && root.count >= 1 && first && first->type == BlockType::Node && first->count >= 1) {
    // The node announces at least one child, so having none means that the file ended early.
    if (!first->firstChild) throw SpectrelError("Zuzivi Import: Unexpected end of file in " + path.string());
    doc = CreateDocument();
    FillDocumentFromHeader(header, path, doc);
    importNodes(engine, root, doc, errors);
  } else if (separator == kAnotherBlockFollows) {
    doc = CreateDocument();
    FillDocumentFromHeader(header, path, doc);
    // The stream stands just behind the root block, so reading goes on with the first region.
    importBlocks(engine, file, separator, regions, doc, errors);
  } else {
    // The region files lie in a directory named like the file without its extension: "x/run.abc"
    // leads to "x/run".
    const stdfs::path dir = stdfs::path(path).replace_extension();
    if (!stdfs::is_directory(fs::findCaseInsensitive(dir)))
      throw SpectrelError("Zuzivi Import: Directory " + dir.string() + " does not exist.");
    doc = CreateDocument();
    FillDocumentFromHeader(header, dir, doc);
    importRegionFiles(engine, fs::findCaseInsensitive(dir), regions, doc, errors);
  }
}

HRESULT ImportSpectra(IDataReductionEngine* engine, const std::filesystem::path& path, EnumImportFileTypes fileType,
                      IEDoc** value) {
  constexpr HRESULT kErrorsAsFailure = static_cast<HRESULT>(0x80040001);
  constexpr HRESULT kErrorsAsSuccess = 0x00040001;
  ErrorList errors;
  com::ComPtr<IEDoc> doc;
  // The document stays with the caller as far as it was filled, whatever the outcome.
  struct HandOut {
    // Held by reference, so the destructor sees the document that an importer assigns later. It
    // also runs during a throw, and detach passes the reference to the caller, or null if no
    // document was made.
    com::ComPtr<IEDoc>& doc;
    IEDoc** value;
    ~HandOut() { *value = doc.detach(); }
  } handOut{doc, value};
  // A ComError leaves as a SpectrelError carrying its description, or what() if that is empty.
  try {
    if (fileType == FileTypeZuzivi1) {
      ImportMultiRegionFile(engine, path, doc, errors);
      // With the type named by the caller, failed regions still give a success code; with an
      // unspecified type the same errors give a failure code. The document is handed out either
      // way.
      return errors.empty() ? S_OK : reportErrors(errors, kErrorsAsSuccess);
    }
    if (fileType == FileTypeUnspecified) {
      switch (ImportFile(path)) {
        case zuzivi::FileKind::MultiRegion: ImportMultiRegionFile(engine, path, doc, errors); break;
        case zuzivi::FileKind::DepthProfile: ImportDepthProfile(engine, path, doc, errors); break;
        case zuzivi::FileKind::Neither: throw SpectrelError("ImportSpectra: Only able to read type Zuzivi1 at present");
      }
      return errors.empty() ? S_OK : reportErrors(errors, kErrorsAsFailure);
    }
    throw SpectrelError("ImportSpectra: Only able to read type Zuzivi1 at present");
  } catch (const com::ComError& e) { throw SpectrelError(e.description().empty() ? e.what() : e.description()); }
}

}  // namespace spectrel::zuzivi_import
