#include "tools/zelk-bundle/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace ZelkBundle {

Progress::Progress(std::string l, int64_t t, bool plainLines)
    : label(std::move(l)),
      total(std::max<int64_t>(t, 1)),
      terminal(::isatty(STDERR_FILENO)),
      plain(plainLines) {}

Progress::~Progress() {
    Finish();
}

void Progress::Step(int64_t done, const std::string& what) {
    if (!terminal) {
        if (!plain) return;
        std::fprintf(stderr, "%s: %lld/%lld %s\n", label.c_str(), static_cast<long long>(done),
                     static_cast<long long>(total), what.c_str());
        return;
    }
    if (shown && done == shownDone && what == shownWhat) return;  // nothing new to draw
    shown = true;
    shownDone = done;
    shownWhat = what;
    constexpr int Width = 30;
    const int filled = int(std::clamp<int64_t>(done * Width / total, 0, Width));
    std::string bar(size_t(filled), '=');
    bar.resize(Width, ' ');
    // A long name keeps its end (the file name), so the line never wraps.
    constexpr size_t Shown = 48;
    const std::string tail = what.size() <= Shown ? what : "..." + what.substr(what.size() - (Shown - 3));
    std::fprintf(stderr, "\r\033[K%s [%s] %lld/%lld %s", label.c_str(), bar.c_str(),
                 static_cast<long long>(done), static_cast<long long>(total), tail.c_str());
    std::fflush(stderr);
}

void Progress::Clear() {
    if (!terminal || !shown) return;
    shown = false;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

void Progress::Finish() {
    if (finished) return;
    finished = true;
    if (shown) std::fputs("\n", stderr);
    shown = false;
}

}  // namespace ZelkBundle
