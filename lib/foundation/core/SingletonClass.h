#pragma once
#include <memory>

#include "engine/base/Log.h"
#include "lib/foundation/core/TypeFullName.h"

// Base of plain objects made once per type on first use and kept until the process ends.
// T has a public parameterless constructor. Main thread only.
template <typename T>
class SingletonClass {
public:
    // The single instance, made on first access. Null when T's constructor fails (throws), which is
    // logged as "<FullName>is nothing"; the next access tries again.
    static T* Instance() {
        if (!instance) {
            try {
                instance.reset(new T());
            } catch (...) {
                instance.reset();
            }
            if (!instance) Engine::Log::Error(Zelk::TypeFullName<T>() + "is nothing");
        }
        return instance.get();
    }

protected:
    SingletonClass() = default;

private:
    static inline std::unique_ptr<T> instance;
};
