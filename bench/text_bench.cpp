// RemovePattern over 1 MB of mixed typed text (ASCII, Japanese, dingbats, emoji, a few broken bytes)
// against a plain UTF-8 decoding loop over the same bytes, which is the least any clean-up must do.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "lib/foundation/text/InputStringUtility.h"

namespace {

const std::string& MixedText() {
    static const std::string text = [] {
        const std::string pieces[] = {"Stage clear! ", "ステージクリア！", "\u2603",   "\U0001F600",
                                      "score 12,345 ", "\U0001F680",       "もう一度", "\xFF",
                                      "\u2764 ",       "<b>bold</b> "};
        std::string out;
        uint32_t state = 7;
        while (out.size() < (1u << 20)) {
            state = state * 1103515245u + 12345u;
            out += pieces[(state >> 16) % std::size(pieces)];
        }
        return out;
    }();
    return text;
}

// Sums the code points of well-formed sequences; each bad byte counts as one step.
uint64_t DecodeLoop(const std::string& s) {
    uint64_t sum = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        uint32_t cp;
        size_t len;
        if (c < 0x80)
            cp = c, len = 1;
        else if ((c & 0xE0) == 0xC0 && i + 1 < n)
            cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F), len = 2;
        else if ((c & 0xF0) == 0xE0 && i + 2 < n)
            cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F), len = 3;
        else if ((c & 0xF8) == 0xF0 && i + 3 < n)
            cp =
                ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F),
            len = 4;
        else
            cp = 0xFFFD, len = 1;
        sum += cp;
        i += len;
    }
    return sum;
}

void BM_PlainUtf8Decode(benchmark::State& state) {
    const std::string& text = MixedText();
    for (auto _ : state) benchmark::DoNotOptimize(DecodeLoop(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainUtf8Decode);

void BM_RemovePattern(benchmark::State& state) {
    const std::string& text = MixedText();
    for (auto _ : state) benchmark::DoNotOptimize(Zelk::Text::InputStringUtility::RemovePattern(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RemovePattern);

}  // namespace
