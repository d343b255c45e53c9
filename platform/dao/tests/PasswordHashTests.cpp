/*
 * Holds the hash, the salted password hash and their helpers against published answers and simple
 * rules. Digests are compared as lowercase hex, so a failure prints something that can be looked
 * up.
 */
#include <gtest/gtest.h>

#include "PasswordHash.h"

namespace dao {
namespace {

std::string hex(const Sha256Digest& d) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : d) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(PasswordHash, Sha256KnownAnswers) {
  EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // 1000 bytes are 15 full blocks of 64 and 40 bytes more, so the state has to carry over from
  // block to block.
  EXPECT_EQ(hex(sha256(std::string(1000, 'a'))), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST(PasswordHash, Pbkdf2KnownAnswers) {
  EXPECT_EQ(hex(passwordHash("password", "salt", 1)),
            "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
  // With two rounds the result combines both; keeping just the last round would pass the check
  // above and fail here.
  EXPECT_EQ(hex(passwordHash("password", "salt", 2)),
            "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
  EXPECT_EQ(hex(passwordHash("password", "salt", 4096)),
            "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
}

TEST(PasswordHash, SaltsDiffer) {
  EXPECT_EQ(randomBytes(16).size(), 16u);
  EXPECT_NE(randomBytes(16), randomBytes(16));
  EXPECT_TRUE(sameBytes("abc", "abc"));
  EXPECT_FALSE(sameBytes("abc", "abd"));
  EXPECT_FALSE(sameBytes("abc", "ab"));
}

}  // namespace
}  // namespace dao
