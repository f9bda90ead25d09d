/*
 * Undoes the envelope's layers with library calls, giving a test a second reading that does not
 * depend on the project's own codec. A body passes through Gunzip, then Unbase64, then AesDecrypt,
 * while HmacHex takes the bytes that are still compressed. The functions share no state. The three
 * decoding steps report a bad input through gtest expectations, which record the failure without
 * stopping the test.
 */
#pragma once
// Test-only: the envelope read with OpenSSL and zlib alone, to check ours against.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <string>

namespace Zelk::Network::Testing::Reference {

inline std::string Gunzip(const std::string& in) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    inflateInit2(&z, 16 + MAX_WBITS);
    // Output is limited to 1 MiB; anything larger stops short of Z_STREAM_END and fails the
    // expectation below.
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(Z_STREAM_END, rc);
    return out;
}
inline std::string Unbase64(const std::string& text) {
    std::string out(text.size(), '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    EXPECT_GE(n, 0);
    // EVP_DecodeBlock counts padding as decoded zero bytes: 44 characters ending in one '=' give
    // 33, and dropping one leaves 32.
    size_t pad = 0;
    while (pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}
inline std::string AesDecrypt(const std::string& ivAndCipher, const std::string& key32) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key32.data()),
                       reinterpret_cast<const unsigned char*>(ivAndCipher.data()));
    std::string out(ivAndCipher.size(), '\0');
    int n = 0, m = 0;
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(ivAndCipher.data()) + 16,
                      static_cast<int>(ivAndCipher.size()) - 16);
    // The last block is held back until this call, which checks and strips the padding. For "{}"
    // in one block, n is 0 and m is 2.
    EXPECT_EQ(1, EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &m));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + m));
    return out;
}
inline std::string HmacHex(const std::string& key, const std::string& data) {
    unsigned char digest[32];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &len);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace Zelk::Network::Testing::Reference
