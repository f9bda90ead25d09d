/*
 * Runs the loader combinators over an in-memory source of string handles, so no bundle or network
 * is involved. A test sets how each name behaves in `Source::modes`, subscribes through a
 * combinator with `Watch`, calls `Deliver` for the names that are Later, and compares what arrived
 * with the source's load and disposal counters. The source's callbacks and the disposals of its
 * handles keep a plain pointer to it, so a source has to outlive its loaders and handles; the
 * tests declare it first or use the fixture's.
 */
#include "lib/assetbundle/ResourceLoader.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>

#include "engine/base/Log.h"
#include "lib/foundation/config/BasicConfig.h"
#include "tests/support/EngineHarness.h"

using namespace Zelk::AssetBundle;
using Handle = DisposableResourcePtr<std::string>;
using Handles = ResourceHandles<std::string>;
using Engine::Rx::Observable;
using Engine::Rx::ObserverPtr;

namespace {

// A source of "value of NAME" handles whose names behave as their mode says: Now (at once, the
// default), Later (when the test calls Deliver), Missing (none) or Fail (the stream's error). It
// counts loads and disposals, and keeps the order of the disposals.
struct Source {
    enum Mode { Now, Later, Missing, Fail };
    std::map<std::string, Mode> modes;
    // `loads` counts copies made, not requests: a Missing or Fail name never raises it, and a
    // Later name raises it only on delivery.
    std::map<std::string, int> loads, disposed;
    std::vector<std::string> disposals;
    // One observer per subscription to a Later stream, so the size of a list tells how many loads
    // reached the source.
    std::map<std::string, std::vector<ObserverPtr<Handle>>> waiting;
    std::function<void(const std::string&)> onDispose;  // runs inside a resource's disposal

    Mode ModeOf(const std::string& name) const {
        auto it = modes.find(name);
        return it == modes.end() ? Now : it->second;
    }
    Handle Make(const std::string& name) {
        ++loads[name];
        return DisposableResource::Create<std::string>(
            [this, name] {
                // Counted before the callback runs, so a callback that goes back into the loader
                // finds this disposal already recorded, ahead of those it causes itself.
                ++disposed[name];
                disposals.push_back(name);
                if (onDispose) onDispose(name);
            },
            [name] { return "value of " + name; });
    }
    Handle Sync(const std::string& name) {
        if (ModeOf(name) == Fail) throw std::runtime_error("cannot load " + name);
        // Later matters to `Async` only; a synchronous load of such a name makes its copy at once.
        return ModeOf(name) == Missing ? nullptr : Make(name);
    }
    Observable<Handle> Async(const std::string& name) {
        switch (ModeOf(name)) {
            case Fail:
                return Observable<Handle>::Throw(std::runtime_error("cannot load " + name));
            case Later:
                // The observer is parked on subscription, and ending the subscription does not
                // take it out of the list.
                return Observable<Handle>::Create([this, name](const ObserverPtr<Handle>& o) {
                    waiting[name].push_back(o);
                    return Engine::Rx::Disposable::Empty;
                });
            default:
                // Now and Missing both end here. `Sync` runs during the call, so the copy is made
                // and counted even before anyone subscribes.
                return Observable<Handle>::Return(Sync(name));
        }
    }
    // The Later loads of `name` arrive, each with a copy of its own; or fail.
    void Deliver(const std::string& name, bool fail = false) {
        // The list is moved out and its entry erased first: an observer that loads the same name
        // again while the loop runs starts a new list instead of growing the one being walked.
        auto list = std::move(waiting[name]);
        waiting.erase(name);
        for (auto& o : list) {
            if (fail) {
                // A failed load makes no copy, so neither counter moves for it.
                o->OnError(std::make_exception_ptr(std::runtime_error("late failure of " + name)));
                continue;
            }
            o->OnNext(Make(name));
            o->OnCompleted();
        }
    }
    // Both callbacks are given on purpose: the one-callback factory would compute every load at
    // the call and Later could not be played.
    ResourceLoaderPtr<std::string> Loader() {
        return ResourceLoader::Create<std::string>([this](const std::string& n) { return Async(n); },
                                                   [this](const std::string& n) { return Sync(n); });
    }
};

// A source that has a multi-name load of its own, counting its calls.
struct OptimizedSource : IOptimizedResourceLoader<std::string> {
    Source* inner;
    int multiCalls = 0;
    std::vector<std::string> lastNames;
    explicit OptimizedSource(Source* s) : inner(s) {}
    Observable<Handle> LoadAsync(const std::string& name) override { return inner->Async(name); }
    Handle Load(const std::string& name) override { return inner->Sync(name); }
    // Goes through `Sync`, so the answer comes at once even for Later names, and a Fail name
    // throws out of this call instead of failing the stream. `lastNames` is replaced on every
    // call, also by an empty list.
    Observable<Handles> LoadAsync(const std::vector<std::string>& names) override {
        ++multiCalls;
        lastNames = names;
        Handles out;
        for (const auto& n : names) out.push_back(inner->Sync(n));
        return Observable<Handles>::Return(out);
    }
};

// What one subscription to a load brought.
template <typename V>
struct Got {
    // Two kinds of nothing: an empty optional means no value arrived, while an optional holding a
    // null handle means the load ended with none.
    std::optional<V> value;
    std::optional<std::string> error;
    bool completed = false;
};
template <typename V>
std::shared_ptr<Got<V>> Watch(const Observable<V>& stream) {
    // The callbacks share the record, so a delivery that comes after `Watch` has returned still
    // has a place to go. The result of Subscribe is dropped; the tests count on deliveries
    // arriving all the same.
    auto got = std::make_shared<Got<V>>();
    stream.Subscribe([got](const V& v) { got->value = v; },
                     [got](std::exception_ptr e) {
                         try {
                             std::rethrow_exception(e);
                         } catch (const std::exception& x) {
                             got->error = x.what();
                         }
                     },
                     [got] { got->completed = true; });
    return got;
}

// A null handle becomes "none" and keeps its place, so one comparison checks both values and
// order.
std::vector<std::string> Values(const Handles& handles) {
    std::vector<std::string> out;
    for (const auto& h : handles) out.push_back(h ? h->Value() : "none");
    return out;
}

class ResourceLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { Zelk::BasicConfig::SetDebugModeOverride(false); }
    void TearDown() override { Zelk::BasicConfig::SetDebugModeOverride(std::nullopt); }
    Engine::Testing::EngineHarness h;
    Source source;
};

TEST_F(ResourceLoaderTest, MultiNameLoadKeepsTheOrderOfTheNamesAndDisposesWhatArrivedWhenOneFails) {
    auto loader = source.Loader();
    // a has no mode and is therefore Now: it arrives before b although it is named after it.
    source.modes = {{"b", Source::Later}, {"c", Source::Missing}};
    auto got = Watch(ResourceLoader::LoadAsync(loader, {"b", "a", "c"}));
    EXPECT_FALSE(got->value);  // a arrived first; b is still on its way
    source.Deliver("b");
    ASSERT_TRUE(got->value);
    EXPECT_EQ(Values(*got->value), (std::vector<std::string>{"value of b", "value of a", "none"}));
    EXPECT_TRUE(got->completed);
    // No names must still bring one value, an empty list; a stream that merely completed would
    // leave the optional empty.
    EXPECT_TRUE(Watch(ResourceLoader::LoadAsync(loader, {}))->value->empty());

    // Table: the failing name comes before or after the others arrive.
    for (bool failLate : {false, true}) {
        SCOPED_TRACE(failLate ? "late failure" : "failure at once");
        source.disposed.clear();
        // With y failing at once, x is delivered to a load that has already failed; with y failing
        // late, x has arrived and is waiting for y. Its copy must be disposed in both rows.
        source.modes = {{"x", Source::Later}, {"y", failLate ? Source::Later : Source::Fail}};
        auto failed = Watch(ResourceLoader::LoadAsync(loader, {"z", "x", "y"}));
        source.Deliver("x");
        if (failLate) source.Deliver("y", true);
        EXPECT_TRUE(failed->error);
        EXPECT_FALSE(failed->value);
        EXPECT_EQ(source.disposed["z"], 1);
        EXPECT_EQ(source.disposed["x"], 1);
    }

    // An optimized source answers for itself, in one call.
    auto optimized = std::make_shared<OptimizedSource>(&source);
    source.modes.clear();
    Watch(ResourceLoader::LoadAsync<std::string>(optimized, {"p", "q"}));
    EXPECT_EQ(optimized->multiCalls, 1);
}

TEST_F(ResourceLoaderTest, IfThenElseRoutesEachNameAndPutsTheHandlesBack) {
    Source other;
    auto then = std::make_shared<OptimizedSource>(&source);
    auto routed =
        ResourceLoader::If<std::string>([](const std::string& n) { return n == "b"; }, then, other.Loader());
    auto got = Watch(routed->LoadAsync(std::vector<std::string>{"a", "b", "c"}));
    ASSERT_TRUE(got->value);
    EXPECT_EQ(Values(*got->value), (std::vector<std::string>{"value of a", "value of b", "value of c"}));
    // The optimized side gets its share as one list holding only the names routed to it.
    EXPECT_EQ(then->lastNames, std::vector<std::string>{"b"});
    EXPECT_EQ(source.loads["b"], 1);
    EXPECT_EQ(other.loads["a"] + other.loads["c"], 2);
    EXPECT_EQ(source.loads["a"], 0);
    EXPECT_EQ(routed->Load("b")->Value(), "value of b");
    EXPECT_EQ(Watch(routed->LoadAsync(std::string("a")))->value.value()->Value(), "value of a");
    // One load from the list above and one from the single-name call.
    EXPECT_EQ(other.loads["a"], 2);

    // One side failing disposes the other side's handles.
    source.disposed.clear();
    // b is answered at once by the other side, so its handle already exists when c fails.
    other.modes = {{"c", Source::Fail}};
    auto failed = Watch(routed->LoadAsync(std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(failed->error);
    EXPECT_EQ(source.disposed["b"], 1);
}

TEST_F(ResourceLoaderTest, CachedLoaderSharesOneCopyOwnedByItsFirstCaller) {
    auto cached = ResourceLoader::ToCacheLoader(source.Loader());
    source.modes = {{"a", Source::Later}};
    auto stream = cached->LoadAsync("a");
    auto first = Watch(stream);
    auto alsoFirst = Watch(stream);  // the same stream: one source load, shared
    auto racing = Watch(cached->LoadAsync("a"));
    // Three subscriptions but two LoadAsync calls: while nothing is cached, each call costs one
    // source load, however many subscribe to its stream.
    EXPECT_EQ(source.waiting["a"].size(), 2u);
    source.Deliver("a");
    ASSERT_TRUE(first->value && alsoFirst->value && racing->value);
    // Compares the handles themselves, not their text: both subscribers got the same one.
    EXPECT_EQ(*first->value, *alsoFirst->value);
    // The race: the second copy is disposed, its caller gets the cached one.
    EXPECT_EQ(source.disposed["a"], 1);
    EXPECT_EQ((*racing->value)->Value(), "value of a");
    auto late = Watch(stream);  // replayed to a late subscriber
    EXPECT_EQ(*late->value, *first->value);

    auto fromCache = Watch(cached->LoadAsync("a"));
    // Still the two copies of the race; the third LoadAsync was answered from the table.
    EXPECT_EQ(source.loads["a"], 2);
    (*fromCache->value)->Dispose();
    (*racing->value)->Dispose();
    EXPECT_EQ(source.disposed["a"], 1) << "handles from the cache give back nothing";
    EXPECT_EQ(cached->CachedCount(), 1u);
    (*first->value)->Dispose();
    EXPECT_EQ(source.disposed["a"], 2) << "the first caller's handle releases the copy";
    EXPECT_EQ(cached->CachedCount(), 0u);

    // Synchronous loads; UnloadAll forgets the table but leaves the first handle's copy loaded.
    EXPECT_THROW(cached->Load(""), Zelk::ArgumentNullException);
    try {
        cached->Load("");
    } catch (const Zelk::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "name");
    }
    Handle owner = cached->Load("s");
    // This handle is a temporary dropped at the end of the statement; coming from the cache, it
    // must not release the copy that `owner` holds.
    EXPECT_EQ(cached->Load("s")->Value(), "value of s");
    EXPECT_EQ(source.loads["s"], 1);
    cached->UnloadAll();
    EXPECT_EQ(cached->CachedCount(), 0u);
    EXPECT_EQ(source.disposed["s"], 0);
    owner->Dispose();
    EXPECT_EQ(source.disposed["s"], 1);
    source.modes = {{"m", Source::Missing}};
    EXPECT_EQ(cached->Load("m"), nullptr);
}

TEST_F(ResourceLoaderTest, RefCountLoaderDisposesTheCopyWithItsLastHandle) {
    auto counted = ResourceLoader::ToRefCountLoader(source.Loader());
    source.modes = {{"a", Source::Later}};
    auto one = Watch(counted->LoadAsync("a"));
    auto two = Watch(counted->LoadAsync("a"));
    EXPECT_EQ(source.waiting["a"].size(), 2u) << "both load from the source";
    source.Deliver("a");
    ASSERT_TRUE(one->value && two->value);
    EXPECT_EQ(source.disposed["a"], 1) << "the second copy to arrive is disposed";
    EXPECT_EQ(counted->CachedCount(), 1u);
    auto three = Watch(counted->LoadAsync("a"));  // cached: no source load
    EXPECT_EQ(source.loads["a"], 2);
    (*one->value)->Dispose();
    (*three->value)->Dispose();
    (*one->value)->Dispose();  // twice: once
    // Three shares were out: `one`, `two` and `three`. Two are given back and the repeated Dispose
    // must not count, or the last share would go and this would be 2. The 1 is the copy that lost
    // the race.
    EXPECT_EQ(source.disposed["a"], 1);
    EXPECT_EQ((*two->value)->Value(), "value of a");
    (*two->value)->Dispose();
    EXPECT_EQ(source.disposed["a"], 2);
    EXPECT_EQ(counted->CachedCount(), 0u);

    // A handle dropped without Dispose gives its share back too.
    { Handle dropped = counted->Load("d"); }
    EXPECT_EQ(source.disposed["d"], 1);
    EXPECT_EQ(counted->CachedCount(), 0u);

    // Nothing found: none and the warning naming it.
    source.modes = {{"m", Source::Missing}};
    std::vector<std::string> warnings;
    const int id = Engine::Log::AddListener([&](Engine::LogLevel level, std::string_view line) {
        if (level == Engine::LogLevel::Warning) warnings.emplace_back(line);
    });
    auto missing = Watch(counted->LoadAsync("m"));
    EXPECT_EQ(counted->Load("m"), nullptr);
    // The listener writes to a local vector, so it is removed before that vector goes out of
    // scope.
    Engine::Log::RemoveListener(id);
    ASSERT_TRUE(missing->value);
    // The stream succeeded and its value is a null handle; a missing resource is not an error.
    EXPECT_EQ(*missing->value, nullptr);
    EXPECT_EQ(warnings, (std::vector<std::string>{"resource is not found!:m", "resource is not found!:m"}));

    try {
        // std::string has no ResourceType, so the overload that deduces the type from the loader
        // drops out and the one taking the resource type is chosen.
        ResourceLoader::ToRefCountLoader<std::string>(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Zelk::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "source");
    }
}

TEST_F(ResourceLoaderTest, RefCountMultiLoadTakesCachedHandlesAtOnceAndGivesEverythingBackOnFailure) {
    auto optimized = std::make_shared<OptimizedSource>(&source);
    auto counted = ResourceLoader::ToRefCountLoader<std::string>(optimized);
    Handle held = counted->Load("a");
    auto got = Watch(counted->LoadAsync(std::vector<std::string>{"b", "a", "c"}));
    ASSERT_TRUE(got->value);
    EXPECT_EQ(Values(*got->value), (std::vector<std::string>{"value of b", "value of a", "value of c"}));
    EXPECT_EQ(optimized->lastNames, (std::vector<std::string>{"b", "c"})) << "only the names not cached";
    EXPECT_EQ(source.loads["a"], 1);
    Watch(counted->LoadAsync(std::vector<std::string>{"a"}));
    EXPECT_EQ(optimized->lastNames, std::vector<std::string>{}) << "asked also with no names left";
    // Gives back the only shares of b and c but just one share of a, which `held` keeps loaded.
    for (auto& h : *got->value) h->Dispose();
    EXPECT_EQ(source.disposed["b"] + source.disposed["c"], 2);
    EXPECT_EQ(source.disposed["a"], 0) << "still held";

    // The rest failing: the cached name's handle taken for this load is given back.
    Source plain;
    auto counted2 = ResourceLoader::ToRefCountLoader(plain.Loader());
    Handle kept = counted2->Load("k");
    plain.modes = {{"x", Source::Later}, {"f", Source::Later}};
    auto failed = Watch(counted2->LoadAsync(std::vector<std::string>{"k", "x", "f"}));
    // x has arrived while f is still out, so the unfinished load alone holds it when f fails.
    plain.Deliver("x");
    plain.Deliver("f", true);
    EXPECT_TRUE(failed->error);
    EXPECT_EQ(plain.disposed["x"], 1);
    EXPECT_EQ(plain.disposed["k"], 0);
    kept->Dispose();
    EXPECT_EQ(plain.disposed["k"], 1) << "the failed load's share of k was given back";
    EXPECT_EQ(counted2->CachedCount(), 0u);
}

TEST_F(ResourceLoaderTest, UnloadAllForcesEveryCopyOutAndDisposalMayComeBackIntoTheLoader) {
    auto counted = ResourceLoader::ToRefCountLoader(source.Loader());
    // A resource whose disposal uses the loader again: a lock held during disposal would hang here.
    std::vector<Handle> reloaded;
    source.onDispose = [&](const std::string& name) {
        // The handle is kept in `reloaded`; dropped here, it would give back its only share and
        // "side" would leave the table again.
        if (name == "a") reloaded.push_back(counted->Load("side"));
        if (name == "b") counted->UnloadAll();
    };
    Handle a = counted->Load("a");
    Handle b = counted->Load("b");
    Handle b2 = counted->Load("b");
    a->Dispose();
    ASSERT_EQ(reloaded.size(), 1u);
    EXPECT_EQ(counted->CachedCount(), 2u);  // b and side
    // Disposing b calls UnloadAll from within this UnloadAll. The nested call must not dispose a
    // copy a second time, hence exactly three disposals: a, b and side. The order of the last two
    // is left open, so only the first is compared.
    counted->UnloadAll();
    EXPECT_EQ(counted->CachedCount(), 0u);
    ASSERT_EQ(source.disposals.size(), 3u);
    EXPECT_EQ(source.disposals[0], "a");
    EXPECT_EQ(source.disposed["b"], 1);
    EXPECT_EQ(source.disposed["side"], 1);
    EXPECT_EQ(b2->Value(), "value of b") << "handles still out keep the old value";
    b->Dispose();
    b2->Dispose();
    // The two shares returned after the forced unload find the copy already disposed and must not
    // dispose it again.
    EXPECT_EQ(source.disposed["b"], 1);
}

TEST_F(ResourceLoaderTest, TheNameListingLineIsWrittenInDebugModeOnly) {
    auto counted = ResourceLoader::ToRefCountLoader(source.Loader());
    // Each name is written as ", name" between "{ " and " }", so an empty table leaves two spaces
    // and one name gives "{ , a }".
    EXPECT_EQ(counted->CachedNamesLine(), "{  }");
    Handle a = counted->Load("a");
    EXPECT_EQ(counted->CachedNamesLine(), "{ , a }");
    // In the order the names were cached, whatever the table's own order; one cached again goes last.
    std::vector<Handle> more;
    for (const char* n : {"zeta", "b", "m", "c", "y", "d"}) more.push_back(counted->Load(n));
    EXPECT_EQ(counted->CachedNamesLine(), "{ , a, zeta, b, m, c, y, d }");
    // `more[1]` is the only handle of b, so disposing it removes the entry, and the next load
    // caches b anew at the end.
    more[1]->Dispose();
    more[1] = counted->Load("b");
    EXPECT_EQ(counted->CachedNamesLine(), "{ , a, zeta, m, c, y, d, b }");
    // Leaves a as the only cached name, which fixes the line expected below.
    for (auto& h : more) h->Dispose();
    std::vector<std::string> lines;
    const int id = Engine::Log::AddListener([&](Engine::LogLevel, std::string_view line) {
        if (line.starts_with("{ ")) lines.emplace_back(line);
    });
    Zelk::BasicConfig::SetDebugModeOverride(false);
    Watch(counted->LoadAsync("a"));
    Zelk::BasicConfig::SetDebugModeOverride(true);
    Watch(counted->LoadAsync("a"));
    Zelk::BasicConfig::SetDebugModeOverride(false);
    Engine::Log::RemoveListener(id);
    // One line from two loads of a cached name: the first ran with debug mode off, the second with
    // it on.
    EXPECT_EQ(lines, std::vector<std::string>{"{ , a }"});
}

TEST_F(ResourceLoaderTest, AnonymousLoadersOverOneCallback) {
    int calls = 0;
    auto loader = ResourceLoader::Create<std::string>([&](const std::string& n) {
        ++calls;
        return DisposableResource::Create<std::string>([] {}, [n] { return n + "!"; });
    });
    auto stream = loader->LoadAsync("x");
    // Nobody has subscribed yet, so the one call can only come from LoadAsync itself.
    EXPECT_EQ(calls, 1) << "computed when LoadAsync is called";
    EXPECT_EQ(Watch(stream)->value.value()->Value(), "x!");
    EXPECT_EQ(loader->Load("y")->Value(), "y!");
}

}  // namespace

TEST_F(ResourceLoaderTest, EveryCombinatorRefusesAMissingArgumentByName) {
    auto loader = source.Loader();
    auto pred = [](const std::string&) { return true; };
    auto sync = [](const std::string&) { return Handle(); };
    auto async = [](const std::string&) { return Observable<Handle>::Return(nullptr); };
    // Each row leaves out exactly one argument and passes valid ones for the rest, so the name in
    // the exception shows which check fired.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"source", [] { ResourceLoader::ToCacheLoader<std::string>(nullptr); }},
        {"source", [] { ResourceLoader::ToRefCountLoader<std::string>(nullptr); }},
        {"pred", [&] { ResourceLoader::If<std::string>(nullptr, loader, loader); }},
        {"then", [&] { ResourceLoader::If<std::string>(pred, nullptr, loader); }},
        {"else_", [&] { ResourceLoader::If<std::string>(pred, loader, nullptr); }},
        {"loadSync", [] { ResourceLoader::Create<std::string>(nullptr); }},
        {"loadAsync", [&] { ResourceLoader::Create<std::string>(nullptr, sync); }},
        {"loadSync", [&] { ResourceLoader::Create<std::string>(async, nullptr); }},
        {"src", [] { ResourceLoader::LoadAsync<std::string>(nullptr, {"a"}); }},
    };
    for (const auto& [param, call] : cases) {
        SCOPED_TRACE(param);
        try {
            call();
            // Reached only when the call did not throw; it marks the row as failed and lets the
            // loop go on to the remaining rows.
            ADD_FAILURE() << "no error";
        } catch (const Zelk::ArgumentNullException& e) {
            EXPECT_EQ(e.ParamName(), param);
        }
    }
}
