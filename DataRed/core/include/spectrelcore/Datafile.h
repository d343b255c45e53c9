#pragma once
// Reader of the old instrument data files: trees of data control blocks, each a run of
// "key=value" header lines ended by "!", followed by child blocks, a binary array, an
// array written as text or lines of text.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace BlockType {
constexpr std::uint8_t Node = 0;
constexpr std::uint8_t Char = 1;
constexpr std::uint8_t Int = 2;
constexpr std::uint8_t Long = 3;
constexpr std::uint8_t Float = 4;
constexpr std::uint8_t Double = 5;
constexpr std::uint8_t UChar = 6;
constexpr std::uint8_t UInt = 7;
constexpr std::uint8_t ULong = 8;
constexpr std::uint8_t Text = 9;
}  // namespace BlockType

// An open data file, read as bytes; closed when it ends.
class DataFileStream {
 public:
  explicit DataFileStream(const std::filesystem::path& path);
  ~DataFileStream();
  DataFileStream(const DataFileStream&) = delete;
  DataFileStream& operator=(const DataFileStream&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  // The next line with its line end, at most maxChars characters; none at end of file.
  std::optional<std::string> readLine(std::size_t maxChars);
  // Reads up to count bytes; returns how many arrived.
  std::size_t read(void* target, std::size_t count);
  long position() const;
  // How many bytes are left from the current position.
  std::uint64_t remaining() const;
  // The bytes from the current position to the end.
  std::string rest();

 private:
  std::FILE* file_ = nullptr;
  long size_ = 0;
};

// Codes of ReadBlockFromFile: another block follows, or the blocks end.
constexpr int kAnotherBlockFollows = 12;
constexpr int kEndOfBlocks = 26;
constexpr std::uint32_t kBlockReadComplete = 1024;

class DataControlBlock {
 public:
  DataControlBlock() = default;
  ~DataControlBlock();
  DataControlBlock(const DataControlBlock&) = delete;
  DataControlBlock& operator=(const DataControlBlock&) = delete;

  std::uint8_t type = 0;
  std::int32_t count = 0;
  DataControlBlock* prev = nullptr;
  std::unique_ptr<DataControlBlock> next;
  DataControlBlock* parent = nullptr;
  std::unique_ptr<DataControlBlock> firstChild;
  DataControlBlock* lastChild = nullptr;  // where AppendChild links the next child
  std::filesystem::path fileName;
  std::vector<std::string> header;
  std::vector<unsigned char> elements;  // types 1 to 8, little-endian
  std::vector<std::string> lines;       // type 9
  std::uint32_t readStatus = 0;

  bool ReadHeader(DataFileStream& file);
  // Reads the block with all blocks below it; trees of any depth are read without recursion.
  bool ReadBlock(DataFileStream& file);
  // Reads the block and the separator lines after it; returns kAnotherBlockFollows or kEndOfBlocks.
  int ReadBlockFromFile(DataFileStream& file);
  bool ReadFile(const std::filesystem::path& path);

  bool ConvertToLong();
  // The counts of a block of type Long.
  std::vector<std::int32_t> Longs() const;

  DataControlBlock* FindBlock(std::string_view line);
  std::string HeaderValue(std::string_view key) const;
  bool HeaderIs(std::string_view key, std::string_view expected) const;

  DataControlBlock& AppendChild(std::unique_ptr<DataControlBlock> child);

 private:
  // The payload of a block whose header was read; a node's children are left to ReadBlock.
  bool ReadPayload(DataFileStream& file);
  bool ReadTextLines(DataFileStream& file);
  bool ReadTextArray(DataFileStream& file, std::uint8_t textType);
  void Abort(DataFileStream& file, std::string_view failure, bool dump);
};

// The first header of a file, without its "=" lines; false when the file cannot be
// opened or has no "!" line.
bool ReadFirstHeader(const std::filesystem::path& path, std::vector<std::string>& lines);

// The value of the first "key=value" line of lines whose key equals key ignoring case.
std::string HeaderValueOf(const std::vector<std::string>& lines, std::string_view key);

// A decimal integer as the old files write it: leading blanks, a sign, digits; the first
// other character ends it; no digits give 0.
std::int64_t LeadingInteger(std::string_view text);

// Where the reader leaves "DcbRead.dmp" after a failed read.
std::filesystem::path DumpFilePath();
