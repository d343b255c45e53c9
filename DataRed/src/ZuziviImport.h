#pragma once
// Import of the old instrument data files into a new document: the entry point, the
// multi-region files with their three layouts and the shared reading of header values.
#include <filesystem>
#include <string>
#include <vector>

#include "spectrelcore/ZuziviFile.h"
#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace spectrel::zuzivi_import {

// Failures of single regions, one line each; the import goes on after them.
using ErrorList = std::vector<std::string>;

// ImportSpectra of the engine: Value receives the document even when the import fails part way.
HRESULT ImportSpectra(IDataReductionEngine* engine, const std::filesystem::path& path, EnumImportFileTypes fileType,
                      IEDoc** value);

zuzivi::FileKind ImportFile(const std::filesystem::path& path);

void ImportMultiRegionFile(IDataReductionEngine* engine, const std::filesystem::path& path, com::ComPtr<IEDoc>& doc,
                           ErrorList& errors);

void FillDocumentFromHeader(const std::vector<std::string>& header, const std::filesystem::path& path, IEDoc* doc);

com::ComPtr<IEDoc> CreateDocument();

// Adds every header line's key with the first value of that key, except the structural keys
// and empty values.
void AddHeaderProperties(const std::vector<std::string>& header, IPropertyList* properties);

// Numbers written in header values; text that is not a number throws the conversion's message.
LONG IntegerValue(const std::string& text);
double RealValue(const std::string& text);
std::optional<DATE> DateValue(const std::string& text);

// The message an import failure is reported with.
std::string MessageOf(const std::exception& e);

}  // namespace spectrel::zuzivi_import
