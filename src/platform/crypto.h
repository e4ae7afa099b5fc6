// platform/crypto.h: AES-128 in ECB mode with PKCS#7 padding, and standard Base64 (RFC 4648
// alphabet, '=' padding, no line breaks). Any thread (no shared state).
// Backends: [x] OpenSSL libcrypto (EVP_aes_128_ecb, EVP_EncodeBlock / EVP_DecodeBlock)
//
// ECB encrypts equal blocks to equal blocks; it is here because the analytics server decrypts
// exactly this form, not as a general way to protect data. Keys are 16 bytes; any other length
// is refused (no result), never padded or cut. Nothing here logs a key or a text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plimsy::platform {

inline constexpr size_t kAes128KeyBytes = 16;

// The ciphertext of `plain` (any bytes, empty included: one block of padding) under `key`.
// None when the key is not 16 bytes or OpenSSL fails.
std::optional<std::string> Aes128EcbEncrypt(std::string_view plain, std::string_view key);
// The plaintext of `cipher`; none for a wrong key length, a length that is not a whole number
// of blocks, or bad padding.
std::optional<std::string> Aes128EcbDecrypt(std::string_view cipher, std::string_view key);

// Standard Base64 of any bytes, with padding, in one line.
std::string Base64Encode(std::string_view bytes);
// The bytes of canonical Base64 text: length a multiple of 4, only the RFC 4648 alphabet, '='
// only as the last one or two characters, and unused bits zero. None for anything else (blanks
// and line breaks included).
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace plimsy::platform
