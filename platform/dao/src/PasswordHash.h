#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dao {

using Sha256Digest = std::array<unsigned char, 32>;

Sha256Digest sha256(std::string_view data);

// PBKDF2 with HMAC-SHA-256, one block of 32 bytes.
Sha256Digest passwordHash(std::string_view password, std::string_view salt, std::uint32_t iterations);

// Random bytes from the system's source.
std::string randomBytes(std::size_t count);

// Compares without stopping at the first difference.
bool sameBytes(std::string_view a, std::string_view b);

}  // namespace dao
