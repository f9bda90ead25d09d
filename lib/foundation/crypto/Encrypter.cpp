/*
 * Encrypts and decrypts byte buffers, or text carried as Base64, along two separate paths. The
 * Rijndael calls check the block size and key here and leave the cipher work to the zero-padding
 * helpers in CryptoDetail. The AES calls run OpenSSL's EVP interface directly: a shared setup step
 * checks the arguments and returns a ready context, the input goes through in pieces, and a final
 * call adds or checks the padding. The fetched cipher objects are the one piece of state shared
 * between calls, and they are only read after being built.
 */
#include "lib/foundation/crypto/Encrypter.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "lib/foundation/crypto/Base64.h"
#include "lib/foundation/crypto/CryptoException.h"
#include "lib/foundation/crypto/SecureRandom.h"
#include "lib/foundation/crypto/ZeroPaddedCbc.h"

namespace Zelk {
namespace {

constexpr std::size_t AesBlock = 16;

// Views the same memory without copying, so the text must outlive the span.
std::span<const std::uint8_t> Utf8(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Checks the length in bytes, not characters, and returns a view into the caller's key. ForKey
// relies on this check for its array index.
std::span<const std::uint8_t> KeyBytes(std::string_view key) {
    if (key.size() != 16 && key.size() != 24 && key.size() != 32)
        throw CryptoException(CryptoError::InvalidKey,
                              "key must be 16, 24 or 32 bytes of UTF-8, got " + std::to_string(key.size()));
    return Utf8(key);
}

// Fetched once: an implicit fetch per call costs a provider lookup each time.
class AesCiphers {
public:
    // A fetch that fails leaves null in its slot and does not throw here, so a missing cipher is
    // reported by ForKey only when a key of that size is used.
    AesCiphers() {
        ciphers[0] = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
        ciphers[1] = EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr);
        ciphers[2] = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    }
    ~AesCiphers() {
        // EVP_CIPHER_free ignores null, so slots whose fetch failed need no test.
        for (auto* c : ciphers) EVP_CIPHER_free(c);
    }
    const EVP_CIPHER* ForKey(std::size_t keyBytes) const {
        // Maps the key length to its slot: 16 / 8 - 2 = 0, 24 gives 1 and 32 gives 2. Other
        // lengths could index outside the array, so the key must have passed KeyBytes first.
        const EVP_CIPHER* c = ciphers[keyBytes / 8 - 2];
        if (c == nullptr) throw CryptoException(CryptoError::Platform, "OpenSSL has no AES-CBC cipher");
        return c;
    }
    static const AesCiphers& Get() {
        // A function-local static is built once, on first use, and the language makes that first
        // use thread-safe.
        static const AesCiphers instance;
        return instance;
    }

private:
    EVP_CIPHER* ciphers[3] = {};
};

// Lets unique_ptr free the context on each way out, including the throws in the callers.
// EVP_CIPHER_CTX_free also clears the key material the context holds.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Checks shared by both AES calls; returns a context set up for the direction.
Ctx AesContext(bool encrypt, std::string_view prmKey, std::span<const std::uint8_t> prmIV, int blockSize) {
    // Checks run in the order block size, key, IV, so a call with several bad arguments reports
    // the first of these.
    if (blockSize != 128)
        throw CryptoException(CryptoError::InvalidBlockSize,
                              "AES needs a 128-bit block, got " + std::to_string(blockSize));
    const auto key = KeyBytes(prmKey);
    if (prmIV.size() != AesBlock)
        throw CryptoException(CryptoError::InvalidIV,
                              "IV must be 16 bytes, got " + std::to_string(prmIV.size()));
    const EVP_CIPHER* cipher = AesCiphers::Get().ForKey(key.size());
    Ctx ctx(EVP_CIPHER_CTX_new());
    // The null test comes first so that a failed allocation never reaches the init call. Padding
    // is not touched because EVP turns PKCS #7 on by default, and both AES calls depend on that.
    if (!ctx ||
        EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), prmIV.data(), encrypt ? 1 : 0, nullptr) != 1)
        throw CryptoException(CryptoError::Platform, "AES cipher setup failed");
    return ctx;
}

// EVP_CipherUpdate takes int lengths; feed large inputs in pieces.
std::size_t Update(EVP_CIPHER_CTX* ctx, std::uint8_t* out, std::span<const std::uint8_t> in) {
    // 2^30 fits in an int and is a multiple of 16, so a piece boundary never splits a block.
    constexpr std::size_t Chunk = 1u << 30;
    std::size_t written = 0;
    // Empty input skips the loop and returns 0, leaving the final call to produce the padding
    // block when encrypting.
    for (std::size_t at = 0; at < in.size(); at += Chunk) {
        const std::size_t n = std::min(Chunk, in.size() - at);
        int got = 0;
        if (EVP_CipherUpdate(ctx, out + written, &got, in.data() + at, int(n)) != 1)
            throw CryptoException(CryptoError::Platform, "AES update failed");
        // EVP may hold back a partial or last block, so the output position advances by what was
        // written, not by what was fed in.
        written += std::size_t(got);
    }
    return written;
}

}  // namespace

std::string Encrypter::Encrypt(std::string_view prmTextToEncrypt, std::string_view prmKey,
                               std::optional<ByteView> prmIV, int defaultBlockSize) {
    // Utf8 turns the text into a byte span, which selects the byte overload; passing the
    // string_view on would call this method again.
    return Base64::Encode(Encrypt(Utf8(prmTextToEncrypt), prmKey, prmIV, defaultBlockSize));
}

Encrypter::Bytes Encrypter::Encrypt(ByteView toEncrypt, std::string_view prmKey,
                                    std::optional<ByteView> prmIV, int defaultBlockSize) {
    // The block size is converted before the key is checked, so a bad size is reported ahead of a
    // bad key.
    const std::size_t block = CryptoDetail::RijndaelSizeBytes(defaultBlockSize, "block size");
    return CryptoDetail::EncryptZeroPadded(KeyBytes(prmKey), block, prmIV, toEncrypt);
}

std::string Encrypter::Decrypt(std::string_view prmTextToDecrypt, std::string_view prmKey,
                               std::optional<ByteView> prmIV, int defaultBlockSize) {
    // Decoding happens before the inner call starts, so malformed Base64 is reported ahead of a
    // bad size, key or IV. The decoded temporary lives until the whole statement ends, which keeps
    // the view of it valid.
    const Bytes plain = Decrypt(Base64::Decode(prmTextToDecrypt), prmKey, prmIV, defaultBlockSize);
    // Building from iterators keeps embedded and trailing NUL bytes, where a C-string constructor
    // would stop at the first.
    return std::string(plain.begin(), plain.end());
}

Encrypter::Bytes Encrypter::Decrypt(ByteView toDecrypt, std::string_view prmKey,
                                    std::optional<ByteView> prmIV, int defaultBlockSize) {
    const std::size_t block = CryptoDetail::RijndaelSizeBytes(defaultBlockSize, "block size");
    return CryptoDetail::DecryptZeroPadded(KeyBytes(prmKey), block, prmIV, toDecrypt);
}

Encrypter::Bytes Encrypter::GetIV(int defaultBlockSize) {
    return SecureRandom::Bytes(CryptoDetail::RijndaelSizeBytes(defaultBlockSize, "block size"));
}

Encrypter::Bytes Encrypter::EncryptByAES(ByteView toEncrypt, std::string_view prmKey, ByteView prmIV,
                                         int defaultBlockSize) {
    Ctx ctx = AesContext(true, prmKey, prmIV, defaultBlockSize);
    // PKCS #7 adds 1 to 16 bytes, so the size is rounded down to whole blocks plus one more: 5
    // bytes give 16, and 32 give 48.
    Bytes out(toEncrypt.size() / AesBlock * AesBlock + AesBlock);
    std::size_t written = Update(ctx.get(), out.data(), toEncrypt);
    int last = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &last) != 1)
        throw CryptoException(CryptoError::Platform, "AES final block failed");
    written += std::size_t(last);
    // The buffer was sized in advance, so a shorter result would otherwise return stray zero bytes
    // as cipher text.
    if (written != out.size())
        throw CryptoException(CryptoError::Platform, "AES produced an unexpected length");
    return out;
}

Encrypter::Bytes Encrypter::DecryptByAES(ByteView toDecrypt, std::string_view prmKey, ByteView prmIV,
                                         int defaultBlockSize) {
    Ctx ctx = AesContext(false, prmKey, prmIV, defaultBlockSize);
    // Empty input is refused because PKCS #7 output has at least one block, even for an empty
    // plaintext.
    if (toDecrypt.empty() || toDecrypt.size() % AesBlock != 0)
        throw CryptoException(CryptoError::InvalidLength,
                              "AES cipher text must be a non-empty multiple of 16 "
                              "bytes, got " +
                                  std::to_string(toDecrypt.size()));
    // Room for one extra block as EVP asks; the result is cut back to the cipher text's length.
    Bytes out(toDecrypt.size() + AesBlock, 0);
    std::size_t written = 0;
    int last = 0;
    bool ok = false;
    try {
        written = Update(ctx.get(), out.data(), toDecrypt);
        ok = EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &last) == 1;
    } catch (...) {
        // A failure in a later piece can leave earlier plaintext in the buffer, so it is wiped
        // before the exception passes on.
        OPENSSL_cleanse(out.data(), out.size());
        throw;
    }
    if (!ok) {
        // What was decrypted is unauthenticated garbage or a padding oracle's food: keep none of it.
        OPENSSL_cleanse(out.data(), out.size());
        throw CryptoException(CryptoError::InvalidPadding,
                              "PKCS #7 padding is invalid (wrong key, IV or data)");
    }
    written += std::size_t(last);
    // With 48 bytes of cipher text holding 40 of plaintext, Update writes 32 and the final call 8,
    // so bytes 40 to 63 are zeroed and the buffer is then cut to 48. Filling before the resize
    // also clears the spare block that the cut leaves in the vector's capacity.
    std::fill(out.begin() + std::ptrdiff_t(written), out.end(), 0);
    out.resize(toDecrypt.size());
    return out;
}

Encrypter::Bytes Encrypter::GetIVForAES(int defaultBlockSize) {
    if (defaultBlockSize != 128)
        throw CryptoException(CryptoError::InvalidBlockSize,
                              "AES needs a 128-bit block, got " + std::to_string(defaultBlockSize));
    return SecureRandom::Bytes(AesBlock);
}

}  // namespace Zelk
