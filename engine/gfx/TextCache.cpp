/*
 * Pairs a list in order of use with a hash index of iterators into it; both change together, and a
 * running byte total drives eviction.
 */
#include "engine/gfx/TextCache.h"

#include <functional>

namespace Engine::Gfx {

size_t TextCache::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<std::string>{}(k.text);
    for (int v : {k.pixelSize, k.wrapWidth, k.align, int(k.bold)}) h = h * 1000003u ^ std::hash<int>{}(v);
    return h;
}

const Texture* TextCache::Find(const Key& key) {
    auto it = index.find(key);
    if (it == index.end()) return nullptr;
    // Splicing relinks the node without moving it, so the iterator in the index and references to
    // the texture stay valid.
    entries.splice(entries.begin(), entries, it->second);
    return &it->second->texture;
}

const Texture& TextCache::Insert(Key key, Texture texture) {
    auto old = index.find(key);
    if (old != index.end()) {
        bytes -= old->second->bytes;
        entries.erase(old->second);
        index.erase(old);
    }
    const size_t size = SizeOf(texture);
    bytes += size;
    entries.push_front(Entry{key, std::move(texture), size});
    index.emplace(std::move(key), entries.begin());
    EvictOverflow();
    return entries.front().texture;
}

void TextCache::EvictOverflow() {
    // The newest entry stays even when it alone exceeds maxBytes, because Insert returns a
    // reference to it.
    while (entries.size() > 1 && (entries.size() > maxEntries || bytes > maxBytes)) {
        Entry& last = entries.back();
        bytes -= last.bytes;
        index.erase(last.key);
        entries.pop_back();
    }
}

void TextCache::Clear() {
    index.clear();
    entries.clear();
    bytes = 0;
}

}  // namespace Engine::Gfx
