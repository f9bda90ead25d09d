/*
 * Supplies the two body conversions of the standard chain: encryption to Base64 text, then gzip of
 * that text. The signature is added after both, so it covers the compressed bytes. Each conversion
 * reports failure as a NetworkException with its own error type.
 */
#include "lib/network/RequestEncoder.h"

#include <zlib.h>

#include <cstdint>

#include "engine/base/Gzip.h"
#include "lib/foundation/crypto/Base64.h"
#include "lib/foundation/crypto/Encrypter.h"
#include "lib/network/NetworkException.h"
#include "lib/network/NetworkKeys.h"

namespace Zelk::Network {

RequestEncoder::ByteConverter RequestEncoder::CreateEncryptor(std::string sharedKey) {
    return [sharedKey](const Bytes& before) -> Bytes {
        try {
            const std::optional<std::string> aesKey = NetworkKeys::AesKey(sharedKey);
            if (!aesKey) throw NetworkException(ClientErrorType::FailedEncrypt);
            const Encrypter::Bytes iv = Encrypter::GetIVForAES(128);
            const auto* data = reinterpret_cast<const uint8_t*>(before.data());
            const Encrypter::Bytes cipher = Encrypter::EncryptByAES({data, before.size()}, *aesKey, iv);
            // The IV leads because the receiver needs it to decrypt. A 20-byte body pads to 32
            // bytes, makes 48 with the IV, and becomes 64 Base64 characters.
            Encrypter::Bytes joined;
            joined.reserve(iv.size() + cipher.size());
            joined.insert(joined.end(), iv.begin(), iv.end());
            joined.insert(joined.end(), cipher.begin(), cipher.end());
            return Base64::Encode(joined);
        } catch (const NetworkException&) {
            throw;
        } catch (const std::exception&) {
            throw NetworkException(ClientErrorType::FailedEncrypt);
        }
    };
}

namespace {
// One deflate state per thread, reset between requests: a fresh one costs a quarter of a megabyte
// of allocation and page faults per request, more than compressing a small body.
class Deflater {
public:
    Deflater() {
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own.
        ready = deflateInit2(&z, Engine::Gzip::DefaultLevel, Z_DEFLATED, 16 + MAX_WBITS, 8,
                             Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ready) deflateEnd(&z);
    }
    bool Compress(const Bytes& in, Bytes& out) {
        // The reset drops whatever the last call left, even a failed one, but keeps the allocated
        // memory.
        if (!ready || deflateReset(&z) != Z_OK) return false;
        // Room for the worst case lets a single Z_FINISH call complete, so any result but
        // Z_STREAM_END is a failure.
        out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) return false;
        out.resize(z.total_out);
        return true;
    }

private:
    z_stream z{};
    bool ready = false;
};
}  // namespace

Bytes RequestEncoder::CompressByGZip(const Bytes& before) {
    thread_local Deflater deflater;
    Bytes out;
    // The size limit keeps input and output lengths within zlib's 32-bit counters.
    if (before.size() > UINT32_MAX / 2 || !deflater.Compress(before, out))
        throw NetworkException(ClientErrorType::FailedCompress);
    return out;
}

}  // namespace Zelk::Network
