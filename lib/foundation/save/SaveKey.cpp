/*
 * Holds the one key provider of the process and turns its text into a cipher key. CipherKey asks
 * the provider afresh on each call, walks the first KeyCharacters UTF-8 sequences and accepts them
 * only if their bytes add up to an AES key size.
 */
#include "lib/foundation/save/SaveKey.h"

#include <cstdint>
#include <exception>
#include <utility>

namespace Zelk {
namespace {

// Built on first use, so it is ready even for a call made during static initialisation.
SaveKey::Provider& CurrentProvider() {
    static SaveKey::Provider provider;
    return provider;
}

// Length in bytes of the UTF-8 sequence starting at text[i], or 0 when it is not well formed.
size_t SequenceLength(const std::string& text, size_t i) {
    // char may be signed; without the cast, bytes from 0x80 up could turn negative and pass the
    // ASCII test.
    auto byte = [&](size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t lead = byte(i);
    size_t length;
    std::uint32_t code;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0)
        length = 2, code = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, code = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, code = lead & 0x07;
    else
        return 0;
    if (i + length > text.size()) return 0;
    // Each following byte must look like 10xxxxxx and adds six bits. For C3 A9 the lead leaves 3,
    // and (3 << 6) | 0x29 gives 0xE9, "é".
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length. It refuses overlong forms: C0
    // 80 decodes to 0, below 0x80. Surrogates and codes above 0x10FFFF are refused too.
    static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

void SaveKey::SetProvider(Provider provider) {
    CurrentProvider() = std::move(provider);
}

std::string SaveKey::Get() {
    const Provider& provider = CurrentProvider();
    if (!provider) return {};
    try {
        return provider();
    } catch (const std::exception&) {
        // A configuration that cannot be read is the same as none: the caller reports it.
        return {};
    }
}

Status SaveKey::CipherKey(std::string& key) {
    // Cleared first, so every failing return leaves it empty.
    key.clear();
    auto fail = [](std::string why) { return Status::InvalidArgument(std::move(why)); };
    if (!CurrentProvider()) return Status::NotFound("no save-data key is configured");
    std::string text = Get();
    if (text.empty()) return Status::NotFound("the save-data key is empty");
    size_t bytes = 0;
    int characters = 0;
    // Stops after the sixteenth character, so the text behind it is not even checked for valid
    // UTF-8.
    while (characters < KeyCharacters && bytes < text.size()) {
        size_t length = SequenceLength(text, bytes);
        if (length == 0) return fail("the save-data key is not valid UTF-8");
        bytes += length;
        ++characters;
    }
    if (characters < KeyCharacters)
        return fail("the save-data key has fewer than " + std::to_string(KeyCharacters) + " characters");
    if (bytes != 16 && bytes != 24 && bytes != 32)
        return fail("the first " + std::to_string(KeyCharacters) + " characters of the save-data key make " +
                    std::to_string(bytes) + " bytes, not 16, 24 or 32");
    key = text.substr(0, bytes);
    return Status::Ok();
}

}  // namespace Zelk
