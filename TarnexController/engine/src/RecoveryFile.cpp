/*
 * Turns a recovery image into a byte stream and back, and stores it in a file. The stream holds
 * the magic, the type name, the common fields, the cells, the spectrum, the hardware settings and
 * last a part that depends on the type. Values have tags but no names and vary in length, so
 * EncodeRecovery and DecodeRecovery must keep exactly the same order. The type name stands near
 * the front, which lets GetRecoveryFileType tell the kind of file without decoding the rest.
 */
#include "engine/RecoveryFile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "engine/RecoveryStream.h"
#include "trace/Trace.h"

namespace controller {

namespace {

// Record layout: weight in bytes 0 to 7, the whole flag in 8, channel in 12 to 15 and offset in 16
// to 19. The remaining bytes are zero when written and ignored when read.
constexpr std::size_t CellRecordSize = 24;

void writeCell(ValueWriter& writer, const Cell& cell) {
  // Zeroed so that the unused bytes have a fixed content and equal cells give equal records.
  std::uint8_t record[CellRecordSize] = {};
  std::memcpy(record, &cell.weight, 8);
  record[8] = cell.whole ? 1 : 0;
  std::memcpy(record + 12, &cell.channel, 4);
  std::memcpy(record + 16, &cell.offset, 4);
  writer.WriteRaw(record, sizeof record);
}

Cell readCell(ValueReader& reader) {
  std::uint8_t record[CellRecordSize];
  reader.ReadRaw(record, sizeof record);
  Cell cell;
  std::memcpy(&cell.weight, record, 8);
  // Any nonzero byte counts as true; copying it straight into a bool could give an invalid value.
  cell.whole = record[8] != 0;
  std::memcpy(&cell.channel, record + 12, 4);
  std::memcpy(&cell.offset, record + 16, 4);
  return cell;
}

// A count of records of `size` bytes that the rest of the stream can hold.
std::size_t readCount(ValueReader& reader, std::size_t size) {
  const std::int32_t count = reader.ReadInteger();
  // Dividing avoids the overflow that count * size could run into. With 100 bytes left and 24-byte
  // records at most 4 pass, so a damaged count is refused before a vector is resized to it.
  if (count < 0 || static_cast<std::size_t>(count) > reader.Remaining() / size)
    throw StreamReadError("Stream read error");
  return static_cast<std::size_t>(count);
}

// The overload is picked by std::visit from the alternative held in the image; the order of values
// must match the branch for this type in DecodeRecovery.
void writePart(ValueWriter& writer, const UnscannedRecovery& part) {
  writer.WriteInteger(static_cast<std::int32_t>(part.readTarget));
  writer.WriteFloat(part.firstCentre);
  writer.WriteInteger(part.pad);
}

void writePart(ValueWriter& writer, const ScannedRecovery& part) {
  writer.WriteInteger(static_cast<std::int32_t>(part.scansWanted));
  writer.WriteInteger(static_cast<std::int32_t>(part.scansDone));
  writer.WriteFloat(part.firstCentre);
  writer.WriteFloat(part.lastCentre);
  writer.WriteFloat(part.currentCentre);
}

// A first value that is no integer is not the magic either.
bool startsWithMagic(ValueReader& reader) {
  try {
    // An empty or short stream throws as well and so gives false.
    return reader.ReadInteger() == RecoveryMagic;
  } catch (const StreamReadError&) { return false; }
}

}  // namespace

const char* RecoveryImage::TypeName() const {
  // Has to name the alternative that is held, because DecodeRecovery chooses the branch for the
  // part by this name alone.
  return std::holds_alternative<ScannedRecovery>(part) ? ScannedTypeName : UnscannedTypeName;
}

std::string EncodeRecovery(const RecoveryImage& image) {
  ValueWriter writer;
  writer.WriteInteger(RecoveryMagic);
  writer.WriteString(image.TypeName());
  writer.WriteInteger(image.resolution);
  writer.WriteFloat(image.lowEnergy);
  writer.WriteFloat(image.stepsize);
  writer.WriteInteger(image.npts);
  writer.WriteInteger(image.reserved);
  writer.WriteBoolean(image.linearised);
  writer.WriteBoolean(image.signature);
  writer.WriteBoolean(image.gated);
  // Unsigned counters go through int32 and come back with the same bits: 3000000000 is stored as
  // -1294967296 and the cast on reading restores it.
  writer.WriteInteger(static_cast<std::int32_t>(image.reads));
  for (std::int32_t value : {image.firstStep, image.lastStep, image.lowestOffset, image.highestOffset,
                             image.lastMergedLow, image.lastMergedHigh, image.currentStep})
    writer.WriteInteger(value);
  writer.WriteInteger(static_cast<std::int32_t>(image.cells.size()));
  for (const Cell& cell : image.cells) writeCell(writer, cell);
  writer.WriteInteger(static_cast<std::int32_t>(image.spectrum.size()));
  // The spectrum goes out as plain doubles without tags; the count before it is what tells the
  // reader its length.
  writer.WriteRaw(image.spectrum.data(), image.spectrum.size() * sizeof(double));
  writer.WriteString(image.hardwareSettings);
  std::visit([&](const auto& part) { writePart(writer, part); }, image.part);
  return writer.Bytes();
}

RecoveryImage DecodeRecovery(std::span<const std::uint8_t> bytes) {
  ValueReader reader(bytes);
  // A wrong number ends here, while a first value that is no integer already throws
  // StreamReadError inside ReadInteger.
  if (reader.ReadInteger() != RecoveryMagic) throw std::runtime_error(InvalidInputFile);
  const std::string type = reader.ReadString();
  RecoveryImage image;
  image.resolution = reader.ReadInteger();
  image.lowEnergy = reader.ReadFloat();
  image.stepsize = reader.ReadFloat();
  image.npts = reader.ReadInteger();
  image.reserved = reader.ReadInteger();
  image.linearised = reader.ReadBoolean();
  image.signature = reader.ReadBoolean();
  image.gated = reader.ReadBoolean();
  image.reads = static_cast<std::uint32_t>(reader.ReadInteger());
  // The same seven fields in the same order as in EncodeRecovery; swapping two would go unnoticed,
  // as they share one type.
  for (std::int32_t* value : {&image.firstStep, &image.lastStep, &image.lowestOffset, &image.highestOffset,
                              &image.lastMergedLow, &image.lastMergedHigh, &image.currentStep})
    *value = reader.ReadInteger();
  image.cells.resize(readCount(reader, CellRecordSize));
  for (Cell& cell : image.cells) cell = readCell(reader);
  image.spectrum.resize(readCount(reader, sizeof(double)));
  reader.ReadRaw(image.spectrum.data(), image.spectrum.size() * sizeof(double));
  image.hardwareSettings = reader.ReadString();
  // The name was read early but is judged only here, so an unknown type is reported after the
  // common fields have been read without error.
  if (type == ScannedTypeName) {
    ScannedRecovery part;
    part.scansWanted = static_cast<std::uint32_t>(reader.ReadInteger());
    part.scansDone = static_cast<std::uint32_t>(reader.ReadInteger());
    part.firstCentre = reader.ReadFloat();
    part.lastCentre = reader.ReadFloat();
    part.currentCentre = reader.ReadFloat();
    image.part = part;
  } else if (type == UnscannedTypeName) {
    UnscannedRecovery part;
    part.readTarget = static_cast<std::uint32_t>(reader.ReadInteger());
    part.firstCentre = reader.ReadFloat();
    part.pad = reader.ReadInteger();
    image.part = part;
  } else {
    throw std::runtime_error("Unrecognized type in recovery file");
  }
  return image;
}

std::vector<std::uint8_t> ReadRecoveryFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file \"" + file.string() + "\"");
  // Stream buffer iterators take every byte, whereas formatted reading would skip those that look
  // like white space.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives an empty string for a file that cannot be opened or does not begin with the magic. Behind
// a valid magic, a damaged type string still throws, and the name returned is not compared with
// the known types.
std::string GetRecoveryFileType(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadRecoveryFile(file);
  } catch (const std::runtime_error& error) {
    trace::printf("XAccumulatorBase::GetRecoveryFileType(): Recovery file not found %s\n", error.what());
    return {};
  }
  ValueReader reader(bytes);
  if (!startsWithMagic(reader)) return {};
  return reader.ReadString();
}

void WriteRecoveryFile(const std::filesystem::path& file, const RecoveryImage& image) {
  // Encoded before the file is opened, so a failure here leaves an existing file as it was;
  // opening truncates it.
  const std::string bytes = EncodeRecovery(image);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot create file \"" + file.string() + "\"");
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check must follow it to catch a write that fails only then,
  // for example on a full disk.
  out.close();
  if (!out) throw std::runtime_error("Error writing file \"" + file.string() + "\"");
}

void RemoveRecoveryFile(const std::filesystem::path& file) {
  std::error_code ignored;
  // With an error code instead of an exception, a file that is missing or cannot be removed is
  // passed over silently.
  std::filesystem::remove(file, ignored);
}

}  // namespace controller
