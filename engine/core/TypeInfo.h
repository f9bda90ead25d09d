#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Engine {

class Object;
class Behaviour;

// Run-time type identity for engine objects: the dotted full name ("Plume.GameManager"), the base
// type, and a factory for types that can be created by name (scene files, AddComponent by type).
struct TypeInfo {
    std::string fullName;
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Object>()> factory;  // empty for abstract types
    // Overrides a per-frame hook (Update, LateUpdate, FixedUpdate, OnGUI); behaviours that do not
    // are kept out of the frame's lists.
    bool runsEachFrame = true;

    bool IsSubclassOf(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t; t = t->base)
            if (t == &other) return true;
        return false;
    }
    // The short name after the last dot.
    std::string_view Name() const {
        auto dot = fullName.rfind('.');
        return dot == std::string::npos ? std::string_view(fullName)
                                        : std::string_view(fullName).substr(dot + 1);
    }
};

// Registry of types creatable by name. Registration happens in static initializers
// (ENGINE_REGISTER_TYPE); executables link the libraries whole so none is dropped.
class TypeRegistry {
public:
    static void Register(const TypeInfo& type);
    static const TypeInfo* Find(std::string_view fullName);
    static std::vector<const TypeInfo*> All();
};

namespace Detail {
template <typename T>
std::unique_ptr<Object> MakeOrNull() {
    if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
        return nullptr;
    } else {
        return std::make_unique<T>();
    }
}
template <typename T>
constexpr bool IsCreatable = !std::is_abstract_v<T> && std::is_default_constructible_v<T>;

template <typename M>
struct MemberClass;
template <typename C, typename M>
struct MemberClass<M C::*> {
    using type = C;
};
template <typename P>
constexpr bool DeclaredBelowBehaviour = !std::is_same_v<typename MemberClass<P>::type, Behaviour>;

// True when T, or a class between it and Behaviour, overrides a per-frame hook; also true whenever
// that cannot be told (an overload, a hook made non-public), so nothing is ever skipped by mistake.
template <typename T>
constexpr bool RunsEachFrame() {
    if constexpr (requires {
                      &T::Update;
                      &T::LateUpdate;
                      &T::FixedUpdate;
                      &T::WantsGUI;
                  }) {
        return DeclaredBelowBehaviour<decltype(&T::Update)> ||
               DeclaredBelowBehaviour<decltype(&T::LateUpdate)> ||
               DeclaredBelowBehaviour<decltype(&T::FixedUpdate)> ||
               DeclaredBelowBehaviour<decltype(&T::WantsGUI)>;
    } else {
        return true;
    }
}
}  // namespace Detail

}  // namespace Engine

// Inside a class body: declares the type's identity. BASE is the direct base class, NAME the dotted
// full name. Example: ENGINE_TYPE(Plume::GameManager, Engine::Behaviour, "Plume.GameManager")
#define ENGINE_TYPE(CLASS, BASE, NAME)                                                                       \
public:                                                                                                      \
    static const ::Engine::TypeInfo& StaticType() {                                                          \
        static const ::Engine::TypeInfo info{NAME, &BASE::StaticType(),                                      \
                                             ::Engine::Detail::IsCreatable<CLASS>                            \
                                                 ? std::function<std::unique_ptr<::Engine::Object>()>(       \
                                                       [] { return ::Engine::Detail::MakeOrNull<CLASS>(); }) \
                                                 : std::function<std::unique_ptr<::Engine::Object>()>(),     \
                                             ::Engine::Detail::RunsEachFrame<CLASS>()};                      \
        return info;                                                                                         \
    }                                                                                                        \
    const ::Engine::TypeInfo& GetType() const override {                                                     \
        return StaticType();                                                                                 \
    }                                                                                                        \
                                                                                                             \
private:

// At namespace scope in one .cpp: makes the type creatable by name from files.
#define ENGINE_REGISTER_TYPE(CLASS) ENGINE_REGISTER_TYPE_I(CLASS, __COUNTER__)
#define ENGINE_REGISTER_TYPE_I(CLASS, N) ENGINE_REGISTER_TYPE_II(CLASS, N)
#define ENGINE_REGISTER_TYPE_II(CLASS, N)                      \
    namespace {                                                \
    const bool engineTypeRegistered##N = [] {                  \
        ::Engine::TypeRegistry::Register(CLASS::StaticType()); \
        return true;                                           \
    }();                                                       \
    }
