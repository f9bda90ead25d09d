#include "engine/core/ObjectBuilder.h"

#include <fmt/format.h>

#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/Serialize.h"
#include "engine/core/World.h"

namespace Engine {
namespace {

using json = Json;

class BuildContext : public ArchiveContext {
public:
    std::string file;
    std::vector<GameObject*> roots;
    std::vector<Ref<GameObject>> locals;  // pre-order, as Capture numbers them

    Object* ResolveReference(const json& ref, const TypeInfo& wanted, const std::string& where) override {
        Object* found = Find(ref, wanted);
        if (!found) Log::Errorf("{}: unresolved reference {}", where, ref.dump());
        return found;
    }
    json WriteReference(Object*) override { return nullptr; }

private:
    static Object* Pick(GameObject* go, const json& ref, const TypeInfo& wanted) {
        if (!go) return nullptr;
        if (auto c = ref.find("component"); c != ref.end() && c->is_string()) {
            const std::string name = c->get<std::string>();
            if (const TypeInfo* t = TypeRegistry::Find(name)) return go->GetComponent(*t);
            // Types that cannot be made by name (Transform) are still found by name on the object.
            for (auto& comp : go->Components())
                for (const TypeInfo* t = &comp->GetType(); t; t = t->base)
                    if (t->fullName == name && !comp->IsDestroyRequested()) return comp.get();
            return nullptr;
        }
        if (wanted.IsSubclassOf(Component::StaticType())) return go->GetComponent(wanted);
        return go;
    }
    Object* Find(const json& ref, const TypeInfo& wanted) {
        if (!ref.is_object()) return nullptr;
        if (auto it = ref.find("ref"); it != ref.end() && it->is_string()) {
            std::string path = it->get<std::string>();
            auto slash = path.find('/');
            std::string head = path.substr(0, slash);
            for (GameObject* root : roots) {
                if (root->name() != head) continue;
                if (slash == std::string::npos) return Pick(root, ref, wanted);
                if (Transform* t = root->transform()->Find(path.substr(slash + 1)))
                    return Pick(t->gameObject(), ref, wanted);
            }
            return nullptr;
        }
        if (auto it = ref.find("local"); it != ref.end() && it->is_number_integer()) {
            auto id = it->get<int64_t>();
            if (id < 0 || id >= static_cast<int64_t>(locals.size())) return nullptr;
            GameObject* go = locals[id].get();
            if (!go) return nullptr;
            if (auto c = ref.find("c"); c != ref.end() && c->is_number_integer()) {
                auto index = c->get<int64_t>();
                auto& comps = go->Components();
                return index >= 0 && index < static_cast<int64_t>(comps.size()) ? comps[index].get()
                                                                                : nullptr;
            }
            return go;
        }
        if (auto it = ref.find("handle"); it != ref.end() && it->is_array() && it->size() == 2) {
            return ObjectTable::Get({(*it)[0].get<uint32_t>(), (*it)[1].get<uint32_t>()});
        }
        if (auto it = ref.find("template"); it != ref.end() && it->is_string()) {
            GameObject* t = AssetDatabase::LoadTemplate(it->get<std::string>());
            return Pick(t, ref, wanted);
        }
        if (auto it = ref.find("asset"); it != ref.end() && it->is_string()) {
            return AssetDatabase::LoadAsset(it->get<std::string>());
        }
        return nullptr;
    }
};

// The ids must be filled by Number before anything is written, because a target missing from the
// map is taken to lie outside the captured tree.
class CaptureContext : public ArchiveContext {
public:
    std::unordered_map<const GameObject*, int> ids;
    // The target must not be null, since the fallback reads its handle. A component inside the
    // tree is written as its object's number plus its index in the full component list, which
    // counts the Transform too.
    json WriteReference(Object* target) override {
        if (auto* go = dynamic_cast<GameObject*>(target)) {
            if (auto it = ids.find(go); it != ids.end()) return {{"local", it->second}};
        } else if (auto* c = dynamic_cast<Component*>(target)) {
            if (auto it = ids.find(c->gameObject()); it != ids.end()) {
                auto& comps = c->gameObject()->Components();
                for (size_t i = 0; i < comps.size(); ++i)
                    if (comps[i].get() == c) return {{"local", it->second}, {"c", i}};
            }
        }
        auto h = target->handle();
        return {{"handle", {h.index, h.generation}}};
    }
    Object* ResolveReference(const json&, const TypeInfo&, const std::string&) override { return nullptr; }
};

// Leaves the value alone when the key is missing, so callers pass in the current value as the
// default. The archive over an empty object is there only to borrow the conversion and error
// messages of Read.
template <typename T>
void Optional(const json& e, const char* key, T& out, const std::string& where) {
    auto it = e.find(key);
    if (it == e.end()) return;
    json dummy = json::object();
    Archive ar(dummy, true, nullptr, where);
    ar.Read(*it, out, key);
}

// Each value starts from what the object already has. A template instance with scale 2 and an
// entry that gives only a position therefore moves but keeps its scale.
void ApplyTransformFields(const json& e, GameObject* go, const std::string& where) {
    Transform* t = go->transform();
    Vector3 p = t->localPosition();
    float r = t->localRotation();
    Vector3 s = t->localScale();
    Optional(e, "position", p, where);
    Optional(e, "rotation", r, where);
    Optional(e, "scale", s, where);
    t->setLocalPosition(p);
    t->setLocalRotation(r);
    t->setLocalScale(s);
    bool active = go->activeSelf();
    Optional(e, "active", active, where);
    go->SetActive(active);
    int layer = go->layer();
    Optional(e, "layer", layer, where);
    go->setLayer(layer);
    std::string tag = go->tag();
    Optional(e, "tag", tag, where);
    go->setTag(tag);
}

// Builds one entry and, through recursion, its children. An unusable entry is logged and gives
// null, and the caller goes on with the next. A template entry returns early: it takes overrides
// for name, transform, active, layer and tag only.
GameObject* BuildEntry(const json& e, Scene* scene, Transform* parent, BuildContext& ctx,
                       std::vector<Archive::Fixup>& fixups, int& errors) {
    const std::string fileWhere = fmt::format("file '{}'", ctx.file);
    if (!e.is_object()) {
        Log::Errorf("{}: an object entry is not a JSON object", fileWhere);
        ++errors;
        return nullptr;
    }
    if (auto t = e.find("template"); t != e.end()) {
        if (!t->is_string()) {
            Log::Errorf("{}: 'template' must be a path", fileWhere);
            ++errors;
            return nullptr;
        }
        GameObject* original = AssetDatabase::LoadTemplate(t->get<std::string>());
        if (!original) {
            Log::Errorf("{}: template '{}' could not be loaded", fileWhere, t->get<std::string>());
            ++errors;
            return nullptr;
        }
        // Clone runs a Build of its own with a separate context, so links inside the template are
        // settled before it returns. Only the root of the clone is numbered here.
        GameObject* go = ObjectBuilder::Clone(original, scene, parent);
        std::string name = go->name();
        Optional(e, "name", name, fileWhere);
        go->setName(name);
        ApplyTransformFields(e, go, fileWhere);
        ctx.locals.push_back(Ref<GameObject>(go));
        return go;
    }
    std::string name = "GameObject";
    Optional(e, "name", name, fileWhere);
    GameObject* go = World::NewObject(scene, name);
    // Added before the children are built, so that numbers follow pre-order: a parent with two
    // leaf children gets 0 and they get 1 and 2. Capture counts the same way, and local references
    // depend on it.
    ctx.locals.push_back(Ref<GameObject>(go));
    // The parent is set before Path() is read, so messages show the full path, and before the
    // local values are applied.
    if (parent) go->transform()->SetParent(parent, false);
    const std::string where = fmt::format("file '{}': object '{}'", ctx.file, go->Path());
    ApplyTransformFields(e, go, where);

    if (auto comps = e.find("components"); comps != e.end()) {
        if (!comps->is_array()) {
            Log::Errorf("{}: 'components' must be an array", where);
            ++errors;
        } else {
            for (const json& ce : *comps) {
                // contains() comes first because reading a missing key from a const JSON object is
                // undefined behaviour.
                std::string typeName = ce.is_object() && ce.contains("type") && ce["type"].is_string()
                                           ? ce["type"].get<std::string>()
                                           : std::string();
                const TypeInfo* type = TypeRegistry::Find(typeName);
                // The type must be registered, have a factory and be a component. A failure costs
                // only this component, and the loop goes on with the next.
                if (!type || !type->factory || !type->IsSubclassOf(Component::StaticType())) {
                    Log::Errorf("{}: unknown component '{}'", where, typeName);
                    ++errors;
                    continue;
                }
                Component* c = go->AddComponent(*type);
                if (!c) continue;
                if (auto f = ce.find("fields"); f != ce.end()) {
                    // The entry is const, while the archive works on a JSON value it may change,
                    // so it gets a copy.
                    json fields = *f;
                    Archive ar(fields, true, &ctx, where + ": component " + typeName);
                    // Lets references in the fields wait in the shared list until Build has
                    // created all the objects.
                    ar.fixups = &fixups;
                    ar.errors = &errors;
                    c->Serialize(ar);
                }
            }
        }
    }
    if (auto kids = e.find("children"); kids != e.end()) {
        if (!kids->is_array()) {
            Log::Errorf("{}: 'children' must be an array", where);
            ++errors;
        } else {
            for (const json& ke : *kids) BuildEntry(ke, scene, go->transform(), ctx, fixups, errors);
        }
    }
    return go;
}

// Writes the keys that BuildEntry and ApplyTransformFields read. A new property has to be added on
// both sides, or clones will lose it.
void CaptureEntry(GameObject* go, CaptureContext& ctx, json& out) {
    out["name"] = go->name();
    out["active"] = go->activeSelf();
    out["layer"] = go->layer();
    out["tag"] = go->tag();
    Transform* t = go->transform();
    Vector3 p = t->localPosition(), s = t->localScale();
    out["position"] = {p.x, p.y, p.z};
    out["rotation"] = t->localRotation();
    out["scale"] = {s.x, s.y, s.z};
    json comps = json::array();
    for (auto& c : go->Components()) {
        // The Transform is already covered by position, rotation and scale, and a newly built
        // object has its own.
        if (dynamic_cast<Transform*>(c.get())) continue;
        json fields = json::object();
        Archive ar(fields, false, &ctx);
        c->Serialize(ar);
        comps.push_back({{"type", c->GetType().fullName}, {"fields", std::move(fields)}});
    }
    out["components"] = std::move(comps);
    json kids = json::array();
    for (Transform* child : t->Children()) {
        json k = json::object();
        CaptureEntry(child->gameObject(), ctx, k);
        kids.push_back(std::move(k));
    }
    out["children"] = std::move(kids);
}

// The id is the number of objects counted so far, so the root gets 0. Children must be visited in
// the order CaptureEntry writes them, or the numbers would name other objects in the copy.
void Number(GameObject* go, CaptureContext& ctx) {
    int id = static_cast<int>(ctx.ids.size());
    ctx.ids[go] = id;
    for (Transform* child : go->transform()->Children()) Number(child->gameObject(), ctx);
}

}  // namespace

std::vector<GameObject*> ObjectBuilder::Build(const json& entries, Scene* scene, Transform* parent,
                                              const std::string& file) {
    World::ActivationPause pause;
    BuildContext ctx;
    ctx.file = file;
    std::vector<Archive::Fixup> fixups;
    int errors = 0;
    std::vector<GameObject*> roots;
    if (!entries.is_array()) {
        Log::Errorf("file '{}': expected an array of objects", file);
        return roots;
    }
    for (const json& e : entries)
        if (GameObject* go = BuildEntry(e, scene, parent, ctx, fixups, errors)) {
            roots.push_back(go);
            ctx.roots.push_back(go);
        }
    for (auto& f : fixups) {
        Object* target = ctx.ResolveReference(f.ref, *f.wanted, f.where);
        if (target && !f.assign(target))
            Log::Errorf("{}: reference {} is a {}, not a {}", f.where, f.ref.dump(),
                        target->GetType().fullName, f.wanted->fullName);
    }
    return roots;
}

json ObjectBuilder::Capture(GameObject* root) {
    CaptureContext ctx;
    // Has to come before CaptureEntry, because a component may refer to an object that is written
    // later and needs its number by then.
    Number(root, ctx);
    json entry = json::object();
    CaptureEntry(root, ctx, entry);
    return entry;
}

// Only what Serialize and the entry keys cover reaches the copy; other members start at their
// defaults. The copy is not activated here, which is left to the caller. The text "copy of" and
// the name stand in for a file name in log messages.
GameObject* ObjectBuilder::Clone(GameObject* original, Scene* scene, Transform* parent) {
    if (!original) return nullptr;
    json entries = json::array({Capture(original)});
    auto roots = Build(entries, scene, parent, "copy of " + original->name());
    return roots.empty() ? nullptr : roots.front();
}

GameObject* Instantiate(GameObject* original, Transform* parent) {
    if (!original) {
        Log::Error("Instantiate: the object to copy is null");
        return nullptr;
    }
    // The copy goes into the parent's scene, or the active one without a parent. If that gives
    // none, a new scene is created to own it.
    Scene* scene = parent ? parent->gameObject()->scene() : World::ActiveScene();
    if (!scene) scene = World::CreateScene("Untitled");
    GameObject* copy = ObjectBuilder::Clone(original, scene, parent);
    if (!copy) return nullptr;
    // Renamed before activation, so Awake already sees the name with "(Clone)".
    copy->setName(original->name() + "(Clone)");
    World::Activate(copy);
    return copy;
}

GameObject* Instantiate(GameObject* original, Vector3 position, float rotation, Transform* parent) {
    if (!original) {
        Log::Error("Instantiate: the object to copy is null");
        return nullptr;
    }
    Scene* scene = parent ? parent->gameObject()->scene() : World::ActiveScene();
    if (!scene) scene = World::CreateScene("Untitled");
    GameObject* copy = ObjectBuilder::Clone(original, scene, parent);
    if (!copy) return nullptr;
    copy->setName(original->name() + "(Clone)");
    // Replaces the pose copied from the original, and does so before activation, so that Awake and
    // OnEnable see the final position and rotation.
    copy->transform()->setPosition(position);
    copy->transform()->setRotation(rotation);
    World::Activate(copy);
    return copy;
}

// Moves the whole tree and not just the object given: passing a child takes its root, and with it
// the siblings, to the persistent scene.
void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject* root = object->transform()->root()->gameObject();
    World::MoveToScene(root, World::PersistentScene());
}

}  // namespace Engine
