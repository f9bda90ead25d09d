#pragma once
// ENGINE_ASSERT(cond && "message"): an invariant of our own code, checked in debug builds and the
// asan preset (ENGINE_ASSERTS), where a broken one prints the condition and its place and aborts.
// Elsewhere the condition is compiled but never evaluated. Only for programmer errors: bad outside
// input (files, command lines, network, settings) is an error that is reported, never an assert.

namespace Engine {
[[noreturn]] void AssertFailed(const char* condition, const char* file, int line);
}

#if defined(ENGINE_ASSERTS) && ENGINE_ASSERTS
#define ENGINE_ASSERT(cond) \
    ((cond) ? static_cast<void>(0) : ::Engine::AssertFailed(#cond, __FILE__, __LINE__))
#else
#define ENGINE_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#endif
