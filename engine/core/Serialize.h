#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/base/JsonParse.h"
#include "engine/base/Math.h"
#include "engine/core/Object.h"

namespace Engine {

// The JSON value of the serializer: members keep the order they were written in, so a record
// writes its fields in declaration order (a base class's first, when its Serialize runs first).
using Json = nlohmann::ordered_json;

class Archive;

// Types with `void Serialize(Archive&)` are records: written as a JSON object of their fields.
template <typename T>
concept SerializableRecord = requires(T& t, Archive& a) {
    t.Serialize(a);
}
&&!std::is_base_of_v<Object, T>;

template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct IsStringMap : std::false_type {};
template <typename T>
struct IsStringMap<std::map<std::string, T>> : std::true_type {};

// Where references in a file point, and what to call things in error messages. The scene and
// template loader, the data-asset loader and Instantiate each provide one.
class ArchiveContext {
public:
    virtual ~ArchiveContext() = default;
    // Reading: called after the whole file is built; null with a logged error when unresolved.
    virtual Object* ResolveReference(const Json& ref, const TypeInfo& wanted, const std::string& where) = 0;
    // Writing: the JSON form of a reference to `target` (never null).
    virtual Json WriteReference(Object* target) = 0;
    virtual std::string Describe() const { return {}; }
};

// The reflection visitor: one Serialize per type reads and writes its fields through it.
// Reading never throws: a field of the wrong shape is logged (file, object, field) and keeps its
// current value; references are resolved after the whole file is built.
class Archive {
public:
    // Reading from `node` (an object) or writing into it.
    Archive(Json& node, bool reading, ArchiveContext* context = nullptr, std::string where = {})
        : json(node), readingMode(reading), ctx(context), location(std::move(where)) {}

    bool IsReading() const { return readingMode; }
    bool IsWriting() const { return !readingMode; }
    Json& Node() { return json; }
    const std::string& Where() const { return location; }
    // Errors seen while reading (also logged).
    int ErrorCount() const { return errors ? *errors : ownErrors; }

    template <typename T>
    void Field(const char* name, T& value) {
        if (readingMode) {
            if (!json.is_object()) return;
            auto it = json.find(name);
            if (it == json.end()) return;
            Read(*it, value, name);
        } else {
            json[name] = Write(value);
        }
    }

    // Deferred reference fix-ups collected while reading; the loader runs them after building.
    struct Fixup {
        Json ref;
        const TypeInfo* wanted;
        std::function<bool(Object*)> assign;
        std::string where;
    };
    std::vector<Fixup>* fixups = nullptr;
    void ReportError(const std::string& field, const std::string& problem);

    template <typename T>
    void Read(const Json& j, T& value, const std::string& field);
    template <typename T>
    Json Write(const T& value);

private:
    Json& json;
    bool readingMode;
    ArchiveContext* ctx;
    std::string location;
    int ownErrors = 0;

public:
    int* errors = nullptr;  // shared counter across nested archives
};

namespace Detail {
bool ReadFloats(const Json& j, float* out, int n);

// The integer in `j` when it is one (or a float with an integral value) that `T` can hold.
template <typename T>
bool ReadInteger(const Json& j, T& out) {
    using Limits = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
        const uint64_t v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(Limits::max())) return false;
        out = static_cast<T>(v);
        return true;
    }
    if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (v < 0 || static_cast<uint64_t>(v) > static_cast<uint64_t>(Limits::max())) return false;
        } else {
            if (v < static_cast<int64_t>(Limits::min()) || v > static_cast<int64_t>(Limits::max()))
                return false;
        }
        out = static_cast<T>(v);
        return true;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // Compared as doubles before any cast: a cast of an out-of-range double is undefined.
        if (!(d >= static_cast<double>(Limits::min()) && d <= static_cast<double>(Limits::max())))
            return false;
        // Within int64 (2^63 itself passes the test above for 64-bit types but fits none of them).
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
        if (d != static_cast<double>(static_cast<int64_t>(d))) return false;
        out = static_cast<T>(d);
        return true;
    }
    return false;
}
}  // namespace Detail

// JSON null reads as "absent": the field keeps its value (the record's default when freshly made).
// Integers outside the field's range are refused, never wrapped.
template <typename T>
void Archive::Read(const Json& j, T& value, const std::string& field) {
    if (j.is_null() && !IsRef<T>::value) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (j.is_boolean())
            value = j.get<bool>();
        else if (j.is_number_unsigned())
            value = j.get<uint64_t>() != 0;
        else if (j.is_number_integer())
            value = j.get<int64_t>() != 0;
        else
            ReportError(field, "expected a boolean");
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        if ((j.is_number_integer() || j.is_number_unsigned()) && Detail::ReadInteger(j, raw))
            value = static_cast<T>(raw);
        else if (j.is_number_integer())
            ReportError(field, "enumeration value out of range");
        else
            ReportError(field, "expected an enumeration value (integer)");
    } else if constexpr (std::is_integral_v<T>) {
        if (Detail::ReadInteger(j, value)) {
        } else if (j.is_number()) {
            ReportError(field, "expected an integer within the field's range");
        } else {
            ReportError(field, "expected an integer");
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (j.is_number())
            value = j.get<T>();
        else
            ReportError(field, "expected a number");
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (j.is_string())
            value = j.get<std::string>();
        else
            ReportError(field, "expected a string");
    } else if constexpr (std::is_same_v<T, Vector2>) {
        float f[2];
        if (Detail::ReadFloats(j, f, 2))
            value = {f[0], f[1]};
        else
            ReportError(field, "expected [x, y]");
    } else if constexpr (std::is_same_v<T, Vector3>) {
        float f[3] = {0, 0, 0};
        if (Detail::ReadFloats(j, f, 3) || Detail::ReadFloats(j, f, 2))
            value = {f[0], f[1], f[2]};
        else
            ReportError(field, "expected [x, y, z]");
    } else if constexpr (std::is_same_v<T, Vector4>) {
        float f[4] = {0, 0, 0, 0};
        if (Detail::ReadFloats(j, f, 4))
            value = {f[0], f[1], f[2], f[3]};
        else
            ReportError(field, "expected [x, y, z, w]");
    } else if constexpr (std::is_same_v<T, Color>) {
        float f[4] = {0, 0, 0, 1};
        if (Detail::ReadFloats(j, f, 4) || Detail::ReadFloats(j, f, 3))
            value = {f[0], f[1], f[2], f[3]};
        else
            ReportError(field, "expected [r, g, b, a]");
    } else if constexpr (std::is_same_v<T, Rect>) {
        float f[4];
        if (Detail::ReadFloats(j, f, 4))
            value = {f[0], f[1], f[2], f[3]};
        else
            ReportError(field, "expected [x, y, width, height]");
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) {
            ReportError(field, "expected an array");
            return;
        }
        value.clear();
        value.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) Read(j[i], value[i], field + "[" + std::to_string(i) + "]");
    } else if constexpr (IsStringMap<T>::value) {
        if (!j.is_object()) {
            ReportError(field, "expected an object");
            return;
        }
        value.clear();
        for (auto& [k, v] : j.items()) Read(v, value[k], field + "." + k);
    } else if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::Target;
        value.reset();
        if (j.is_null()) return;
        if (!fixups) {
            ReportError(field, "references cannot be read here");
            return;
        }
        T* slot = &value;
        fixups->push_back({j, &Target::StaticType(),
                           [slot](Object* o) {
                               auto* t = dynamic_cast<Target*>(o);
                               *slot = Ref<Target>(t);
                               return t != nullptr || o == nullptr;
                           },
                           location + ": field '" + field + "'"});
    } else if constexpr (SerializableRecord<T>) {
        if (!j.is_object()) {
            ReportError(field, "expected an object");
            return;
        }
        Json copy = j;
        Archive nested(copy, true, ctx, location + "." + field);
        nested.fixups = fixups;
        nested.errors = errors ? errors : &ownErrors;
        value.Serialize(nested);
    } else {
        static_assert(sizeof(T) == 0, "type cannot be serialized");
    }
}

template <typename T>
Json Archive::Write(const T& value) {
    if constexpr (std::is_enum_v<T>) {
        return static_cast<std::underlying_type_t<T>>(value);
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<T, Vector2>) {
        return {value.x, value.y};
    } else if constexpr (std::is_same_v<T, Vector3>) {
        return {value.x, value.y, value.z};
    } else if constexpr (std::is_same_v<T, Vector4>) {
        return {value.x, value.y, value.z, value.w};
    } else if constexpr (std::is_same_v<T, Color>) {
        return {value.r, value.g, value.b, value.a};
    } else if constexpr (std::is_same_v<T, Rect>) {
        return {value.x, value.y, value.width, value.height};
    } else if constexpr (IsVector<T>::value) {
        Json arr = Json::array();
        for (const auto& v : value) arr.push_back(Write(v));
        return arr;
    } else if constexpr (IsStringMap<T>::value) {
        Json obj = Json::object();
        for (const auto& [k, v] : value) obj[k] = Write(v);
        return obj;
    } else if constexpr (IsRef<T>::value) {
        Object* o = value.get();
        if (!o) return nullptr;
        return ctx ? ctx->WriteReference(o) : Json(nullptr);
    } else if constexpr (SerializableRecord<T>) {
        Json obj = Json::object();
        Archive nested(obj, false, ctx, location);
        const_cast<T&>(value).Serialize(nested);
        return obj;
    } else {
        static_assert(sizeof(T) == 0, "type cannot be serialized");
    }
}

// The JSON serializer for plain records (save records, network payloads): fields keyed by name,
// compact output. FromJson overwrites the fields present and leaves the others as they are.
class JsonUtility {
public:
    template <SerializableRecord T>
    static std::string ToJson(const T& record) {
        Json obj = Json::object();
        Archive ar(obj, false);
        const_cast<T&>(record).Serialize(ar);
        return obj.dump();
    }
    // False (and the record untouched or partly filled) when the text is not a JSON object;
    // `error` says why. Fields of the wrong type are skipped and counted as errors.
    template <SerializableRecord T>
    static bool FromJsonOverwrite(std::string_view text, T& record, std::string* error = nullptr) {
        std::string why;
        Json obj = ParseJson<Json>(text, &why);
        if (obj.is_discarded() || !obj.is_object()) {
            if (error) *error = obj.is_discarded() ? why : "not a JSON object";
            return false;
        }
        Archive ar(obj, true, nullptr, "json");
        record.Serialize(ar);
        if (ar.ErrorCount() > 0) {
            if (error) *error = "fields of the wrong type";
            return false;
        }
        return true;
    }
};

}  // namespace Engine
