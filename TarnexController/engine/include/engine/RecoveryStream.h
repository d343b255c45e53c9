#pragma once
// The binary value encoding of the recovery file: tagged integers, 80-bit reals,
// strings and booleans, little-endian, with untagged raw blocks between them.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace controller {

// A stream that ends too early or holds a value of the wrong kind.
class StreamReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ValueWriter {
 public:
  // The smallest of the three integer forms that holds the value.
  void WriteInteger(std::int32_t value);
  // An 80-bit extended real.
  void WriteFloat(double value);
  void WriteString(std::string_view text);
  void WriteBoolean(bool value);
  void WriteRaw(const void* data, std::size_t size);

  const std::string& Bytes() const { return bytes_; }

 private:
  template <class T>
  void put(T value);

  std::string bytes_;
};

class ValueReader {
 public:
  explicit ValueReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Any of the integer forms.
  std::int32_t ReadInteger();
  // A real, or an integer form.
  double ReadFloat();
  std::string ReadString();
  bool ReadBoolean();
  void ReadRaw(void* data, std::size_t size);
  std::size_t Remaining() const { return bytes_.size() - position_; }

 private:
  std::uint8_t tag();
  template <class T>
  T get();

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// The 80-bit extended form of a double, and back (rounded to nearest).
void EncodeExtended(double value, std::uint8_t (&bytes)[10]);
double DecodeExtended(const std::uint8_t (&bytes)[10]);

}  // namespace controller
