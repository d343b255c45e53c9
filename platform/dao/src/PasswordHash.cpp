/*
 * Computes SHA-256 digests and derives a 32-byte password hash from them without a crypto library.
 * Each digest goes through compress, which folds one 64-byte block into eight 32-bit state words:
 * sha256 pads its input and feeds it block by block, and hmac nests two sha256 calls. passwordHash
 * takes its first round from hmac, then calls compress directly for the later ones. The random
 * bytes and the byte comparison at the end share no state with the hashing.
 */
#include "PasswordHash.h"

#include <sys/random.h>

#include <cstring>

#include "dao/JetError.h"

namespace dao {
namespace {

constexpr std::uint32_t k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Updates h in place, so the caller sets the starting words and passes the blocks in order.
// Exactly 64 bytes are read from block, as big-endian words. The sums rely on uint32_t wrapping at
// 2^32.
void compress(std::uint32_t h[8], const unsigned char* block) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = (std::uint32_t(block[4 * i]) << 24) | (std::uint32_t(block[4 * i + 1]) << 16) |
           (std::uint32_t(block[4 * i + 2]) << 8) | std::uint32_t(block[4 * i + 3]);
  for (int i = 16; i < 64; ++i) {
    std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
    std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    hh = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The state from before the rounds is added back in, which chains each block to those before it.
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
}

Sha256Digest hmac(std::string_view key, std::string_view message) {
  // HMAC wants a key of exactly one block: a key over 64 bytes is replaced by its 32-byte digest,
  // and the zero fill below brings a shorter one to 64.
  std::string k0 =
      key.size() > 64 ? std::string(reinterpret_cast<const char*>(sha256(key).data()), 32) : std::string(key);
  k0.resize(64, '\0');
  std::string inner(64, '\0'), outer(64, '\0');
  for (int i = 0; i < 64; ++i) {
    inner[i] = static_cast<char>(k0[i] ^ 0x36);
    outer[i] = static_cast<char>(k0[i] ^ 0x5c);
  }
  Sha256Digest in = sha256(inner + std::string(message));
  return sha256(outer + std::string(reinterpret_cast<const char*>(in.data()), in.size()));
}

}  // namespace

Sha256Digest sha256(std::string_view data) {
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string padded(data);
  std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
  // The padding leaves 8 bytes of the last block for the bit length. A 3-byte message gets 0x80,
  // 52 zeros and the length, 64 bytes in all; a 56-byte message no longer fits and grows to 128
  // bytes, two blocks.
  padded += static_cast<char>(0x80);
  while (padded.size() % 64 != 56) padded += '\0';
  for (int i = 7; i >= 0; --i) padded += static_cast<char>((bits >> (8 * i)) & 0xFF);
  for (std::size_t off = 0; off < padded.size(); off += 64)
    compress(h, reinterpret_cast<const unsigned char*>(padded.data() + off));
  Sha256Digest out;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<unsigned char>(h[i] >> (24 - 8 * j));
  return out;
}

Sha256Digest passwordHash(std::string_view password, std::string_view salt, std::uint32_t iterations) {
  // HMAC with the key's two padded blocks compressed once; every further block is one
  // 32-byte message with its padding.
  std::string key = password.size() > 64 ? std::string(reinterpret_cast<const char*>(sha256(password).data()), 32)
                                         : std::string(password);
  key.resize(64, '\0');
  unsigned char pad[64];
  std::uint32_t inner[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::uint32_t outer[8];
  // The copy must come before inner is compressed, as both states start from the same initial
  // words.
  std::memcpy(outer, inner, sizeof outer);
  for (int i = 0; i < 64; ++i) pad[i] = static_cast<unsigned char>(key[i] ^ 0x36);
  compress(inner, pad);
  for (int i = 0; i < 64; ++i) pad[i] = static_cast<unsigned char>(key[i] ^ 0x5c);
  compress(outer, pad);

  // Completes a digest whose first 64 bytes, the padded key, are already in start. The 32-byte
  // digest, the 0x80 mark and the length fit one block, and start is copied so that each round can
  // reuse it.
  auto finish = [](const std::uint32_t start[8], const unsigned char digest[32], unsigned char out[32]) {
    std::uint32_t h[8];
    std::memcpy(h, start, sizeof h);
    unsigned char block[64] = {};
    std::memcpy(block, digest, 32);
    block[32] = 0x80;
    block[62] = 0x03;  // 96 bytes = 768 bits
    compress(h, block);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<unsigned char>(h[i] >> (24 - 8 * j));
  };

  std::string first(salt);
  // The block number 1 as four big-endian bytes. The explicit length 4 is needed because the
  // literal begins with a zero byte and would otherwise read as empty.
  first += std::string("\0\0\0\1", 4);
  Sha256Digest u = hmac(password, first);
  Sha256Digest result = u;
  unsigned char mid[32];
  // The first round is done above, so iterations = 3 runs this loop twice, and 0 gives the same
  // result as 1.
  for (std::uint32_t i = 1; i < iterations; ++i) {
    finish(inner, u.data(), mid);
    finish(outer, mid, u.data());
    for (std::size_t j = 0; j < result.size(); ++j) result[j] ^= u[j];
  }
  return result;
}

std::string randomBytes(std::size_t count) {
  std::string out(count, '\0');
  std::size_t done = 0;
  // getrandom may deliver fewer bytes than asked, so the loop goes on from done until the string
  // is full.
  while (done < count) {
    ssize_t n = getrandom(out.data() + done, count - done, 0);
    if (n <= 0) throwJetError(jetReservedError, {"no random source"});
    done += static_cast<std::size_t>(n);
  }
  return out;
}

bool sameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Differences are gathered with OR, so the number of steps depends on the length and not on
  // where the bytes differ.
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace dao
