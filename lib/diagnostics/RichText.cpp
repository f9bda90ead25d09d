#include "lib/diagnostics/RichText.h"

#include <cctype>

namespace Zelk {

namespace {
struct NamedColor {
    const char* name;
    unsigned rgb;
};
constexpr NamedColor Names[] = {
    {"aqua", 0x00ffff},    {"black", 0x000000},    {"blue", 0x0000ff},      {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},    {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff},   {"green", 0x008000},
    {"grey", 0x808080},    {"gray", 0x808080},     {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xffa500},  {"purple", 0x800080},   {"red", 0xff0000},       {"silver", 0xc0c0c0},
    {"teal", 0x008080},    {"white", 0xffffff},    {"yellow", 0xffff00},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// None means the '<' is ordinary text; Dropped means the tag is removed without effect.
enum class TagKind { None, ColorOpen, ColorClose, Dropped };

// Reads the tag starting at text[pos] == '<'; `length` and `color` are set for understood tags.
TagKind ReadTag(std::string_view text, size_t pos, size_t& length, std::optional<Engine::Color>& color) {
    const size_t close = text.find('>', pos + 1);
    if (close == std::string_view::npos) return TagKind::None;
    const std::string body = Lower(text.substr(pos + 1, close - pos - 1));
    if (body.find('<') != std::string::npos) return TagKind::None;
    length = close - pos + 1;
    if (body == "/color") return TagKind::ColorClose;
    if (body.rfind("color=", 0) == 0) {
        std::string value(text.substr(pos + 7, close - pos - 7));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        color = RichText::ParseColor(value);
        return color ? TagKind::ColorOpen : TagKind::None;
    }
    if (body == "b" || body == "/b" || body == "i" || body == "/i" || body == "/size")
        return TagKind::Dropped;
    if (body.rfind("size=", 0) == 0 && body.size() > 5) {
        for (size_t i = 5; i < body.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(body[i]))) return TagKind::None;
        return TagKind::Dropped;
    }
    return TagKind::None;
}
}  // namespace

std::optional<Engine::Color> RichText::ParseColor(std::string_view value) {
    if (!value.empty() && value.front() == '#') {
        const std::string_view hex = value.substr(1);
        // Six digits give an opaque colour and eight add alpha. Both lengths are even, so the loop
        // can read digits in pairs.
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        float channels[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return Engine::Color(channels[0], channels[1], channels[2], channels[3]);
    }
    const std::string name = Lower(value);
    for (const NamedColor& n : Names) {
        if (name == n.name)
            return Engine::Color(static_cast<float>((n.rgb >> 16) & 0xff) / 255.0f,
                                 static_cast<float>((n.rgb >> 8) & 0xff) / 255.0f,
                                 static_cast<float>(n.rgb & 0xff) / 255.0f, 1);
    }
    return std::nullopt;
}

std::vector<std::vector<RichTextRun>> RichText::ParseLines(std::string_view text) {
    std::vector<std::vector<RichTextRun>> lines(1);
    std::vector<Engine::Color> stack;
    std::string pending;
    auto flush = [&] {
        if (pending.empty()) return;
        std::optional<Engine::Color> color;
        if (!stack.empty()) color = stack.back();
        auto& line = lines.back();
        if (!line.empty() && line.back().color == color)
            line.back().text += pending;
        else
            line.push_back({std::move(pending), color});
        pending.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            flush();
            lines.emplace_back();
            ++i;
            continue;
        }
        if (c == '<') {
            size_t length = 0;
            std::optional<Engine::Color> color;
            const TagKind kind = ReadTag(text, i, length, color);
            if (kind == TagKind::ColorClose && stack.empty()) {
                pending += c;  // a stray closing tag is shown as written
                ++i;
                continue;
            }
            if (kind != TagKind::None) {
                flush();
                if (kind == TagKind::ColorOpen) stack.push_back(*color);
                if (kind == TagKind::ColorClose) stack.pop_back();
                i += length;
                continue;
            }
        }
        pending += c;
        ++i;
    }
    flush();
    return lines;
}

std::string RichText::StripTags(std::string_view text) {
    std::string out;
    const auto lines = ParseLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Breaks go between lines only, so a trailing newline is restored by the empty last line.
        if (i) out += '\n';
        for (const auto& run : lines[i]) out += run.text;
    }
    return out;
}

}  // namespace Zelk
