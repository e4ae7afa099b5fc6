#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace plimsy::platform {
namespace {

using namespace std::string_literals;

// FIPS-197 appendix C.1 (one block, so ECB is plain AES there); the PKCS#7 block of 16 bytes of
// 0x10 follows it when a whole block is encrypted.
TEST(Crypto, AesMatchesTheStandardsVectorAndPadsAWholeBlockWithOneMore) {
  std::string key = "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"s;
  std::string plain = "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff"s;
  std::optional<std::string> cipher = Aes128EcbEncrypt(plain, key);
  ASSERT_TRUE(cipher);
  ASSERT_EQ(cipher->size(), 32u);
  EXPECT_EQ(cipher->substr(0, 16),
            "\x69\xc4\xe0\xd8\x6a\x7b\x04\x30\xd8\xcd\xb7\x80\x70\xb4\xc5\x5a"s);
  EXPECT_EQ(Aes128EcbDecrypt(*cipher, key), plain);
}

TEST(Crypto, AesRoundTripsEveryLengthAndRefusesWrongKeysAndDamage) {
  std::string key = "0123456789abcdef";
  for (size_t n : {0u, 1u, 15u, 16u, 17u, 100u}) {
    std::string plain(n, 'p');
    std::optional<std::string> cipher = Aes128EcbEncrypt(plain, key);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(cipher->size(), (n / 16 + 1) * 16) << "PKCS#7 always adds 1 to 16 bytes";
    EXPECT_EQ(Aes128EcbDecrypt(*cipher, key), plain);
  }
  for (const std::string& bad : {""s, "short"s, "0123456789abcdef0"s, std::string(32, 'k')}) {
    EXPECT_FALSE(Aes128EcbEncrypt("text", bad)) << bad.size();
    EXPECT_FALSE(Aes128EcbDecrypt(std::string(16, 'c'), bad)) << bad.size();
  }
  std::string cipher = *Aes128EcbEncrypt("some text", key);
  EXPECT_FALSE(Aes128EcbDecrypt(cipher.substr(1), key)) << "not whole blocks";
  EXPECT_FALSE(Aes128EcbDecrypt(cipher, "fedcba9876543210")) << "bad padding under another key";
}

TEST(Crypto, Base64FollowsRfc4648InOneLine) {
  struct Case {
    std::string bytes, text;
  };
  // RFC 4648 section 10.
  for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                        Case{"foob", "Zm9vYg=="}, Case{"fooba", "Zm9vYmE="},
                        Case{"foobar", "Zm9vYmFy"}, Case{"\xfb\xff"s, "+/8="}}) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
    EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
  }
  std::string long_(200, 'x');
  EXPECT_EQ(Base64Encode(long_).find('\n'), std::string::npos);
  EXPECT_EQ(Base64Decode(Base64Encode(long_)), long_);
}

TEST(Crypto, Base64DecodingRefusesWhatIsNotCanonical) {
  for (const char* bad :
       {"Zg=", "Zh==", "Zm9=", "Zm 9v", " Zm9v", "Zm9v\n", "Z===", "=Zm9", "Zm-v", "Zm9v===="}) {
    EXPECT_FALSE(Base64Decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace plimsy::platform
