/*
 * Opens a Jet or ACE database with libmdb, lists its user tables and hands out their rows as
 * com::Variant values. The constructor checks signature and size, reads the catalog and then each
 * table's definition, filling handle_->entries and tables_ side by side, so an index into one
 * serves for the other. readRows reads the definition again, binds its columns and passes the rows
 * to a sink one at a time. Counts, names, value positions and chain links taken from the file are
 * checked on the way, and a failed check ends in a JetReadError.
 */
#include "mdb/JetFile.h"

// clang-format off
#include <glib.h>
#include <mdbtools.h>
// clang-format on

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <system_error>

namespace mdb {
namespace {

constexpr std::size_t signatureOffset = 4;
constexpr std::string_view jetSignature = "Standard Jet DB";
constexpr std::string_view aceSignature = "Standard ACE DB";
constexpr std::size_t versionOffset = 0x14;
// A memo or long binary value begins with these 12 bytes: the first four hold its length and
// flags, the next four the link to the first row of a chain.
constexpr std::size_t memoHeader = 12;
// The flags of a long value's header, and the link to the next row of a chain of its pages.
constexpr std::uint32_t inlineValue = 0x80000000;
constexpr std::uint32_t singlePageValue = 0x40000000;
constexpr std::size_t chainLink = 4;

struct FileStart {
  std::string bytes;
  bool signed_ = false;
  bool jet3 = false;
};

FileStart readStart(const std::filesystem::path& file) {
  FileStart start;
  std::ifstream in(file, std::ios::binary);
  start.bytes.resize(versionOffset + 1);
  in.read(start.bytes.data(), static_cast<std::streamsize>(start.bytes.size()));
  // Cut to what was really read, or the zeros put there by resize would pass for the file's bytes.
  // A file that cannot be opened yields no bytes and so an unsigned start.
  start.bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (start.bytes.size() < versionOffset + 1) return start;
  std::string_view name(start.bytes.data() + signatureOffset, jetSignature.size());
  start.signed_ = name == jetSignature || name == aceSignature;
  start.jet3 = start.bytes[versionOffset] == 0;
  return start;
}

std::string text(const gchar* value) { return value ? std::string(value) : std::string(); }

// A name as it may be shown: quoted, made printable.
std::string quoted(const std::string& name) { return "\"" + printableName(name) + "\""; }
std::string quotedName(const gchar* value) { return quoted(text(value)); }

// Jet allows no control characters in names, nor the brackets that quote them in statements.
bool soundName(std::string_view name) {
  // As unsigned char, the bytes of UTF-8 letters count as 0x80 and above; as plain char they could
  // be negative and pass for control characters.
  return !name.empty() && std::ranges::none_of(name, [](unsigned char c) { return c < 0x20 || c == '[' || c == ']'; });
}

// Jet's limits: a table has at most 255 columns, a data page at most 256 rows.
constexpr unsigned maxColumns = 255;
constexpr std::uintmax_t maxRowsPerPage = 256;
// A usage map starts with its kind and a page number.
constexpr std::size_t usageMapHeader = 5;

// Takes the types that fieldType and RowValues::value can handle. A type added here needs its case
// in both, since their defaults treat what is left as text.
bool knownType(int columnType) {
  switch (columnType) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_BINARY:
    case MDB_TEXT:
    case MDB_OLE:
    case MDB_MEMO:
    case MDB_REPID:
    case MDB_NUMERIC:
    case MDB_COMPLEX: return true;
    default: return false;
  }
}

// Must agree with what RowValues::value makes of each type: MDB_NUMERIC comes out as a double,
// MDB_COMPLEX as a four-byte integer. Once checkDefinition has passed, MDB_TEXT alone reaches the
// default.
dao::DataTypeEnum fieldType(int columnType) {
  switch (columnType) {
    case MDB_BOOL: return dao::dbBoolean;
    case MDB_BYTE: return dao::dbByte;
    case MDB_INT: return dao::dbInteger;
    case MDB_LONGINT:
    case MDB_COMPLEX: return dao::dbLong;
    case MDB_MONEY: return dao::dbCurrency;
    case MDB_FLOAT: return dao::dbSingle;
    case MDB_DOUBLE:
    case MDB_NUMERIC: return dao::dbDouble;
    case MDB_DATETIME: return dao::dbDate;
    case MDB_BINARY: return dao::dbBinary;
    case MDB_OLE: return dao::dbLongBinary;
    case MDB_MEMO: return dao::dbMemo;
    case MDB_REPID: return dao::dbGUID;
    default: return dao::dbText;
  }
}

MdbColumn* columnAt(MdbTableDef* table, unsigned index) {
  return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, index));
}

// A table definition of libmdb, freed with it.
struct TableDefs {
  MdbTableDef* def = nullptr;
  // libmdb keeps a usage map it cannot find as none, and fetching rows would then read through it.
  explicit TableDefs(MdbCatalogEntry* entry) : def(mdb_read_table(entry)) {
    // The definition is freed here because the destructor does not run for an object whose
    // constructor throws.
    if (def && (!def->usage_map || def->map_sz < usageMapHeader)) {
      mdb_free_tabledef(def);
      throw JetReadError("Table " + quotedName(entry->object_name) + ": the map of its pages is damaged.");
    }
  }
  ~TableDefs() {
    if (def) mdb_free_tabledef(def);
  }
  TableDefs(const TableDefs&) = delete;
  TableDefs& operator=(const TableDefs&) = delete;
};

// A definition within Jet's limits, of columns libmdb can read: libmdb itself trusts the counts it
// finds, so a damaged one would have it fetch rows without end.
void checkDefinition(MdbTableDef* def, std::uintmax_t pages) {
  const std::string name = quotedName(def->name);
  if (def->num_cols > maxColumns || def->num_rows > pages * maxRowsPerPage)
    throw JetReadError("The definition of table " + name + " is damaged.");
  if (!soundName(text(def->name))) throw JetReadError("Table " + name + ": its name is damaged.");
  for (unsigned c = 0; c < def->num_cols; ++c) {
    MdbColumn* column = columnAt(def, c);
    if (!soundName(text(column->name)))
      throw JetReadError("Table " + name + ": the name of column " + quotedName(column->name) + " is damaged.");
    if (!knownType(column->col_type))
      throw JetReadError("Table " + name + ": column " + quotedName(column->name) + " is of no known type.");
  }
}

// The catalog table's entries of user tables. libmdb's own catalog reader fetches rows for as long
// as the pages lead on, which a damaged file makes endless; this one reads the rows the catalog
// holds and no more.
std::vector<std::unique_ptr<MdbCatalogEntry>> userTables(MdbHandle* mdb, std::uintmax_t pages) {
  // The catalog cannot be looked up in itself, so its entry is made by hand: Jet keeps the
  // definition of MSysObjects on page 2.
  MdbCatalogEntry catalog{};
  catalog.mdb = mdb;
  std::strncpy(catalog.object_name, "MSysObjects", MDB_MAX_OBJ_NAME);
  catalog.object_type = MDB_TABLE;
  catalog.table_pg = 2;
  TableDefs defs(&catalog);
  if (!defs.def || !mdb_read_columns(defs.def)) throw JetReadError("The catalog of its tables cannot be read.");
  checkDefinition(defs.def, pages);
  // libmdb keeps pointers to these buffers, and each fetched row overwrites them with the text of
  // its values, so they must stay in place until the loop ends.
  std::vector<char> id(mdb->bind_size + 1), name(mdb->bind_size + 1), type(mdb->bind_size + 1),
      flags(mdb->bind_size + 1);
  std::vector<char>* bound[] = {&id, &name, &type, &flags};
  const char* columns[] = {"Id", "Name", "Type", "Flags"};
  for (int c = 0; c < 4; ++c)
    if (mdb_bind_column_by_name(defs.def, const_cast<gchar*>(columns[c]), bound[c]->data(), nullptr) == -1)
      throw JetReadError("The catalog of its tables cannot be read.");
  mdb_rewind_table(defs.def);
  std::vector<std::unique_ptr<MdbCatalogEntry>> entries;
  for (unsigned row = 0; row < defs.def->num_rows && mdb_fetch_row(defs.def); ++row) {
    auto entry = std::make_unique<MdbCatalogEntry>();
    entry->mdb = mdb;
    std::strncpy(entry->object_name, name.data(), MDB_MAX_OBJ_NAME);
    entry->object_type = std::atoi(type.data()) & 0x7f;
    // The low 24 bits of the Id are the page of the table's definition; the bits above are
    // dropped. An Id read as -2147483645 is 0x80000003 in 32 bits and gives page 3.
    entry->table_pg = static_cast<unsigned long>(std::atol(id.data())) & 0x00ffffff;
    entry->flags = static_cast<int>(std::atol(flags.data()));
    if (mdb_is_user_table(entry.get())) entries.push_back(std::move(entry));
  }
  return entries;
}

// Uses memcpy because a value may start at any offset in its page, where a cast pointer could be
// misaligned. The caller makes sure that sizeof(T) bytes are there.
template <class T>
T fixed(const unsigned char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

bool hasJetSignature(const std::filesystem::path& file) { return readStart(file).signed_; }

// Walks the name as UTF-8 and keeps whole characters; a control character or a byte that fits no
// character becomes a question mark. After such a byte the walk moves on by one, so the next
// character is not swallowed: 'A', 0xC3, 'B' gives A?B.
std::string printableName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xc2 && lead < 0xe0 ? 2
                               : lead >= 0xe0 && lead < 0xf0 ? 3
                               : lead >= 0xf0 && lead < 0xf5 ? 4
                                                             : 0;
    bool whole = length > 0 && i + length <= name.size();
    for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(name[i + k]) & 0xc0) == 0x80;
    if (!whole || lead < 0x20 || lead == 0x7f) {
      out += '?';
      ++i;
    } else {
      out.append(name.substr(i, length));
      i += length;
    }
  }
  return out;
}

struct JetFile::Handle {
  MdbHandle* mdb = nullptr;
  std::vector<std::unique_ptr<MdbCatalogEntry>> entries;
  ~Handle() {
    if (mdb) mdb_close(mdb);
  }
};

// handle_ is set before the first check, so a throw at any point after mdb_open still closes the
// file through ~Handle.
JetFile::JetFile(const std::filesystem::path& file) : handle_(std::make_unique<Handle>()) {
  const FileStart start = readStart(file);
  if (!start.signed_) throw JetReadError("The file is not a Jet or ACE database.");
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  const std::uintmax_t page = start.jet3 ? 2048 : 4096;
  // A Jet 4 file of 10000 bytes leaves 1808 after two pages of 4096 and is refused. If file_size
  // fails, its result means nothing, so the message reports 0.
  if (error || size < 2 * page || size % page != 0)
    throw JetReadError("The file is cut short: " + std::to_string(error ? 0 : size) + " bytes are not whole pages of " +
                       std::to_string(page) + ".");
  handle_->mdb = mdb_open(file.c_str(), MDB_NOFLAGS);
  if (!handle_->mdb) throw JetReadError("Its first page cannot be read.");
  MdbHandle* mdb = handle_->mdb;
  // Makes libmdb write booleans as 1 and 0; RowValues::value looks for the '1'.
  mdb_set_boolean_fmt_numbers(mdb);
  handle_->entries = userTables(mdb, size / page);
  for (const auto& entry : handle_->entries) {
    TableDefs defs(entry.get());
    if (!defs.def || !mdb_read_columns(defs.def))
      throw JetReadError("The definition of table " + quotedName(entry->object_name) + " cannot be read.");
    checkDefinition(defs.def, size / page);
    JetTable table{text(entry->object_name), {}, static_cast<long>(defs.def->num_rows)};
    for (unsigned c = 0; c < defs.def->num_cols; ++c) {
      MdbColumn* col = columnAt(defs.def, c);
      JetColumn column{text(col->name), fieldType(col->col_type), 0};
      // Jet 3 gives a text column's size in one-byte characters, later formats in bytes at two to
      // a character: 510 bytes give 255. Other types keep 0.
      if (column.type == dao::dbText) column.size = start.jet3 ? col->col_size : col->col_size / 2;
      table.columns.push_back(std::move(column));
    }
    // Skipping an entry here would shift the indexes by which readRows finds a table's entry.
    tables_.push_back(std::move(table));
  }
  if (tables_.empty()) throw JetReadError("The file holds no tables.");
}

JetFile::~JetFile() = default;

namespace {

// The value of a column of the row libmdb has just fetched.
class RowValues {
 public:
  RowValues(MdbHandle* mdb, MdbTableDef* table) : mdb_(mdb), table_(table) {
    // Both vectors get their full size before an address is handed to libmdb; growing them later
    // would move the buffers and leave it writing to freed memory.
    bound_.assign(table->num_cols, std::vector<char>(mdb->bind_size + 1));
    lengths_.assign(table->num_cols, 0);
    for (unsigned c = 0; c < table->num_cols; ++c)
      mdb_bind_column(table, static_cast<int>(c + 1), bound_[c].data(), &lengths_[c]);
  }

  // Booleans and GUIDs come from the text libmdb wrote into bound_; other types start from the
  // row's bytes in the page buffer. Call it after a fetch and before the next one, which replaces
  // both.
  com::Variant value(unsigned c, const std::string& tableName) const {
    MdbColumn* col = columnAt(table_, c);
    // A Jet boolean lives in the row's null mask, not among its bytes, so it is settled before the
    // tests of length and position.
    if (col->col_type == MDB_BOOL) return com::Variant(bound_[c][0] == '1');
    if (lengths_[c] == 0) return com::Variant::null();
    const auto start = static_cast<std::size_t>(col->cur_value_start);
    const auto length = static_cast<std::size_t>(col->cur_value_len);
    // On a page of 4096 bytes, a value of 8 bytes at 4090 would end at 4098 and is refused.
    if (start + length > static_cast<std::size_t>(mdb_->fmt->pg_size) || start + length > sizeof mdb_->pg_buf)
      throw JetReadError("Table " + quoted(tableName) + ": a value lies outside its page.");
    const unsigned char* bytes = mdb_->pg_buf + start;
    const auto need = [&](std::size_t size) {
      if (length < size)
        throw JetReadError("Table " + quoted(tableName) + ": a value of column " + quotedName(col->name) +
                           " is short.");
    };
    switch (col->col_type) {
      case MDB_BYTE: need(1); return com::Variant(static_cast<BYTE>(bytes[0]));
      case MDB_INT: need(2); return com::Variant(fixed<std::int16_t>(bytes));
      case MDB_LONGINT:
      case MDB_COMPLEX: need(4); return com::Variant(static_cast<long>(fixed<std::int32_t>(bytes)));
      case MDB_MONEY: need(8); return com::Variant(CY{fixed<std::int64_t>(bytes)});
      case MDB_FLOAT: need(4); return com::Variant(fixed<float>(bytes));
      case MDB_DOUBLE: need(8); return com::Variant(fixed<double>(bytes));
      case MDB_DATETIME: need(8); return com::Variant::fromDate(fixed<double>(bytes));
      case MDB_BINARY: return com::Variant(com::Bstr::fromBytes({reinterpret_cast<const char*>(bytes), length}));
      case MDB_OLE:
        need(memoHeader);
        checkChain(bytes, col, tableName);
        return longBinary(col, tableName, storedLength(bytes));
      case MDB_NUMERIC: return numeric(col, static_cast<int>(start));
      case MDB_REPID: return com::Variant(std::string(bound_[c].data(), static_cast<std::size_t>(lengths_[c])));
      case MDB_MEMO:
        need(memoHeader);
        checkChain(bytes, col, tableName);
        return memo(col, tableName, static_cast<int>(start), storedLength(bytes));
      default: return textOf(col, static_cast<int>(start), static_cast<int>(length));
    }
  }

 private:
  // The length a memo or long binary value's header gives.
  static std::size_t storedLength(const unsigned char* bytes) { return fixed<std::uint32_t>(bytes) & 0x3fffffff; }

  static JetReadError lost(MdbColumn* col, const std::string& tableName) {
    return JetReadError("Table " + quoted(tableName) + ": a value of column " + quotedName(col->name) +
                        " cannot be read whole.");
  }

  // A long value kept on pages of its own is a chain of rows, each naming the next; libmdb follows
  // it for as long as it leads on, so a chain that comes back on itself or runs past the value's
  // length is refused here.
  void checkChain(const unsigned char* header, MdbColumn* col, const std::string& tableName) const {
    const std::uint32_t word = fixed<std::uint32_t>(header);
    if (word & (inlineValue | singlePageValue)) return;
    const std::size_t stored = word & 0x3fffffff;
    // Rows that hold a link and no data add nothing to length, so a circle of them would pass the
    // length test; remembering the links catches it.
    std::set<std::uint32_t> seen;
    std::size_t length = 0;
    // Each link names a page in its upper 24 bits and a row in its low 8; 0 ends the chain.
    for (std::uint32_t pgRow = fixed<std::uint32_t>(header + 4); pgRow != 0;) {
      void* page = nullptr;
      int offset = 0;
      std::size_t size = 0;
      if (!seen.insert(pgRow).second || mdb_find_pg_row(mdb_, static_cast<int>(pgRow), &page, &offset, &size) != 0 ||
          size < chainLink || offset < 0 ||
          static_cast<std::size_t>(offset) + size > static_cast<std::size_t>(mdb_->fmt->pg_size))
        throw lost(col, tableName);
      // Counts the data after the link. For a stored length of 5000, rows of 3004 and 2004 bytes
      // give 3000 and 2000 and pass; one more byte is refused. A long binary whose chain ends too
      // early is caught by the comparison in longBinary.
      length += size - chainLink;
      if (length > stored) throw lost(col, tableName);
      pgRow = fixed<std::uint32_t>(static_cast<const unsigned char*>(page) + offset);
    }
  }

  com::Variant longBinary(MdbColumn* col, const std::string& tableName, std::size_t stored) const {
    std::size_t size = 0;
    void* data = mdb_ole_read_full(mdb_, col, &size);
    // A failed read counts as no bytes: an error for a value that should have some, an empty value
    // when the stored length is 0.
    if (!data) size = 0;
    com::Variant value(com::Bstr::fromBytes({static_cast<const char*>(data), size}));
    free(data);
    if (size != stored) throw lost(col, tableName);
    return value;
  }

  // Memo text is stored compressed or in another code page, so only a lost value shows.
  com::Variant memo(MdbColumn* col, const std::string& tableName, int start, std::size_t stored) const {
    com::Variant value = textOf(col, start, col->cur_value_len);
    if (stored > 0 && com::view(value.bstrVal).empty()) throw lost(col, tableName);
    return value;
  }

  com::Variant numeric(MdbColumn* col, int start) const {
    char* digits = mdb_numeric_to_string(mdb_, start, col->col_scale, col->col_prec);
    std::string_view view(digits ? digits : "");
    double number = 0;
    // Expects a decimal point whatever the locale. Without digits, number stays 0.
    std::from_chars(view.data(), view.data() + view.size(), number);
    g_free(digits);
    return com::Variant(number);
  }

  com::Variant textOf(MdbColumn* col, int start, int length) const {
    char* value = mdb_col_to_string(mdb_, mdb_->pg_buf, start, col->col_type, length);
    com::Variant out(std::string(value ? value : ""));
    g_free(value);
    return out;
  }

  MdbHandle* mdb_;
  MdbTableDef* table_;
  std::vector<std::vector<char>> bound_;
  std::vector<int> lengths_;
};

}  // namespace

// Returns false when the sink stops the reading and true when it has had every row. The table is
// matched by address, so it must be an element of this object's own list; an equal copy is
// refused.
bool JetFile::readRows(const JetTable& table, const RowSink& sink) {
  std::size_t index = 0;
  while (index < tables_.size() && &tables_[index] != &table) ++index;
  if (index == tables_.size()) throw JetReadError("The table " + quoted(table.name) + " is not of this file.");
  TableDefs defs(handle_->entries[index].get());
  if (!defs.def || !mdb_read_columns(defs.def) || defs.def->num_cols != table.columns.size())
    throw JetReadError("The definition of table " + quoted(table.name) + " cannot be read.");
  mdb_rewind_table(defs.def);
  RowValues values(handle_->mdb, defs.def);
  long rows = 0;
  // One row is filled anew for each call, so a sink that keeps values must copy them.
  JetRow row(table.columns.size());
  while (rows < table.rowCount && mdb_fetch_row(defs.def)) {
    ++rows;
    for (unsigned c = 0; c < table.columns.size(); ++c) row[c] = values.value(c, table.name);
    if (!sink(row)) return false;
  }
  // Found after the sink has had the rows that could be read: with 60 of 77 fetched, it has seen
  // 60 before the throw.
  if (rows != table.rowCount)
    throw JetReadError("Table " + quoted(table.name) + ": " + std::to_string(rows) + " of its " +
                       std::to_string(table.rowCount) + " rows can be read.");
  return true;
}

}  // namespace mdb
