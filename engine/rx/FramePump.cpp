/*
 * Keeps the tickers of each frame phase in file-wide lists and runs them when that phase is
 * pumped. Stopping a ticker, by its handle, its own result or an exception, only sets a flag; a
 * later sweep in Pump or Add takes it off the list. Tickers added during their phase's pump wait
 * in a second list, which is merged when the loop ends. Nothing here is locked.
 */
#include "engine/rx/FramePump.h"

#include <exception>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/rx/UnhandledError.h"

namespace Engine::Rx {
namespace {

using TickerList = std::vector<std::shared_ptr<FrameTicker>>;

struct Phase {
    const char* name;
    TickerList items;
    TickerList added;  // during the pump
    bool running = false;
};

// Must follow the order of FramePhase, whose values index this array.
Phase phases[] = {{"FixedUpdate", {}, {}, false},
                  {"Update", {}, {}, false},
                  {"LateUpdate", {}, {}, false},
                  {"EndOfFrame", {}, {}, false}};

Phase& Of(FramePhase p) {
    return phases[static_cast<int>(p)];
}

// Moves stopped tickers out of items; the caller destroys them once the lists are consistent,
// because their destructors may end or start other subscriptions.
TickerList TakeStopped(TickerList& items) {
    // Compacts in place and keeps the order. With A, stopped B, C: B moves to stopped, C moves to
    // slot 1, and resize drops the emptied last slot.
    TickerList stopped;
    size_t w = 0;
    for (size_t r = 0; r < items.size(); ++r) {
        if (items[r]->IsStopped()) {
            stopped.push_back(std::move(items[r]));
        } else {
            if (w != r) items[w] = std::move(items[r]);
            ++w;
        }
    }
    items.resize(w);
    return stopped;
}

void Pump(FramePhase which) {
    Phase& phase = Of(which);
    // A nested pump of the same phase would tick items twice and clear running under the outer
    // loop. Pumping another phase from a tick is allowed.
    if (phase.running) {
        Log::Errorf("Rx: FramePump::{} called from inside itself; ignored", phase.name);
        return;
    }
    phase.running = true;
    // Nothing is added to or removed from items while running, so indexing stays valid.
    const size_t n = phase.items.size();
    for (size_t i = 0; i < n; ++i) {
        // The reference stays valid even if the ticker stops itself, since the list owns it until
        // the sweep.
        FrameTicker& ticker = *phase.items[i];
        // An earlier ticker may have stopped this one during the same pump.
        if (ticker.IsStopped()) continue;
        try {
            if (!ticker.Tick()) ticker.Stop();
        } catch (...) {
            ticker.Stop();
            UnhandledError::Report(std::current_exception(), "exception in a frame stream");
        }
    }
    // Cleared before stopped is destroyed at return, so a destructor that calls Add appends
    // straight to the merged list.
    phase.running = false;
    TickerList stopped = TakeStopped(phase.items);
    for (auto& t : phase.added) {
        if (t->IsStopped()) {
            stopped.push_back(std::move(t));
        } else {
            phase.items.push_back(std::move(t));
        }
    }
    phase.added.clear();
}

class TickerHandle final : public IDisposable {
public:
    explicit TickerHandle(std::weak_ptr<FrameTicker> t) : ticker(std::move(t)) {}
    void Dispose() override {
        // The handle does not keep the ticker alive; once the pump has dropped it, Dispose does
        // nothing.
        if (auto t = ticker.lock()) t->Stop();
        ticker.reset();
    }

private:
    std::weak_ptr<FrameTicker> ticker;
};

}  // namespace

void FramePump::FixedUpdate() {
    Pump(FramePhase::FixedUpdate);
}
void FramePump::Update() {
    Pump(FramePhase::Update);
}
void FramePump::LateUpdate() {
    Pump(FramePhase::LateUpdate);
}
void FramePump::EndOfFrame() {
    Pump(FramePhase::EndOfFrame);
}

void FramePump::Reset() {
    for (Phase& phase : phases) {
        // The running loop still indexes items, so its tickers are only stopped here and swept
        // when that pump ends.
        if (phase.running) {
            for (auto& t : phase.items) t->Stop();
            for (auto& t : phase.added) t->Stop();
            continue;
        }
        // Swapped out first, so ticker destructors find empty lists.
        TickerList dropped;
        dropped.swap(phase.items);
        TickerList droppedAdded;
        droppedAdded.swap(phase.added);
    }
}

DisposablePtr FramePump::Add(FramePhase which, std::shared_ptr<FrameTicker> ticker) {
    Phase& phase = Of(which);
    // Taken before ticker is moved into a list.
    std::weak_ptr<FrameTicker> weak = ticker;
    if (phase.running) {
        phase.added.push_back(std::move(ticker));
    } else {
        // Disposed tickers are swept whenever the list would grow, so subscribing and disposing
        // between pumps cannot pile them up.
        TickerList stopped;
        // With capacity 4, four items and two stopped, the sweep leaves two and the push makes
        // three without growing. The swept tickers are destroyed after the push.
        if (phase.items.size() == phase.items.capacity()) stopped = TakeStopped(phase.items);
        phase.items.push_back(std::move(ticker));
    }
    return std::make_shared<TickerHandle>(std::move(weak));
}

size_t FramePump::ActiveCount(FramePhase which) {
    const Phase& phase = Of(which);
    size_t count = 0;
    // Stopped tickers can linger until a sweep, so the list size would overcount.
    for (auto& t : phase.items) count += t->IsStopped() ? 0 : 1;
    for (auto& t : phase.added) count += t->IsStopped() ? 0 : 1;
    return count;
}

}  // namespace Engine::Rx
