/*
 * Builds a ZIP archive in memory, with its entries stored uncompressed. Each added entry puts its
 * header, name and data into the body and is remembered with its checksum and offset; finishing
 * repeats those facts in the central directory behind the body. Finishing changes nothing in the
 * writer. Numbers are written low byte first, as ZIP requires.
 */
#include "Zip.h"

#include <array>

namespace sheet {
namespace {

void put16(QByteArray& out, quint32 value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>((value >> 8) & 0xFF));
}

void put32(QByteArray& out, quint32 value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The year since 1980 starts at bit 9, the month at bit 5 and the day at bit 0, giving 33.
constexpr quint32 kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

// Version, flags, method (stored), time, date, CRC and both sizes: common to both headers.
void putEntryFields(QByteArray& out, quint32 crc, quint32 size, int nameLength) {
  put16(out, 20);
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  put16(out, kDosDate);
  put32(out, crc);
  put32(out, size);
  put32(out, size);
  put16(out, static_cast<quint32>(nameLength));
  put16(out, 0);
}

}  // namespace

quint32 crc32(const QByteArray& data) {
  static const std::array<quint32, 256> table = [] {
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
      quint32 c = i;
      // One step for each bit, low bit first, with the reflected CRC-32 polynomial; the table is
      // built once.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // The register starts inverted and is inverted again at the end; the text 123456789 gives
  // 0xCBF43926.
  quint32 crc = 0xFFFFFFFFu;
  for (char byte : data) crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void ZipWriter::add(const QString& name, const QByteArray& data) {
  // The offset must be read before the header is appended, as it points at the header's first
  // byte.
  Entry entry{name.toUtf8(), crc32(data), static_cast<quint32>(data.size()), static_cast<quint32>(body_.size())};
  put32(body_, 0x04034B50);
  putEntryFields(body_, entry.crc, entry.size, static_cast<int>(entry.name.size()));
  body_.append(entry.name);
  body_.append(data);
  entries_.push_back(std::move(entry));
}

QByteArray ZipWriter::finish() const {
  QByteArray out = body_;
  QByteArray directory;
  for (const Entry& e : entries_) {
    put32(directory, 0x02014B50);
    // The directory has one version field more than the local header, ahead of the shared ones.
    put16(directory, 20);
    putEntryFields(directory, e.crc, e.size, static_cast<int>(e.name.size()));
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, e.offset);
    directory.append(e.name);
  }
  // Taken before the end record goes into the same array, which would otherwise count towards the
  // size.
  auto directorySize = static_cast<quint32>(directory.size());
  put32(directory, 0x06054B50);
  put16(directory, 0);
  put16(directory, 0);
  put16(directory, static_cast<quint32>(entries_.size()));
  put16(directory, static_cast<quint32>(entries_.size()));
  put32(directory, directorySize);
  // out still holds only the body, so its size is where the directory starts.
  put32(directory, static_cast<quint32>(out.size()));
  put16(directory, 0);
  return out + directory;
}

}  // namespace sheet
