#pragma once
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/core/TypeInfo.h"

namespace Engine {

class Archive;

// Index plus generation into the object table; stale once its object is gone.
struct ObjectHandle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live object
    constexpr bool operator==(const ObjectHandle&) const = default;
};

// Base of everything the engine owns and names: game objects, components, data assets.
// Objects are owned by their scene, game object or asset cache; everyone else holds a Ref.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    static const TypeInfo& StaticType();
    virtual const TypeInfo& GetType() const { return StaticType(); }
    // Reads or writes the serialized fields. Overrides call their base first.
    virtual void Serialize(Archive&) {}

    const std::string& name() const { return objectName; }
    void setName(std::string n) { objectName = std::move(n); }
    int GetInstanceID() const { return instanceId; }
    ObjectHandle handle() const { return objectHandle; }

    // Destroy at the end of the frame (game objects and components). Safe on null and twice.
    static void Destroy(Object* object);
    // Destroy now. For owners tearing down and for tests.
    static void DestroyImmediate(Object* object);
    bool IsDestroyRequested() const { return destroyRequested; }

protected:
    virtual void OnDestroyRequested() {}
    friend class World;
    bool destroyRequested = false;

private:
    // Hot fields first: the per-frame loops touch only the start of an object.
    ObjectHandle objectHandle;
    int instanceId;
    std::string objectName;
};

// Slot table behind the handles. Main thread only.
class ObjectTable {
public:
    static Object* Get(ObjectHandle h);
    static ObjectHandle Add(Object* object);
    static void Remove(ObjectHandle h);
    static size_t LiveCount();
};

// A weak reference to an engine object: reads as null once the object is destroyed.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : h(object ? static_cast<const Object*>(object)->handle() : ObjectHandle{}) {}
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        static_assert(std::is_base_of_v<Object, T>, "Ref needs an engine object type");
        return static_cast<T*>(ObjectTable::Get(h));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return h == o.h; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    ObjectHandle handle() const { return h; }
    void reset() { h = {}; }

    // A typed view; null when the object is not a U.
    template <typename U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

private:
    ObjectHandle h;
};

}  // namespace Engine
