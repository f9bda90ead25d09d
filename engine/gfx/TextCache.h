#pragma once
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/gfx/Texture.h"

namespace Engine::Gfx {

// Rendered text lines kept as white textures (tinted when drawn), least recently used dropped first
// once either bound is passed. Main thread only.
class TextCache {
public:
    struct Key {
        std::string text;
        int pixelSize = 0;
        int wrapWidth = 0;  // pixels; 0 breaks lines only at '\n'
        int align = 0;      // TTF_WRAPPED_ALIGN_*
        bool bold = false;
        friend bool operator==(const Key&, const Key&) = default;
    };

    TextCache(size_t maxEntries, size_t maxBytes) : maxEntries(maxEntries), maxBytes(maxBytes) {}

    // Null when absent; a hit becomes the most recently used.
    const Texture* Find(const Key& key);
    // Replaces an entry with the same key, then evicts down to the bounds (never the new entry).
    const Texture& Insert(Key key, Texture texture);
    void Clear();
    size_t Count() const { return entries.size(); }
    size_t Bytes() const { return bytes; }

private:
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Entry {
        Key key;
        Texture texture;
        size_t bytes = 0;
    };
    using List = std::list<Entry>;

    static size_t SizeOf(const Texture& t) { return size_t(t.Width()) * size_t(t.Height()) * 4; }
    void EvictOverflow();

    size_t maxEntries;
    size_t maxBytes;
    size_t bytes = 0;
    List entries;  // most recent first
    std::unordered_map<Key, List::iterator, KeyHash> index;
};

}  // namespace Engine::Gfx
