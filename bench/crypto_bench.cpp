// Encryption throughput at 16 KiB. Ours against the references, one process, same buffers:
//  - Rijndael-256 CBC (Encrypter::Encrypt/Decrypt, fresh key schedule per call) against libmcrypt's
//    rijndael-256 (fresh key setup per call); the *Core pairs keep the key schedule and time the cipher.
//  - The AES form (EncryptByAES/DecryptByAES) against raw OpenSSL EVP AES-256-CBC with a fresh context
//    per call and the cipher fetched once, as ours does.
#include <benchmark/benchmark.h>
#include <mcrypt.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/foundation/crypto/Encrypter.h"
#include "lib/foundation/crypto/Rijndael.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// 16,384 bytes are 512 blocks of 32 bytes or 1,024 of 16. Keep it a multiple of 32: mcrypt's CBC
// mode works on whole blocks and adds no padding.
constexpr std::size_t Size = 16 * 1024;
// Its 32 characters are used as raw bytes, which makes a 256-bit key; the text is not decoded as
// hexadecimal.
const std::string Key = "0123456789abcdef0123456789abcdef";

// Makes a repeatable pattern whose values wrap at 256: seed 1 gives 1, 32, 63 and so on.
Bytes Filled(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(seed + i * 31);
    return b;
}

// These constants are built in the order written, so they have to stay below Size and Key, and
// below Filled, which they call.
const Bytes Plain = Filled(Size, 1);
const Bytes IV32 = Filled(32, 2);
const Bytes IV16 = Filled(16, 3);
const Bytes KeyBytes(Key.begin(), Key.end());

// Owns one opened mcrypt module for the length of a benchmark, so finding and opening the
// algorithm stays outside the timing loops. Keys are set separately, through mcrypt_generic_init
// on td.
class Mcrypt {
public:
    Mcrypt() {
        td =
            mcrypt_module_open(const_cast<char*>("rijndael-256"), nullptr, const_cast<char*>("cbc"), nullptr);
    }
    ~Mcrypt() { mcrypt_module_close(td); }
    MCRYPT td;
};

// The returned buffer is created and freed within the iteration, so the rate includes that
// allocation. The mcrypt version copies its input in the loop for a similar cost.
void Rijndael256Encrypt_Zelk(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Zelk::Encrypter::Encrypt(Plain, Key, IV32, 256));
    state.SetBytesProcessed(std::int64_t(state.iterations() * Size));
}

void Rijndael256Encrypt_Mcrypt(benchmark::State& state) {
    Mcrypt m;
    // Copies, because mcrypt takes non-const pointers and the shared constants cannot be passed to
    // it.
    Bytes key = KeyBytes, iv = IV32;
    for (auto _ : state) {
        // mcrypt works in place, so each round needs a new copy of the plain text.
        Bytes out = Plain;
        // Init and deinit sit inside the loop on purpose: they rebuild the key schedule per call,
        // which is what the pair is meant to compare.
        mcrypt_generic_init(m.td, key.data(), 32, iv.data());
        mcrypt_generic(m.td, out.data(), int(out.size()));
        mcrypt_generic_deinit(m.td);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * Size));
}

void Rijndael256Decrypt_Zelk(benchmark::State& state) {
    // Prepared once before the loop, so only decryption is timed.
    const Bytes cipher = Zelk::Encrypter::Encrypt(Plain, Key, IV32, 256);
    for (auto _ : state) benchmark::DoNotOptimize(Zelk::Encrypter::Decrypt(cipher, Key, IV32, 256));
    state.SetBytesProcessed(std::int64_t(state.iterations() * Size));
}

void Rijndael256Decrypt_Mcrypt(benchmark::State& state) {
    Mcrypt m;
    // Takes its input from our own encryption, so both decrypt benchmarks work on the same bytes.
    // The rate is still based on Size, whatever the length of the cipher text.
    const Bytes cipher = Zelk::Encrypter::Encrypt(Plain, Key, IV32, 256);
    Bytes key = KeyBytes, iv = IV32;
    for (auto _ : state) {
        Bytes out = cipher;
        mcrypt_generic_init(m.td, key.data(), 32, iv.data());
        mdecrypt_generic(m.td, out.data(), int(out.size()));
        mcrypt_generic_deinit(m.td);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * Size));
}

// Times the cipher alone: the key schedule is made once and the buffer is overwritten in place, so
// the loop allocates no buffer of its own. Each round feeds on the previous output, which is
// harmless because only the speed matters, not the content.
template <bool Encrypt>
void Rijndael256Core_Zelk(benchmark::State& state, Zelk::Rijndael::Backend backend) {
    const Zelk::Rijndael cipher(KeyBytes, 32, backend);
    Bytes buf = Plain;
    for (auto _ : state) {
        if (Encrypt)
            cipher.EncryptCbc(IV32, buf, buf);
        else
            cipher.DecryptCbc(IV32, buf, buf);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * Size));
}

// Initialised once, so mcrypt carries its CBC chain on from one round to the next, while our
// version starts again from IV32. The number of blocks per round is the same.
template <bool Encrypt>
void Rijndael256Core_Mcrypt(benchmark::State& state) {
    Mcrypt m;
    Bytes key = KeyBytes, iv = IV32, buf = Plain;
    mcrypt_generic_init(m.td, key.data(), 32, iv.data());
    for (auto _ : state) {
        if (Encrypt)
            mcrypt_generic(m.td, buf.data(), int(buf.size()));
        else
            mdecrypt_generic(m.td, buf.data(), int(buf.size()));
        benchmark::DoNotOptimize(buf.data());
    }
    mcrypt_generic_deinit(m.td);
    state.SetBytesProcessed(std::int64_t(state.iterations() * Size));
}

void AesEncrypt_Zelk(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Zelk::Encrypter::EncryptByAES(Plain, Key, IV16));
    state.SetBytesProcessed(std::int64_t(state.iterations() * Size));
}

void AesDecrypt_Zelk(benchmark::State& state) {
    // Encrypted with the same key and 16-byte IV that the loop uses, as CBC decryption needs both
    // to match.
    const Bytes cipher = Zelk::Encrypter::EncryptByAES(Plain, Key, IV16);
    for (auto _ : state) benchmark::DoNotOptimize(Zelk::Encrypter::DecryptByAES(cipher, Key, IV16));
    state.SetBytesProcessed(std::int64_t(state.iterations() * Size));
}

// Named wrappers over the template, so the reported benchmark name shows the direction next to the
// captured backend label.
void Rijndael256CoreEncrypt_Zelk(benchmark::State& state, Zelk::Rijndael::Backend backend) {
    Rijndael256Core_Zelk<true>(state, backend);
}
void Rijndael256CoreDecrypt_Zelk(benchmark::State& state, Zelk::Rijndael::Backend backend) {
    Rijndael256Core_Zelk<false>(state, backend);
}

template <bool Encrypt>
void Aes_RawEvp(benchmark::State& state) {
    // Fetched once, because looking up an algorithm in OpenSSL 3 is costly and would otherwise
    // hide the cipher's own time.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    // The decrypt variant needs real cipher text: OpenSSL checks the padding at the end of the
    // data, and plain input would fail there.
    const Bytes input = Encrypt ? Plain : Zelk::Encrypter::EncryptByAES(Plain, Key, IV16);
    for (auto _ : state) {
        // Leaves room for one more block. Padding is on by default, so encrypting 16,384 bytes
        // yields 16,400.
        Bytes out(input.size() + 16);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int n = 0, m = 0;
        EVP_CipherInit_ex2(ctx, cipher, KeyBytes.data(), IV16.data(), Encrypt ? 1 : 0, nullptr);
        EVP_CipherUpdate(ctx, out.data(), &n, input.data(), int(input.size()));
        // Writes behind the n bytes already produced. When encrypting whole blocks, Update gives
        // 16,384 bytes and this call adds a full padding block of 16; the resize below then cuts
        // the buffer to n + m.
        EVP_CipherFinal_ex(ctx, out.data() + n, &m);
        EVP_CIPHER_CTX_free(ctx);
        out.resize(std::size_t(n + m));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(std::int64_t(state.iterations() * Size));
}

}  // namespace

// Each of our benchmarks is registered just before its reference, so the two appear together in
// the report.
BENCHMARK(Rijndael256Encrypt_Zelk);
BENCHMARK(Rijndael256Encrypt_Mcrypt);
BENCHMARK(Rijndael256Decrypt_Zelk);
BENCHMARK(Rijndael256Decrypt_Mcrypt);
// The label is only text: the code asks for Auto and leaves the choice to the cipher. The Portable
// line below it names its backend outright, which gives a second point to compare with mcrypt.
BENCHMARK_CAPTURE(Rijndael256CoreEncrypt_Zelk, AesNi, Zelk::Rijndael::Backend::Auto);
BENCHMARK_CAPTURE(Rijndael256CoreEncrypt_Zelk, Portable, Zelk::Rijndael::Backend::Portable);
BENCHMARK(Rijndael256Core_Mcrypt<true>);
BENCHMARK_CAPTURE(Rijndael256CoreDecrypt_Zelk, AesNi, Zelk::Rijndael::Backend::Auto);
BENCHMARK_CAPTURE(Rijndael256CoreDecrypt_Zelk, Portable, Zelk::Rijndael::Backend::Portable);
BENCHMARK(Rijndael256Core_Mcrypt<false>);
BENCHMARK(AesEncrypt_Zelk);
BENCHMARK(Aes_RawEvp<true>);
BENCHMARK(AesDecrypt_Zelk);
BENCHMARK(Aes_RawEvp<false>);
