/*
 * Two flags and a count decide when the underlying goes: the holder's Dispose and each share's
 * release both end in DisposeUnderlyingIfDone, which acts once.
 */
#include "engine/rx/RefCountDisposable.h"

#include <utility>

#include "engine/rx/Disposable.h"

namespace Engine::Rx {

class RefCountShare final : public IDisposable {
public:
    explicit RefCountShare(std::shared_ptr<RefCountDisposable> p) : parent(std::move(p)) {}
    ~RefCountShare() override { Dispose(); }
    void Dispose() override {
        // Taken first: the release may dispose the underlying, whose action may drop this share.
        if (auto p = std::move(parent)) p->Release();
    }

private:
    std::shared_ptr<RefCountDisposable> parent;
};

RefCountDisposable::RefCountDisposable(DisposablePtr u) : underlying(std::move(u)) {}

DisposablePtr RefCountDisposable::GetDisposable() {
    // Tests disposed, not holderReleased: while shares remain, a new one can still be taken after
    // the holder let go, and it delays the disposal further.
    if (disposed) return Disposable::Empty;
    ++shares;
    return std::make_shared<RefCountShare>(std::static_pointer_cast<RefCountDisposable>(shared_from_this()));
}

void RefCountDisposable::Dispose() {
    if (holderReleased) return;
    holderReleased = true;
    DisposeUnderlyingIfDone();
}

void RefCountDisposable::Release() {
    if (shares > 0) --shares;
    DisposeUnderlyingIfDone();
}

void RefCountDisposable::DisposeUnderlyingIfDone() {
    // With two shares out, the holder's Dispose stops here at 2, the first release at 1, and the
    // second passes at 0.
    if (disposed || !holderReleased || shares > 0) return;
    disposed = true;
    if (auto u = std::move(underlying)) u->Dispose();
}

}  // namespace Engine::Rx
