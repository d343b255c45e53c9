#pragma once
// Database files of the Jet and ACE engines, read through libmdb.
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "com/Variant.h"
#include "dao/Constants.h"

namespace mdb {

// True when the file's first page carries the signature of the Jet ("Standard Jet DB") or
// ACE ("Standard ACE DB") engine. Reads only those bytes.
bool hasJetSignature(const std::filesystem::path& file);

// A name of a file as it may be shown: control characters and bytes that are no UTF-8 become '?'.
std::string printableName(std::string_view name);

// A file that cannot be read whole: what is damaged, with the table it stopped at.
class JetReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct JetColumn {
  std::string name;
  dao::DataTypeEnum type = dao::dbText;
  long size = 0;  // characters of a Text column
};

struct JetTable {
  std::string name;
  std::vector<JetColumn> columns;
  long rowCount = 0;
};

// One row's values in the order of its table's columns; Null where a column has no value.
using JetRow = std::vector<com::Variant>;
// Returns false to stop reading.
using RowSink = std::function<bool(const JetRow&)>;

// Tables and their rows, from a Jet file or any other store of such tables.
class TableReader {
 public:
  virtual ~TableReader() = default;
  virtual const std::vector<JetTable>& tables() const = 0;
  // Every row of the table, in stored order; false when the sink stopped it.
  virtual bool readRows(const JetTable& table, const RowSink& sink) = 0;
};

class JetFile : public TableReader {
 public:
  // Opens the file read-only; a file without the signature or without a readable catalog
  // throws JetReadError.
  explicit JetFile(const std::filesystem::path& file);
  ~JetFile() override;
  JetFile(const JetFile&) = delete;
  JetFile& operator=(const JetFile&) = delete;

  const std::vector<JetTable>& tables() const override { return tables_; }
  // Throws JetReadError when fewer rows can be read than the table holds.
  bool readRows(const JetTable& table, const RowSink& sink) override;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::vector<JetTable> tables_;
};

}  // namespace mdb
