#include "engine/core/Object.h"

#include <vector>

#include "engine/core/World.h"

namespace Engine {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
std::vector<Slot> slots(1);  // slot 0 is never used, so a zero handle is always null
std::vector<uint32_t> freeSlots;
size_t live = 0;
int nextInstanceId = 1;
}  // namespace

const TypeInfo& Object::StaticType() {
    static const TypeInfo info{"Engine.Object", nullptr, {}};
    return info;
}

Object::Object() : objectHandle(ObjectTable::Add(this)), instanceId(nextInstanceId++) {}

Object::~Object() {
    ObjectTable::Remove(objectHandle);
}

void Object::Destroy(Object* object) {
    if (!object || object->destroyRequested) return;
    // Set before the hook, so a Destroy call made from inside it returns at once.
    object->destroyRequested = true;
    object->OnDestroyRequested();
}

void Object::DestroyImmediate(Object* object) {
    if (!object) return;
    World::DestroyNow(object);
}

Object* ObjectTable::Get(ObjectHandle h) {
    if (h.index == 0 || h.index >= slots.size()) return nullptr;
    const Slot& s = slots[h.index];
    return s.generation == h.generation ? s.object : nullptr;
}

ObjectHandle ObjectTable::Add(Object* object) {
    uint32_t index;
    if (!freeSlots.empty()) {
        // The last slot freed is the first reused; its generation was already raised on removal.
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].object = object;
    ++live;
    return {index, slots[index].generation};
}

void ObjectTable::Remove(ObjectHandle h) {
    if (h.index == 0 || h.index >= slots.size()) return;
    Slot& s = slots[h.index];
    // Keeps a repeated removal from putting the same index on the free list twice.
    if (s.generation != h.generation) return;
    s.object = nullptr;
    // Skips 0 on wraparound, since that generation is reserved for null handles.
    if (++s.generation == 0) s.generation = 1;
    freeSlots.push_back(h.index);
    --live;
}

size_t ObjectTable::LiveCount() {
    return live;
}

}  // namespace Engine
