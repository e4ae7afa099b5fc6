#include "platform/crypto.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace plimsy::platform {
namespace {

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

std::optional<std::string> Run(std::string_view input, std::string_view key, bool encrypt) {
  if (key.size() != kAes128KeyBytes) return std::nullopt;
  if (input.size() > static_cast<size_t>(INT32_MAX) - 32) return std::nullopt;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return std::nullopt;
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, keyBytes, nullptr,
                        encrypt ? 1 : 0) != 1)
    return std::nullopt;
  // PKCS#7 padding is EVP's default for block ciphers; set it anyway so the contract is plain.
  EVP_CIPHER_CTX_set_padding(context.get(), 1);
  std::string out(input.size() + 16, '\0');
  int written = 0, last = 0;
  auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(context.get(), outBytes, &written,
                       reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1)
    return std::nullopt;
  if (EVP_CipherFinal_ex(context.get(), outBytes + written, &last) != 1) return std::nullopt;
  out.resize(static_cast<size_t>(written + last));
  return out;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> Aes128EcbEncrypt(std::string_view plain, std::string_view key) {
  return Run(plain, key, true);
}

std::optional<std::string> Aes128EcbDecrypt(std::string_view cipher, std::string_view key) {
  if (cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
  return Run(cipher, key, false);
}

std::string Base64Encode(std::string_view bytes) {
  if (bytes.empty()) return {};
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  // EVP_EncodeBlock writes no line breaks (unlike the EVP_Encode* stream) and a final NUL.
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  // EVP_DecodeBlock skips blanks, accepts non-canonical text and counts padding in its
  // length: check the form first, then drop the padding bytes it reports.
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::string();
  size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  for (size_t i = 0; i < text.size() - padding; ++i)
    if (Base64Value(text[i]) < 0) return std::nullopt;
  // The bits after the last whole byte must be zero ("Zh==" is not the canonical form of "f").
  if (padding > 0) {
    int lastValue = Base64Value(text[text.size() - padding - 1]);
    int unusedMask = padding == 2 ? 0x0f : 0x03;
    if (lastValue & unusedMask) return std::nullopt;
  }
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) < padding) return std::nullopt;
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

}  // namespace plimsy::platform
