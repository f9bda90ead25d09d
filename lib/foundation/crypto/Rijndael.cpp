/*
 * Encrypts and decrypts single blocks and CBC runs with Rijndael, either by table lookups or with
 * AES-NI instructions. The constructor expands the key into two schedules, one per direction, and
 * the public calls afterwards only read them. CBC calls check their sizes first; then ForColumns
 * picks the template for 4, 6 or 8 columns, and ZELK_PICK inside its Run picks the backend. Both
 * backends read the same round-key layout and must produce the same bytes, so a change to the
 * schedule or to the row shifts has to suit both.
 */
#include "lib/foundation/crypto/Rijndael.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZELK_HAVE_AESNI 1
#else
#define ZELK_HAVE_AESNI 0
#endif

#include "lib/foundation/crypto/CryptoException.h"

namespace Zelk {
namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// GF(2^8) arithmetic without data-dependent branches: key bytes pass through it.
constexpr u8 XTime(u8 x) {
    // The mask is all ones when the top bit is set and zero otherwise, so the reduction needs no
    // branch: 0x80 becomes 0x1b, while 0x40 simply becomes 0x80.
    return u8((x << 1) ^ (0x1b & (0u - (x >> 7))));
}
// Sums x times each power of two present in c, doubling x on every pass. All eight passes run
// whatever c is; for c = 3 the result is x ^ XTime(x).
constexpr u8 Mul(u8 x, u8 c) {
    u8 r = 0;
    for (int i = 0; i < 8; ++i) {
        r ^= u8(x & (0u - ((c >> i) & 1u)));
        x = XTime(x);
    }
    return r;
}
constexpr u8 Rotl8(u8 x, int n) {
    return u8((x << n) | (x >> (8 - n)));
}
constexpr u32 Rotl32(u32 x, int n) {
    // BuildTables asks for a rotation by 0, and shifting a 32-bit value by 32 would be undefined.
    return n == 0 ? x : (x << n) | (x >> (32 - n));
}

// Column words are little-endian: byte r of a column (row r) sits at bits 8r..8r+7.
struct Tables {
    u8 S[256] = {};
    u8 Si[256] = {};
    // Te[r][x] is the full column that byte x in row r contributes after S-box and mix-columns, so
    // a round costs four lookups and XORs per column. Td does the same with the inverse S-box and
    // inverse mix.
    u32 Te[4][256] = {};
    u32 Td[4][256] = {};
};

constexpr Tables BuildTables() {
    Tables t;
    // Walk the multiplicative group by 3 (p) and its inverse (q) to get every inverse without search.
    u8 p = 1, q = 1;
    // Each pass multiplies p by 3 and divides q by 3, so their product stays 1. The first pass
    // gives p = 3 and q = 0xf6, from which S[3] = 0x7b follows. p takes all 255 non-zero values
    // before it returns to 1.
    do {
        p = u8(p ^ (p << 1) ^ ((p & 0x80) ? 0x1b : 0));
        q ^= u8(q << 1);
        q ^= u8(q << 2);
        q ^= u8(q << 4);
        if (q & 0x80) q ^= 0x09;
        const u8 x = u8(q ^ Rotl8(q, 1) ^ Rotl8(q, 2) ^ Rotl8(q, 3) ^ Rotl8(q, 4));
        t.S[p] = u8(x ^ 0x63);
    } while (p != 1);
    // Zero has no inverse and p never reaches it, so its entry is the additive constant alone.
    t.S[0] = 0x63;
    for (int i = 0; i < 256; ++i) t.Si[t.S[i]] = u8(i);
    for (int i = 0; i < 256; ++i) {
        const u8 s = t.S[i], si = t.Si[i];
        // From the low byte up, a row 0 byte is multiplied by 2, 1, 1, 3. Rotating left by 8r
        // gives the column for row r, for example 3, 1, 1 around a leading shift: 3, 2, 1, 1 for
        // row 1.
        const u32 e = u32(Mul(s, 2)) | u32(s) << 8 | u32(s) << 16 | u32(Mul(s, 3)) << 24;
        const u32 d =
            u32(Mul(si, 14)) | u32(Mul(si, 9)) << 8 | u32(Mul(si, 13)) << 16 | u32(Mul(si, 11)) << 24;
        for (int r = 0; r < 4; ++r) {
            t.Te[r][i] = Rotl32(e, 8 * r);
            t.Td[r][i] = Rotl32(d, 8 * r);
        }
    }
    return t;
}

// Evaluated at compile time, so the tables need no start-up step or locking.
constexpr Tables Tab = BuildTables();

static_assert(std::endian::native == std::endian::little, "column words are read as little-endian");

u32 Load32(const u8* p) {
    u32 v;
    // Callers' byte buffers need not be aligned for 32-bit access, hence memcpy rather than a
    // cast.
    std::memcpy(&v, p, 4);
    return v;
}
void Store32(u8* p, u32 v) {
    std::memcpy(p, &v, 4);
}

u32 SubWord(u32 w) {
    return u32(Tab.S[w & 0xff]) | u32(Tab.S[(w >> 8) & 0xff]) << 8 | u32(Tab.S[(w >> 16) & 0xff]) << 16 |
           u32(Tab.S[w >> 24]) << 24;
}

// Four GF(2^8) doublings at once, one per byte of the word.
u32 XTime4(u32 w) {
    // Top bits are masked off before the shift so they cannot spill into the next byte. They are
    // collected as 0 or 1 per byte, and multiplying by 0x1b cannot carry between bytes.
    return ((w & 0x7f7f7f7fu) << 1) ^ (((w >> 7) & 0x01010101u) * 0x1bu);
}
// n must be 1 to 31; 0 would shift by 32.
u32 Rotr32(u32 x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Inverse mix-columns of one column word: a pre-step that turns it into the forward mix, then that.
u32 InvMixColumn(u32 w) {
    // The pre-step turns byte 0 into 5 times itself plus 4 times byte 2, and byte 2 likewise. The
    // forward mix then gives byte 0 the factor 2*5 ^ 1*4 = 14 in its own output, as the inverse
    // mix requires.
    w ^= XTime4(XTime4(w ^ Rotr32(w, 16)));
    const u32 r8 = Rotr32(w, 8);
    return XTime4(w ^ r8) ^ r8 ^ Rotr32(w, 16) ^ Rotr32(w, 24);
}

// Row shift offsets of Rijndael: rows 1..3 move by 1,2,3 columns for 4 and 6 columns, by 1,3,4 for 8.
constexpr int Shift(int nb, int row) {
    if (row == 0) return 0;
    if (nb == 8) return row == 1 ? 1 : row + 1;
    return row;
}

using RoundKeys = const u32 (*)[8];

// ---- Portable T-table code ----

template <int Nb>
void EncryptPortable(RoundKeys rk, int nr, const u8* in, u8* out) {
    // Output column c takes row r from column c plus that row's offset, wrapped. With 8 columns
    // the offsets are 1, 3 and 4, so column 6 is built from columns 6, 7, 1 and 2.
    constexpr int C1 = Shift(Nb, 1), C2 = Shift(Nb, 2), C3 = Shift(Nb, 3);
    u32 s[Nb], t[Nb];
    // The whole block is read into s before anything is stored, which lets in and out be the same
    // buffer.
    for (int c = 0; c < Nb; ++c) s[c] = Load32(in + 4 * c) ^ rk[0][c];
    for (int r = 1; r < nr; ++r) {
        for (int c = 0; c < Nb; ++c)
            t[c] = Tab.Te[0][s[c] & 0xff] ^ Tab.Te[1][(s[(c + C1) % Nb] >> 8) & 0xff] ^
                   Tab.Te[2][(s[(c + C2) % Nb] >> 16) & 0xff] ^ Tab.Te[3][s[(c + C3) % Nb] >> 24] ^ rk[r][c];
        // s has to keep the old state until every column of t is done, since each new column reads
        // four old ones.
        std::memcpy(s, t, sizeof s);
    }
    // The last round has no mix-columns, so it uses the bare S-box instead of Te.
    for (int c = 0; c < Nb; ++c)
        Store32(out + 4 * c, (u32(Tab.S[s[c] & 0xff]) | u32(Tab.S[(s[(c + C1) % Nb] >> 8) & 0xff]) << 8 |
                              u32(Tab.S[(s[(c + C2) % Nb] >> 16) & 0xff]) << 16 |
                              u32(Tab.S[s[(c + C3) % Nb] >> 24]) << 24) ^
                                 rk[nr][c]);
}

template <int Nb>
void DecryptPortable(RoundKeys dk, int nr, const u8* in, u8* out) {
    // Undoes the row shift by stepping forward Nb minus the shift, which avoids a negative index.
    // With 8 columns the offsets are 7, 5 and 4.
    constexpr int C1 = Nb - Shift(Nb, 1), C2 = Nb - Shift(Nb, 2), C3 = Nb - Shift(Nb, 3);
    u32 s[Nb], t[Nb];
    for (int c = 0; c < Nb; ++c) s[c] = Load32(in + 4 * c) ^ dk[nr][c];
    // Td applies the inverse mix before the key is added, so the middle keys must already have
    // passed through InvMixColumn. The outer two keys are used unmixed.
    for (int r = nr - 1; r > 0; --r) {
        for (int c = 0; c < Nb; ++c)
            t[c] = Tab.Td[0][s[c] & 0xff] ^ Tab.Td[1][(s[(c + C1) % Nb] >> 8) & 0xff] ^
                   Tab.Td[2][(s[(c + C2) % Nb] >> 16) & 0xff] ^ Tab.Td[3][s[(c + C3) % Nb] >> 24] ^ dk[r][c];
        std::memcpy(s, t, sizeof s);
    }
    for (int c = 0; c < Nb; ++c)
        Store32(out + 4 * c, (u32(Tab.Si[s[c] & 0xff]) | u32(Tab.Si[(s[(c + C1) % Nb] >> 8) & 0xff]) << 8 |
                              u32(Tab.Si[(s[(c + C2) % Nb] >> 16) & 0xff]) << 16 |
                              u32(Tab.Si[s[(c + C3) % Nb] >> 24]) << 24) ^
                                 dk[0][c]);
}

#if ZELK_HAVE_AESNI
// ---- AES-NI code ----
// A wide block is held as two 128-bit halves (columns 0-3 and 4-7). AESENC applies the AES row shift
// within one half, so each round first gathers the bytes with two shuffles per half such that the AES
// shift lands them where the Rijndael shift of the whole block wants them. Sub-bytes and mix-columns
// work per byte and per column, so they do not care which half a column sits in.

struct Masks {
    alignas(16) u8 fromA[2][16] = {};  // [destination half][byte]: source byte in half A, or 0x80
    alignas(16) u8 fromB[2][16] = {};
};

// For each byte, finds where the AES shift will send it, then which source byte belongs there.
// Encrypting 8 columns with h = 0, r = 1, c = 0: AES moves this byte to column 3, so gc = 3;
// Rijndael wants row 1 of column 4 there, so src = 17 and fromB[0][1] = 1.
constexpr Masks BuildMasks(int nb, bool decrypt) {
    Masks m;
    for (int h = 0; h < 2; ++h)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const int j = r + 4 * c;
                // Column of the Rijndael-shifted state that the AES shift moves into column c.
                const int gc = h * 4 + (decrypt ? (c + r) % 4 : (c - r + 4) % 4);
                m.fromA[h][j] = 0x80;
                m.fromB[h][j] = 0x80;
                // Both masks stay 0x80, so Gather puts zeros in columns 6 and 7. As sc is always
                // below nb, whatever a round makes of those columns never flows back into the
                // first six.
                if (gc >= nb) continue;  // an unused column of a 192-bit block
                const int sc = decrypt ? (gc - Shift(nb, r) + nb) % nb : (gc + Shift(nb, r)) % nb;
                const int src = r + 4 * sc;
                if (src < 16)
                    m.fromA[h][j] = u8(src);
                else
                    m.fromB[h][j] = u8(src - 16);
            }
    return m;
}

constexpr Masks EncMasks6 = BuildMasks(6, false), DecMasks6 = BuildMasks(6, true);
constexpr Masks EncMasks8 = BuildMasks(8, false), DecMasks8 = BuildMasks(8, true);

// The target attribute allows these instructions in marked functions without enabling them for the
// whole file. Such functions may run only after CpuHasAesNi() has returned true.
#define ZELK_AESNI __attribute__((target("aes,ssse3"), always_inline)) inline
#define ZELK_AESNI_FN __attribute__((target("aes,ssse3")))

struct NiMasks {
    __m128i aa, ab, ba, bb;  // half A from A, half A from B, half B from A, half B from B
};

ZELK_AESNI NiMasks LoadMasks(const Masks& m) {
    return {_mm_load_si128(reinterpret_cast<const __m128i*>(m.fromA[0])),
            _mm_load_si128(reinterpret_cast<const __m128i*>(m.fromB[0])),
            _mm_load_si128(reinterpret_cast<const __m128i*>(m.fromA[1])),
            _mm_load_si128(reinterpret_cast<const __m128i*>(m.fromB[1]))};
}

ZELK_AESNI __m128i Key(RoundKeys k, int round, int half) {
    // The aligned load needs a 16-byte boundary. Rows are 32 bytes long and the schedules are
    // 16-byte aligned, so both halves of each row qualify.
    return _mm_load_si128(reinterpret_cast<const __m128i*>(&k[round][4 * half]));
}

ZELK_AESNI void Gather(const NiMasks& m, __m128i& a, __m128i& b) {
    // A shuffle index of 0x80 yields a zero byte, and each byte has at most one real source, so OR
    // merges the two halves. Both results are computed before a or b changes, because each needs
    // the old pair.
    const __m128i na = _mm_or_si128(_mm_shuffle_epi8(a, m.aa), _mm_shuffle_epi8(b, m.ab));
    const __m128i nb = _mm_or_si128(_mm_shuffle_epi8(a, m.ba), _mm_shuffle_epi8(b, m.bb));
    a = na;
    b = nb;
}

template <int Nb>
ZELK_AESNI void LoadBlock(const u8* p, __m128i& a, __m128i& b) {
    a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (Nb == 8) b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    // Reads just the 8 bytes left in a 24-byte block and zeroes the upper half of b; a full load
    // would run past the block.
    if constexpr (Nb == 6) b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
    if constexpr (Nb == 4) b = _mm_setzero_si128();
}

template <int Nb>
ZELK_AESNI void StoreBlock(u8* p, __m128i a, __m128i b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a);
    if constexpr (Nb == 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), b);
    if constexpr (Nb == 6) _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), b);
}

template <int Nb>
ZELK_AESNI void EncryptNi(RoundKeys rk, int nr, const NiMasks& m, __m128i& a, __m128i& b) {
    a = _mm_xor_si128(a, Key(rk, 0, 0));
    if constexpr (Nb == 4) {
        // With four columns the instruction's own row shift is already the right one, so no Gather
        // is needed and b is left alone.
        for (int r = 1; r < nr; ++r) a = _mm_aesenc_si128(a, Key(rk, r, 0));
        a = _mm_aesenclast_si128(a, Key(rk, nr, 0));
    } else {
        b = _mm_xor_si128(b, Key(rk, 0, 1));
        for (int r = 1; r < nr; ++r) {
            Gather(m, a, b);
            a = _mm_aesenc_si128(a, Key(rk, r, 0));
            b = _mm_aesenc_si128(b, Key(rk, r, 1));
        }
        // AESENCLAST skips mix-columns but still shifts rows, so the last round needs its Gather
        // too.
        Gather(m, a, b);
        a = _mm_aesenclast_si128(a, Key(rk, nr, 0));
        b = _mm_aesenclast_si128(b, Key(rk, nr, 1));
    }
}

template <int Nb>
ZELK_AESNI void DecryptNi(RoundKeys dk, int nr, const NiMasks& m, __m128i& a, __m128i& b) {
    a = _mm_xor_si128(a, Key(dk, nr, 0));
    if constexpr (Nb == 4) {
        // AESDEC applies the inverse mix before XORing the key, the same order as the Td code, so
        // both backends can share one decryption schedule.
        for (int r = nr - 1; r > 0; --r) a = _mm_aesdec_si128(a, Key(dk, r, 0));
        a = _mm_aesdeclast_si128(a, Key(dk, 0, 0));
    } else {
        b = _mm_xor_si128(b, Key(dk, nr, 1));
        for (int r = nr - 1; r > 0; --r) {
            Gather(m, a, b);
            a = _mm_aesdec_si128(a, Key(dk, r, 0));
            b = _mm_aesdec_si128(b, Key(dk, r, 1));
        }
        Gather(m, a, b);
        a = _mm_aesdeclast_si128(a, Key(dk, 0, 0));
        b = _mm_aesdeclast_si128(b, Key(dk, 0, 1));
    }
}

template <int Nb>
ZELK_AESNI NiMasks MasksFor(bool decrypt) {
    if constexpr (Nb == 6) return LoadMasks(decrypt ? DecMasks6 : EncMasks6);
    return LoadMasks(decrypt ? DecMasks8 : EncMasks8);  // unused for 4 columns
}

template <int Nb>
ZELK_AESNI_FN void EncryptCbcNi(RoundKeys rk, int nr, const u8* iv, const u8* in, u8* out,
                                std::size_t blocks) {
    const NiMasks m = MasksFor<Nb>(false);
    __m128i pa, pb, a, b;
    LoadBlock<Nb>(iv, pa, pb);
    for (std::size_t i = 0; i < blocks; ++i, in += 4 * Nb, out += 4 * Nb) {
        LoadBlock<Nb>(in, a, b);
        // Each block needs the previous ciphertext before it can start, so encryption cannot work
        // on two blocks at once as decryption does.
        a = _mm_xor_si128(a, pa);
        b = _mm_xor_si128(b, pb);
        EncryptNi<Nb>(rk, nr, m, a, b);
        StoreBlock<Nb>(out, a, b);
        pa = a;
        pb = b;
    }
}

template <int Nb>
ZELK_AESNI_FN void DecryptCbcNi(RoundKeys dk, int nr, const u8* iv, const u8* in, u8* out,
                                std::size_t blocks) {
    const NiMasks m = MasksFor<Nb>(true);
    __m128i pa, pb;
    LoadBlock<Nb>(iv, pa, pb);
    std::size_t i = 0;
    // Blocks decrypt independently; two at a time keeps the AES unit busy.
    for (; i + 2 <= blocks; i += 2, in += 8 * Nb, out += 8 * Nb) {
        __m128i a0, b0, a1, b1;
        LoadBlock<Nb>(in, a0, b0);
        LoadBlock<Nb>(in + 4 * Nb, a1, b1);
        // The ciphertext is kept because it chains into the next block, and storing the plaintext
        // may overwrite it when in and out are the same buffer.
        const __m128i ca0 = a0, cb0 = b0, ca1 = a1, cb1 = b1;
        // The rounds of both blocks are interleaved here, so the second block's instruction can
        // start while the first one's is still in progress.
        if constexpr (Nb == 4) {
            a0 = _mm_xor_si128(a0, Key(dk, nr, 0));
            a1 = _mm_xor_si128(a1, Key(dk, nr, 0));
            for (int r = nr - 1; r > 0; --r) {
                a0 = _mm_aesdec_si128(a0, Key(dk, r, 0));
                a1 = _mm_aesdec_si128(a1, Key(dk, r, 0));
            }
            a0 = _mm_aesdeclast_si128(a0, Key(dk, 0, 0));
            a1 = _mm_aesdeclast_si128(a1, Key(dk, 0, 0));
        } else {
            DecryptNi<Nb>(dk, nr, m, a0, b0);
            DecryptNi<Nb>(dk, nr, m, a1, b1);
        }
        StoreBlock<Nb>(out, _mm_xor_si128(a0, pa), _mm_xor_si128(b0, pb));
        // The second block chains on the first block's ciphertext, and the next pair on the
        // second's.
        StoreBlock<Nb>(out + 4 * Nb, _mm_xor_si128(a1, ca0), _mm_xor_si128(b1, cb0));
        pa = ca1;
        pb = cb1;
    }
    // Handles the odd block: with 5 blocks the paired loop does 4 and leaves one, with pa and pb
    // already holding the fourth ciphertext.
    for (; i < blocks; ++i, in += 4 * Nb, out += 4 * Nb) {
        __m128i a, b;
        LoadBlock<Nb>(in, a, b);
        const __m128i ca = a, cb = b;
        DecryptNi<Nb>(dk, nr, m, a, b);
        StoreBlock<Nb>(out, _mm_xor_si128(a, pa), _mm_xor_si128(b, pb));
        pa = ca;
        pb = cb;
    }
}

template <int Nb>
ZELK_AESNI_FN void EncryptBlockNi(RoundKeys rk, int nr, const u8* in, u8* out) {
    const NiMasks m = MasksFor<Nb>(false);
    __m128i a, b;
    LoadBlock<Nb>(in, a, b);
    EncryptNi<Nb>(rk, nr, m, a, b);
    StoreBlock<Nb>(out, a, b);
}

template <int Nb>
ZELK_AESNI_FN void DecryptBlockNi(RoundKeys dk, int nr, const u8* in, u8* out) {
    const NiMasks m = MasksFor<Nb>(true);
    __m128i a, b;
    LoadBlock<Nb>(in, a, b);
    DecryptNi<Nb>(dk, nr, m, a, b);
    StoreBlock<Nb>(out, a, b);
}

#endif  // ZELK_HAVE_AESNI

template <int Nb>
void EncryptCbcPortable(RoundKeys rk, int nr, const u8* iv, const u8* in, u8* out, std::size_t blocks) {
    u8 prev[4 * Nb], x[4 * Nb];
    std::memcpy(prev, iv, sizeof prev);
    for (std::size_t i = 0; i < blocks; ++i, in += 4 * Nb, out += 4 * Nb) {
        for (int k = 0; k < 4 * Nb; ++k) x[k] = in[k] ^ prev[k];
        // The result goes straight into prev, which is both this block's output and the next
        // block's chaining value.
        EncryptPortable<Nb>(rk, nr, x, prev);
        std::memcpy(out, prev, sizeof prev);
    }
}

template <int Nb>
void DecryptCbcPortable(RoundKeys dk, int nr, const u8* iv, const u8* in, u8* out, std::size_t blocks) {
    u8 prev[4 * Nb], cipher[4 * Nb], x[4 * Nb];
    std::memcpy(prev, iv, sizeof prev);
    for (std::size_t i = 0; i < blocks; ++i, in += 4 * Nb, out += 4 * Nb) {
        std::memcpy(cipher, in, sizeof cipher);  // in may be out
        DecryptPortable<Nb>(dk, nr, cipher, x);
        for (int k = 0; k < 4 * Nb; ++k) out[k] = x[k] ^ prev[k];
        std::memcpy(prev, cipher, sizeof prev);
    }
}

// Dispatch on (columns, backend) once per call; the loops inside are compiled per column count.
template <template <int> class Op, typename... A>
void ForColumns(int nb, A... args) {
    // The constructor admits only 4, 6 or 8 columns, so the final branch means 8.
    if (nb == 4)
        Op<4>::Run(args...);
    else if (nb == 6)
        Op<6>::Run(args...);
    else
        Op<8>::Run(args...);
}

#if ZELK_HAVE_AESNI
// The calls must keep their commas inside parentheses, or the preprocessor would split them into
// extra arguments.
#define ZELK_PICK(ni, aesNiCall, portableCall) ((ni) ? (aesNiCall) : (portableCall))
#else
// The AES-NI argument is dropped before compilation, so the functions it names need not exist on
// other processors.
#define ZELK_PICK(ni, aesNiCall, portableCall) ((void)(ni), (portableCall))
#endif

// A struct with a static Run, because a function template cannot be passed as the template
// parameter Op of ForColumns.
template <int Nb>
struct EncCbc {
    static void Run(bool ni, RoundKeys k, int nr, const u8* iv, const u8* in, u8* out, std::size_t n) {
        ZELK_PICK(ni, EncryptCbcNi<Nb>(k, nr, iv, in, out, n), EncryptCbcPortable<Nb>(k, nr, iv, in, out, n));
    }
};
template <int Nb>
struct DecCbc {
    static void Run(bool ni, RoundKeys k, int nr, const u8* iv, const u8* in, u8* out, std::size_t n) {
        ZELK_PICK(ni, DecryptCbcNi<Nb>(k, nr, iv, in, out, n), DecryptCbcPortable<Nb>(k, nr, iv, in, out, n));
    }
};
template <int Nb>
struct EncBlock {
    static void Run(bool ni, RoundKeys k, int nr, const u8* in, u8* out) {
        ZELK_PICK(ni, EncryptBlockNi<Nb>(k, nr, in, out), EncryptPortable<Nb>(k, nr, in, out));
    }
};
template <int Nb>
struct DecBlock {
    static void Run(bool ni, RoundKeys k, int nr, const u8* in, u8* out) {
        ZELK_PICK(ni, DecryptBlockNi<Nb>(k, nr, in, out), DecryptPortable<Nb>(k, nr, in, out));
    }
};

bool DetectAesNi() {
#if ZELK_HAVE_AESNI
    __builtin_cpu_init();
    // SSSE3 is required as well, for the byte shuffles in Gather.
    return __builtin_cpu_supports("aes") && __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}

}  // namespace

bool Rijndael::CpuHasAesNi() noexcept {
    // Detection runs once, on the first call; initialization of a local static is thread-safe.
    static const bool has = DetectAesNi();
    return has;
}

Rijndael::Rijndael(std::span<const std::uint8_t> key, std::size_t blockBytes, Backend backend) {
    if (key.size() != 16 && key.size() != 24 && key.size() != 32)
        throw CryptoException(CryptoError::InvalidKey,
                              "key must be 16, 24 or 32 bytes, got " + std::to_string(key.size()));
    if (blockBytes != 16 && blockBytes != 24 && blockBytes != 32)
        throw CryptoException(CryptoError::InvalidBlockSize,
                              "block must be 16, 24 or 32 bytes, got " + std::to_string(blockBytes));
    const int nk = int(key.size() / 4);
    blockWords = int(blockBytes / 4);
    // The larger of key and block decides: a 16-byte key with 32-byte blocks gives max(4, 8) + 6 =
    // 14 rounds.
    rounds = std::max(nk, blockWords) + 6;
    aesNi = backend == Backend::Auto && CpuHasAesNi();

    const int total = blockWords * (rounds + 1);
    // The longest schedule is 8 columns times 15 round keys, or 120 words.
    u32 w[120];
    for (int i = 0; i < nk; ++i) w[i] = Load32(key.data() + 4 * i);
    u8 rcon = 1;
    for (int i = nk; i < total; ++i) {
        u32 t = w[i - 1];
        if (i % nk == 0) {
            // In little-endian words, rotating left by 24 moves each byte one row up, and rcon
            // lands in row 0.
            t = SubWord(Rotl32(t, 24)) ^ rcon;
            // Wide blocks use up many constants: a 16-byte key with 32-byte blocks needs 29, so
            // the doubling goes past 0x80 to 0x1b and on.
            rcon = XTime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            // Only 32-byte keys get this extra substitution, halfway through each group of eight
            // words.
            t = SubWord(t);
        }
        w[i] = w[i - nk] ^ t;
    }
    for (int r = 0; r <= rounds; ++r)
        for (int c = 0; c < blockWords; ++c) {
            // w is packed by block width while rows of enc are always 8 wide. With 6 columns,
            // enc[2][1] comes from w[13].
            enc[r][c] = w[r * blockWords + c];
            // The inverse mix is linear, so mixing the key in advance lets decryption mix the
            // state first and add the key afterwards with the same result. The first and last keys
            // have no mix next to them and stay as they are.
            dec[r][c] = (r == 0 || r == rounds) ? enc[r][c] : InvMixColumn(enc[r][c]);
        }
    // w starts with the raw key. A plain memset could be optimized away here, as the array is not
    // read again.
    OPENSSL_cleanse(w, sizeof w);
}

Rijndael::~Rijndael() {
    OPENSSL_cleanse(enc, sizeof enc);
    OPENSSL_cleanse(dec, sizeof dec);
}

void Rijndael::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const noexcept {
    ForColumns<EncBlock>(blockWords, aesNi, RoundKeys(enc), rounds, in, out);
}

void Rijndael::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const noexcept {
    ForColumns<DecBlock>(blockWords, aesNi, RoundKeys(dec), rounds, in, out);
}

void Rijndael::CheckCbc(std::span<const std::uint8_t> iv, std::span<const std::uint8_t> in,
                        std::span<std::uint8_t> out) const {
    // The block loops take raw pointers and a count and check nothing themselves, so every size
    // rule has to hold before they run. Empty data passes and results in zero blocks.
    if (iv.size() != BlockBytes())
        throw CryptoException(CryptoError::InvalidIV, "IV must be " + std::to_string(BlockBytes()) +
                                                          " bytes, got " + std::to_string(iv.size()));
    if (in.size() % BlockBytes() != 0)
        throw CryptoException(CryptoError::InvalidLength, "data length " + std::to_string(in.size()) +
                                                              " is not a multiple of the " +
                                                              std::to_string(BlockBytes()) + "-byte block");
    if (out.size() != in.size())
        throw CryptoException(CryptoError::InvalidLength, "output must be as long as the input");
}

void Rijndael::EncryptCbc(std::span<const std::uint8_t> iv, std::span<const std::uint8_t> in,
                          std::span<std::uint8_t> out) const {
    CheckCbc(iv, in, out);
    ForColumns<EncCbc>(blockWords, aesNi, RoundKeys(enc), rounds, iv.data(), in.data(), out.data(),
                       in.size() / BlockBytes());
}

void Rijndael::DecryptCbc(std::span<const std::uint8_t> iv, std::span<const std::uint8_t> in,
                          std::span<std::uint8_t> out) const {
    CheckCbc(iv, in, out);
    ForColumns<DecCbc>(blockWords, aesNi, RoundKeys(dec), rounds, iv.data(), in.data(), out.data(),
                       in.size() / BlockBytes());
}

}  // namespace Zelk
