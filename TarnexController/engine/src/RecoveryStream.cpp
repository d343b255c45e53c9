/*
 * Writes and reads a stream of tagged values: one tag byte tells the kind and size, and the value
 * follows. ValueWriter appends to a byte string and picks the shortest form that fits; ValueReader
 * moves a position through a span and throws StreamReadError on an unexpected tag or a short
 * stream. Floating-point values travel in the 80-bit extended format, converted by EncodeExtended
 * and DecodeExtended. Raw blocks carry neither tag nor length, so the caller must know their size.
 */
#include "engine/RecoveryStream.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace controller {

namespace {

// The one-byte underlying type matters: put writes as many bytes as its argument has, so a tag
// takes exactly one.
enum Tag : std::uint8_t {
  TagInt8 = 0x02,
  TagInt16 = 0x03,
  TagInt32 = 0x04,
  TagExtended = 0x05,
  TagString = 0x06,
  TagFalse = 0x08,
  TagTrue = 0x09,
  TagLongString = 0x0C,
};

constexpr int ExtendedBias = 16383;
constexpr std::uint16_t ExtendedSpecial = 0x7FFF;
// Unlike a double, the extended format stores the leading 1 of the mantissa explicitly, in this
// top bit.
constexpr std::uint64_t IntegerBit = 0x8000000000000000ull;

const char* const InvalidValue = "Invalid property value";

}  // namespace

void EncodeExtended(double value, std::uint8_t (&bytes)[10]) {
  std::uint64_t mantissa = 0;
  std::uint16_t exponent = 0;
  if (std::isnan(value)) {
    exponent = ExtendedSpecial;
    mantissa = IntegerBit | (IntegerBit >> 1);
  } else if (std::isinf(value)) {
    exponent = ExtendedSpecial;
    mantissa = IntegerBit;
  } else if (value != 0) {
    int e = 0;
    const double fraction = std::frexp(std::fabs(value), &e);  // in [0.5, 1)
    // A fraction of at least 0.5 sets the top bit, and the 53 bits of a double fit without loss.
    // For 1.0 frexp gives 0.5 and e = 1, so the mantissa is IntegerBit and the exponent 16383.
    mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    exponent = static_cast<std::uint16_t>(e - 1 + ExtendedBias);
  }
  // Taken from the sign bit and not from a comparison, so that negative zero keeps its sign.
  if (std::signbit(value)) exponent |= 0x8000;
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  bytes[8] = static_cast<std::uint8_t>(exponent);
  bytes[9] = static_cast<std::uint8_t>(exponent >> 8);
}

double DecodeExtended(const std::uint8_t (&bytes)[10]) {
  std::uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  const std::uint16_t signAndExponent = static_cast<std::uint16_t>(bytes[8] | bytes[9] << 8);
  const int exponent = signAndExponent & ExtendedSpecial;
  double value;
  if (exponent == ExtendedSpecial)
    value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  else
    value = std::ldexp(static_cast<double>(mantissa), exponent - ExtendedBias - 63);
  return signAndExponent & 0x8000 ? -value : value;
}

template <class T>
void ValueWriter::put(T value) {
  char raw[sizeof value];
  std::memcpy(raw, &value, sizeof value);
  bytes_.append(raw, sizeof value);
}

void ValueWriter::WriteInteger(std::int32_t value) {
  // The length depends on the value: with its tag, 127 takes two bytes, 128 takes three and 40000
  // takes five.
  if (value >= -128 && value <= 127) {
    put(TagInt8);
    put(static_cast<std::int8_t>(value));
  } else if (value >= -32768 && value <= 32767) {
    put(TagInt16);
    put(static_cast<std::int16_t>(value));
  } else {
    put(TagInt32);
    put(value);
  }
}

void ValueWriter::WriteFloat(double value) {
  std::uint8_t extended[10];
  EncodeExtended(value, extended);
  put(TagExtended);
  WriteRaw(extended, sizeof extended);
}

void ValueWriter::WriteString(std::string_view text) {
  // Up to 255 characters the length fits in one byte; longer text gets another tag and a four-byte
  // length.
  if (text.size() <= 255) {
    put(TagString);
    put(static_cast<std::uint8_t>(text.size()));
  } else {
    put(TagLongString);
    put(static_cast<std::uint32_t>(text.size()));
  }
  bytes_.append(text);
}

void ValueWriter::WriteBoolean(bool value) { put(value ? TagTrue : TagFalse); }

void ValueWriter::WriteRaw(const void* data, std::size_t size) { bytes_.append(static_cast<const char*>(data), size); }

void ValueReader::ReadRaw(void* data, std::size_t size) {
  // Checked before anything is copied, so a failed read leaves the position unchanged and
  // position_ never passes the end.
  if (size > Remaining()) throw StreamReadError("Stream read error");
  if (size == 0) return;  // an empty vector's data may be null
  std::memcpy(data, bytes_.data() + position_, size);
  position_ += size;
}

template <class T>
T ValueReader::get() {
  T value;
  ReadRaw(&value, sizeof value);
  return value;
}

std::uint8_t ValueReader::tag() { return get<std::uint8_t>(); }

std::int32_t ValueReader::ReadInteger() {
  switch (tag()) {
    // The narrow signed types widen with their sign, so -5 stored in one byte comes back as -5.
    case TagInt8: return get<std::int8_t>();
    case TagInt16: return get<std::int16_t>();
    case TagInt32: return get<std::int32_t>();
    default: throw StreamReadError(InvalidValue);
  }
}

double ValueReader::ReadFloat() {
  switch (tag()) {
    // Integer tags are accepted too, so a number stored as an integer can be read as a float.
    case TagInt8: return get<std::int8_t>();
    case TagInt16: return get<std::int16_t>();
    case TagInt32: return get<std::int32_t>();
    case TagExtended: {
      std::uint8_t extended[10];
      ReadRaw(extended, sizeof extended);
      return DecodeExtended(extended);
    }
    default: throw StreamReadError(InvalidValue);
  }
}

std::string ValueReader::ReadString() {
  std::size_t length;
  switch (tag()) {
    case TagString: length = get<std::uint8_t>(); break;
    case TagLongString: length = get<std::uint32_t>(); break;
    default: throw StreamReadError(InvalidValue);
  }
  // Tested before the string is allocated, or a damaged length could ask for up to 4 GB.
  if (length > Remaining()) throw StreamReadError("Stream read error");
  std::string text(length, '\0');
  ReadRaw(text.data(), length);
  return text;
}

bool ValueReader::ReadBoolean() {
  // The tag itself is the value; no byte follows it.
  switch (tag()) {
    case TagFalse: return false;
    case TagTrue: return true;
    default: throw StreamReadError(InvalidValue);
  }
}

}  // namespace controller
