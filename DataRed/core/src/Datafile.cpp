/*
 * Reads files made of nested blocks into a tree of DataControlBlock objects and looks up their
 * contents. A block is a header of text lines followed by a payload; the header's type and count
 * decide whether that payload is child blocks, a binary array, numbers written as text, or lines
 * of text. DataFileStream supplies the bytes, ReadBlock builds the tree in file order, and arrays
 * end up as raw bytes in elements, which ConvertToLong and Longs turn into integers. A failed read
 * returns false and may leave a partly filled tree behind.
 */
#include "spectrelcore/Datafile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "spectrelcore/SpectrelError.h"
#include "fs/MachineRoot.h"
#include "trace/Trace.h"
#include "ui/DialogService.h"

namespace {

constexpr std::size_t kHeaderLineLimit = 161;
constexpr std::size_t kValueLineLimit = 1022;
constexpr int kDefaultMaxLineLength = 255;

std::string withoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::size_t elementSize(std::uint8_t type) {
  switch (type) {
    case BlockType::Char:
    case BlockType::UChar: return 1;
    case BlockType::Int:
    case BlockType::UInt: return 2;
    case BlockType::Long:
    case BlockType::Float:
    case BlockType::ULong: return 4;
    case BlockType::Double: return 8;
    default: return 0;
  }
}

// The count key the reader takes for a block of this type.
std::string_view countKey(std::uint8_t type) {
  if (type == BlockType::Node) return "head_count";
  if (type == BlockType::Text) return "line_count";
  return "array_size";
}

double leadingReal(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;
  text.remove_prefix(i);
  // from_chars accepts neither leading blanks nor a plus sign, and leaves value at 0 when it finds
  // no number.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::int32_t saturated(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

bool holdsLine(const std::vector<std::string>& header, std::string_view line) {
  return std::any_of(header.begin(), header.end(), [line](const std::string& entry) { return iequals(entry, line); });
}

template <class T>
void appendElement(std::vector<unsigned char>& bytes, T value) {
  const auto* raw = reinterpret_cast<const unsigned char*>(&value);
  bytes.insert(bytes.end(), raw, raw + sizeof value);
}

template <class T>
T elementAt(const std::vector<unsigned char>& bytes, std::size_t i) {
  T value;
  std::memcpy(&value, bytes.data() + i * sizeof(T), sizeof(T));
  return value;
}

// One element as a count; false when it does not fit 32 bits.
bool toCount(std::uint8_t type, const std::vector<unsigned char>& bytes, std::size_t i, std::int32_t& out) {
  constexpr double kMin = -2147483648.0;
  // The largest value that still fits after the 0.5 added for rounding: 2147483646.5 becomes
  // 2147483647.
  constexpr double kMax = 2147483646.5;
  double real = 0;
  switch (type) {
    case BlockType::Char: out = elementAt<std::int8_t>(bytes, i); return true;
    case BlockType::Int: out = elementAt<std::int16_t>(bytes, i); return true;
    case BlockType::UChar: out = elementAt<std::uint8_t>(bytes, i); return true;
    case BlockType::UInt: out = elementAt<std::uint16_t>(bytes, i); return true;
    case BlockType::ULong: {
      std::uint32_t value = elementAt<std::uint32_t>(bytes, i);
      out = static_cast<std::int32_t>(std::min<std::uint32_t>(value, std::numeric_limits<std::int32_t>::max()));
      return value <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    }
    case BlockType::Float: real = elementAt<float>(bytes, i); break;
    case BlockType::Double: real = elementAt<double>(bytes, i); break;
    default: return false;
  }
  // Written as a negation so that NaN, which fails the comparison, is refused here too.
  if (!(real >= kMin)) {
    out = std::numeric_limits<std::int32_t>::min();
    return false;
  }
  if (real > kMax) {
    out = std::numeric_limits<std::int32_t>::max();
    return false;
  }
  out = static_cast<std::int32_t>(real + 0.5);
  return true;
}

}  // namespace

// Reads an optional sign and the digits after it and ignores what follows: "12 abc" gives 12, and
// text without leading digits gives 0. The value stops growing at 2147483648, one above the 32-bit
// maximum, so a long run of digits cannot overflow, and saturated still sees that it is too large.
std::int64_t LeadingInteger(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::numeric_limits<std::int32_t>::max() + 1LL);
  }
  return negative ? -value : value;
}

std::filesystem::path DumpFilePath() { return fs::dataFolder() / "DcbRead.dmp"; }

DataFileStream::DataFileStream(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "rb")) {
  if (file_ && std::fseek(file_, 0, SEEK_END) == 0) {
    size_ = std::ftell(file_);
    std::rewind(file_);
  }
}

DataFileStream::~DataFileStream() {
  if (file_) std::fclose(file_);
}

// Returns the line with its line end, or the first maxChars bytes of a longer one, whose remainder
// comes with the next call. A returned line is never empty, so callers may look at front()
// unchecked; nothing comes back at the end of the file.
std::optional<std::string> DataFileStream::readLine(std::size_t maxChars) {
  std::string line;
  while (line.size() < maxChars) {
    int c = std::fgetc(file_);
    if (c == EOF) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  if (line.empty()) return std::nullopt;
  return line;
}

std::size_t DataFileStream::read(void* target, std::size_t count) {
  return count == 0 ? 0 : std::fread(target, 1, count, file_);
}

long DataFileStream::position() const { return std::ftell(file_); }

std::uint64_t DataFileStream::remaining() const {
  const long here = position();
  return here >= 0 && here < size_ ? static_cast<std::uint64_t>(size_ - here) : 0;
}

std::string DataFileStream::rest() {
  std::string bytes;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file_)) bytes.append(buffer, n);
  return bytes;
}

namespace {

// Puts the children of block in front of chain, so that block itself owns nothing more.
std::unique_ptr<DataControlBlock> childrenBefore(DataControlBlock& block, std::unique_ptr<DataControlBlock> chain) {
  if (!block.firstChild) return chain;
  DataControlBlock* last = block.firstChild.get();
  while (last->next) last = last->next.get();
  last->next = std::move(chain);
  // Moving firstChild out leaves the block without children, so its destructor has nothing to
  // recurse into.
  return std::move(block.firstChild);
}

}  // namespace

DataControlBlock::~DataControlBlock() {
  // Frees the blocks below and after this one as one flat chain: deep or long trees must not recurse.
  std::unique_ptr<DataControlBlock> chain = childrenBefore(*this, std::move(next));
  while (chain) {
    std::unique_ptr<DataControlBlock> block = std::move(chain);
    chain = childrenBefore(*block, std::move(block->next));
  }
}

DataControlBlock& DataControlBlock::AppendChild(std::unique_ptr<DataControlBlock> child) {
  child->parent = this;
  child->prev = lastChild;
  // Ownership runs from firstChild along next; parent, prev and lastChild are plain pointers. The
  // slot must be picked before lastChild changes, since lastChild decides where the new child
  // hangs.
  std::unique_ptr<DataControlBlock>& slot = lastChild ? lastChild->next : firstChild;
  slot = std::move(child);
  lastChild = slot.get();
  return *lastChild;
}

void DataControlBlock::Abort(DataFileStream& file, std::string_view failure, bool dump) {
  if (dump) {
    if (std::FILE* out = std::fopen(DumpFilePath().c_str(), "wb")) {
      // ReadFile names just the block it is called on, so a block further down finds the name
      // through its parents.
      const DataControlBlock* named = this;
      while (named && named->fileName.empty()) named = named->parent;
      if (named) std::fprintf(out, "Reading file %s, position is %ld\r\n", named->fileName.c_str(), file.position());
      std::fprintf(out, "Error: %.*s\r\n\r\n", static_cast<int>(failure.size()), failure.data());
      // Runs the stream to its end, so the position has to be printed before this.
      std::string rest = file.rest();
      std::fwrite(rest.data(), 1, rest.size(), out);
      std::fclose(out);
    }
  }
  ui::msgBox("DataControlBlock abort", ui::vbOKOnly, "DcbRead");
}

bool DataControlBlock::ReadHeader(DataFileStream& file) {
  std::vector<std::string> kept;
  for (;;) {
    std::optional<std::string> line = file.readLine(kHeaderLineLimit);
    if (!line) {
      Abort(file, "ReadHeader failed to read line", true);
      return false;
    }
    // Only this exact line ends a header, so the stream must deliver the CR unchanged, as binary
    // mode does.
    if (*line == "!\r\n") break;
    if (line->front() == '=') continue;
    std::string text = withoutLineEnd(*line);
    if (std::size_t eq = text.find('='); eq != std::string::npos) {
      std::string_view key(text.data(), eq);
      std::string_view value = std::string_view(text).substr(eq + 1);
      // The count key depends on the type known so far, so the type line belongs before the count
      // line.
      if (key == "type") {
        type = static_cast<std::uint8_t>(LeadingInteger(value) & 0xFF);
      } else if (key == countKey(type)) {
        count = saturated(LeadingInteger(value));
      }
    }
    kept.push_back(std::move(text));
  }
  header = std::move(kept);
  return true;
}

bool DataControlBlock::ReadBlock(DataFileStream& file) {
  // The nodes whose children are still to be read, innermost last, with how many are left.
  std::vector<std::pair<DataControlBlock*, std::int32_t>> open;
  // Follows the file's depth-first order without recursion. Take a root with two children, the
  // first of which, A, holds one child. After the root, open is (root, 2); after A it is (root,
  // 1), (A, 1). Reading A's child brings A to 0 and removes it, the root's second child does the
  // same for the root, and the loop ends.
  for (DataControlBlock* block = this;;) {
    if (!block->ReadHeader(file) || !block->ReadPayload(file)) return false;
    if (block->type == BlockType::Node && block->count > 0) open.emplace_back(block, block->count);
    while (!open.empty() && open.back().second == 0) open.pop_back();
    if (open.empty()) return true;
    --open.back().second;
    block = &open.back().first->AppendChild(std::make_unique<DataControlBlock>());
  }
}

bool DataControlBlock::ReadPayload(DataFileStream& file) {
  if (count < 0) return false;
  if (type == BlockType::Node) return true;
  if (type >= BlockType::Char && type <= BlockType::ULong) {
    // A count beyond the end of the file reads what is there and fails, without allocating for it.
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * elementSize(type);
    elements.assign(std::min(bytes, file.remaining()), 0);
    if (file.read(elements.data(), elements.size()) != bytes) {
      Abort(file, "Short binary array", false);
      return false;
    }
    return true;
  }
  if (type == BlockType::Text) return ReadTextLines(file);
  if (type >= 11 && type <= 18) return ReadTextArray(file, type);
  return false;
}

bool DataControlBlock::ReadTextArray(DataFileStream& file, std::uint8_t textType) {
  const bool real = textType == 14 || textType == 15;
  // From here on the block counts as a binary array, so later code need not know that its numbers
  // came as text. This must happen before the reserve below, which takes the element size from the
  // new type.
  type = real ? BlockType::Double : BlockType::Long;
  // Every value takes a line of at least one byte: the file bounds what is reserved.
  elements.clear();
  elements.reserve(std::min<std::uint64_t>(count, file.remaining()) * elementSize(type));
  for (std::int32_t i = 0; i < count; ++i) {
    std::optional<std::string> line = file.readLine(kValueLineLimit);
    if (!line) return false;
    if (real) {
      appendElement(elements, leadingReal(*line));
    } else {
      appendElement(elements, saturated(LeadingInteger(*line)));
    }
  }
  return true;
}

bool DataControlBlock::ReadTextLines(DataFileStream& file) {
  std::int64_t maxLineLength = LeadingInteger(HeaderValue("max_line_length"));
  if (maxLineLength <= 0) maxLineLength = kDefaultMaxLineLength;
  const std::int64_t lineCount = LeadingInteger(HeaderValue("line_count"));
  // A limit of 2 is the least that works: lines are read with maxLineLength - 1 characters, and a
  // request for 0 would return nothing and look like the end of the file.
  if (lineCount < 0 || maxLineLength < 2) return false;
  lines.clear();
  for (std::int64_t i = 0; i < lineCount; ++i) {
    // A longer line is split, and each piece counts as one of lineCount; the default of 255 reads
    // up to 254 characters at a time.
    std::optional<std::string> line = file.readLine(static_cast<std::size_t>(maxLineLength - 1));
    if (!line) {
      Abort(file, "Unable to read text line", true);
      return false;
    }
    std::size_t cr = line->rfind('\r');
    lines.push_back(cr == std::string::npos ? *line : line->substr(0, cr));
  }
  return true;
}

int DataControlBlock::ReadBlockFromFile(DataFileStream& file) {
  // A failed block does not return here: readStatus tells whether the block was complete, while
  // the return value tells whether another one follows.
  if (ReadBlock(file)) readStatus = kBlockReadComplete;
  for (;;) {
    std::optional<std::string> line = file.readLine(kValueLineLimit);
    if (!line) return kEndOfBlocks;
    if (line->size() > 1 && line->ends_with("\r\n")) line->resize(line->size() - 2);
    // Blank lines and lines starting with '!' are passed over until a form feed announces another
    // block, or a Ctrl-Z or the end of the file closes the series.
    if (line->empty() || line->front() == '!') continue;
    if (line->front() == '\x1A') return kEndOfBlocks;
    if (line->front() == '\x0C') return kAnotherBlockFollows;
    throw SpectrelError("ReadBlockFromFile: unexpected line encountered <" + *line + ">");
  }
}

bool DataControlBlock::ReadFile(const std::filesystem::path& path) {
  DataFileStream file(path);
  if (!file.isOpen()) return false;
  // Set before reading so that Abort can name the file.
  fileName = path;
  if (!ReadBlock(file)) return false;
  readStatus = kBlockReadComplete;
  return true;
}

bool DataControlBlock::ConvertToLong() {
  if (type == BlockType::Long) return true;
  if (type == BlockType::Node || type > BlockType::ULong) return false;
  const std::size_t n = elements.size() / elementSize(type);
  // The results go into a separate buffer, so a value that does not fit leaves elements and type
  // as they were. Three 16-bit values, 6 bytes, become 12 bytes.
  std::vector<unsigned char> converted(std::max<std::size_t>(1, n) * 4, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::int32_t value = 0;
    if (!toCount(type, elements, i, value)) return false;
    std::memcpy(converted.data() + i * 4, &value, 4);
  }
  converted.resize(n * 4);
  elements = std::move(converted);
  type = BlockType::Long;
  return true;
}

// Takes the bytes as 32-bit integers without checking the type, so ConvertToLong has to succeed
// first; bytes beyond a multiple of four are dropped.
std::vector<std::int32_t> DataControlBlock::Longs() const {
  std::vector<std::int32_t> values(elements.size() / 4);
  if (!values.empty()) std::memcpy(values.data(), elements.data(), values.size() * 4);
  return values;
}

DataControlBlock* DataControlBlock::FindBlock(std::string_view line) {
  // A chain of siblings is searched before their children, the children of its last block first.
  std::vector<DataControlBlock*> chains{this};
  while (!chains.empty()) {
    DataControlBlock* block = chains.back();
    chains.pop_back();
    for (; block; block = block->next.get()) {
      if (holdsLine(block->header, line)) return block;
      if (block->firstChild) chains.push_back(block->firstChild.get());
    }
  }
  return nullptr;
}

// The first line with the key wins. Keys match regardless of case, but blanks count, and the value
// is returned untrimmed; a missing key and an empty value look the same to the caller.
std::string HeaderValueOf(const std::vector<std::string>& lines, std::string_view key) {
  for (const std::string& line : lines) {
    std::size_t eq = line.find('=');
    if (eq != std::string::npos && iequals(std::string_view(line).substr(0, eq), key)) return line.substr(eq + 1);
  }
  return {};
}

std::string DataControlBlock::HeaderValue(std::string_view key) const { return HeaderValueOf(header, key); }

bool DataControlBlock::HeaderIs(std::string_view key, std::string_view expected) const {
  std::string value = HeaderValue(key);
  // A missing key gives false whatever is expected, and the value, unlike the key, must match in
  // case.
  return !value.empty() && value == expected;
}

// Stops at the end of the first header, so no payload is parsed. lines changes only on success: a
// file that ends before the terminator gives false and leaves it alone.
bool ReadFirstHeader(const std::filesystem::path& path, std::vector<std::string>& lines) {
  DataFileStream file(path);
  if (!file.isOpen()) return false;
  std::vector<std::string> kept;
  while (std::optional<std::string> line = file.readLine(kHeaderLineLimit)) {
    if (*line == "!\r\n") {
      lines = std::move(kept);
      return true;
    }
    if (line->front() != '=') kept.push_back(withoutLineEnd(*line));
  }
  return false;
}
