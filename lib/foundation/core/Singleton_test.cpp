/*
 * Checks the two singleton bases: components registered through a weak handle, and plain objects
 * made on first access. The component tests run in an engine harness and step frames where
 * destruction is deferred. The plain-object tests need no engine world and count constructor runs
 * or capture error log lines. Registrations are static per type, so each scenario has its own
 * type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "lib/foundation/core/SingletonClass.h"
#include "lib/foundation/core/SingletonComponent.h"
#include "tests/support/EngineHarness.h"

namespace Zelk::Tests {

class Manager : public SingletonComponent<Manager> {
    ENGINE_TYPE(Manager, SingletonComponent<Manager>, "Zelk.Tests.Manager")
public:
    int awakeCalls = 0;
    void Awake() override {
        // The base call does the registering; without it Instance would stay null for components
        // added by hand.
        SingletonComponent::Awake();
        ++awakeCalls;
    }
};

struct Model : SingletonClass<Model> {
    static inline int made = 0;
    Model() { ++made; }
};

// Its name is derived from the C++ type, as it declares no FullName.
struct Broken : SingletonClass<Broken> {
    Broken() { throw std::runtime_error("no"); }
};

// FullName replaces the derived name in the log. Throwing an int shows that failures other than
// std::exception are caught as well.
struct Named : SingletonClass<Named> {
    static constexpr const char* FullName = "Plume.Named";
    Named() { throw 1; }
};

class SingletonComponentTest : public ::testing::Test {
protected:
    Engine::Testing::EngineHarness h;
};

TEST_F(SingletonComponentTest, FirstToWakeIsRegisteredUntilDestroyed) {
    EXPECT_EQ(Manager::Instance(), nullptr);
    auto* inactive = Engine::GameObject::Create("inactive");
    inactive->SetActive(false);
    // Awake does not run while the object is inactive, so nothing is registered yet.
    auto* sleeping = inactive->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), nullptr) << "registration happens at wake-up, not at creation";

    auto* first = Engine::GameObject::Create("a")->AddComponent<Manager>();
    // Awake finds a live registration and leaves it, yet the component still wakes normally.
    auto* second = Engine::GameObject::Create("b")->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), first);
    EXPECT_EQ(second->awakeCalls, 1);
    h.Step();
    EXPECT_EQ(Manager::Instance(), first);
    EXPECT_FALSE(second->IsDestroyRequested()) << "a second one is left alone";

    Engine::Object::Destroy(first->gameObject());
    // Destroy is carried out during the step, after which the weak handle reads null. The second
    // component has already had its Awake, so it does not register again.
    h.Step();
    EXPECT_EQ(Manager::Instance(), nullptr) << "the second does not take over by itself";

    inactive->SetActive(true);  // wakes up now, nothing registered: it takes the place
    EXPECT_EQ(Manager::Instance(), sleeping);
}

TEST_F(SingletonComponentTest, CreateInstanceMakesOnePersistentObjectNamedByType) {
    Manager* made = Manager::CreateInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Manager::CreateInstance(), made);
    EXPECT_EQ(Manager::Instance(), made);
    EXPECT_EQ(made->gameObject()->name(), "Zelk.Tests.Manager");
    EXPECT_EQ(made->gameObject()->scene(), Engine::World::PersistentScene());
    EXPECT_EQ(made->awakeCalls, 1);
    // Counting root objects shows that the repeated CreateInstance left no spare object behind.
    int named = 0;
    for (auto* go : made->gameObject()->scene()->GetRootGameObjects())
        if (go->name() == "Zelk.Tests.Manager") ++named;
    EXPECT_EQ(named, 1);
}

TEST_F(SingletonComponentTest, ImmediateTeardownClearsTheRegistration) {
    Manager* made = Manager::CreateInstance();
    // No step follows, so the registration must clear during the call itself, and CreateInstance
    // can then build a new component.
    Engine::Object::DestroyImmediate(made->gameObject());
    EXPECT_EQ(Manager::Instance(), nullptr);
    EXPECT_NE(Manager::CreateInstance(), nullptr);
}

TEST(SingletonClassTest, MadeOnceOnFirstAccess) {
    EXPECT_EQ(Model::made, 0);
    Model* m = Model::Instance();
    ASSERT_NE(m, nullptr);
    // The second access returns the stored pointer, so the constructor count stays at 1.
    EXPECT_EQ(Model::Instance(), m);
    EXPECT_EQ(Model::made, 1);
}

TEST(SingletonClassTest, FailedCreationLogsFullNameIsNothing) {
    std::vector<std::string> errors;
    int id = Engine::Log::AddListener([&](Engine::LogLevel level, std::string_view line) {
        if (level == Engine::LogLevel::Error) errors.emplace_back(line);
    });
    EXPECT_EQ(Broken::Instance(), nullptr);
    EXPECT_EQ(Named::Instance(), nullptr);
    // The listener refers to the local vector, so it is removed before that goes out of scope.
    Engine::Log::RemoveListener(id);
    // The message is joined to the name without a space.
    EXPECT_EQ(errors, (std::vector<std::string>{"Zelk.Tests.Brokenis nothing", "Plume.Namedis nothing"}));
}

}  // namespace Zelk::Tests
