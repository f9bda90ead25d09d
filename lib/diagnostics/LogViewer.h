#pragma once
#include <vector>

#include "engine/base/Math.h"
#include "lib/foundation/core/SingletonComponent.h"

namespace Zelk {

class ZelkDebug;

// On-screen overlay of the registered debug logs. Opened by one press that starts within 100 pixels
// of the left screen edge and, without release, reaches within 100 pixels of the right edge; closed
// only by its Close button. Drawn with Dear ImGui from OnGUI while a GUI frame is open. Holds the
// logs by address: a log leaves the list when it is destroyed. Main thread only.
class LogViewer : public SingletonComponent<LogViewer> {
    ENGINE_TYPE(LogViewer, SingletonComponent<LogViewer>, "Zelk.LogViewer")

public:
    static constexpr float EdgeBand = 100;

    // The overlay's rectangles in GUI pixels (origin top-left, y down) for a screen of that size.
    struct Layout {
        Engine::Vector2 logButtonSize{150, 80};  // one per registered log, in a scrolled column
        float logBoxWidth = 0;                   // the shown log's text box: screen width - 140
        float groupHeight = 0;                   // the whole overlay: screen height
        Engine::Rect resetButton;
        Engine::Rect closeButton;
    };
    static Layout ComputeLayout(float screenWidth, float screenHeight);

    // Registers a log; "BasicLog" becomes the shown one. A log already listed is not listed twice.
    void Add(ZelkDebug* debug);
    void Remove(ZelkDebug* debug);
    // Closes the overlay and forgets a half-done gesture.
    void Reset();

    // The overlay's buttons, also for tools and tests: show a log, clear every log, close.
    void Select(ZelkDebug* debug);
    void ResetLogs();
    void Close() { Reset(); }

    bool IsShowLog() const { return isShowLog; }
    bool IsLeftOver() const { return isLeftOver; }
    const std::vector<ZelkDebug*>& DebugList() const { return debugList; }
    ZelkDebug* ShowLog() const { return showLog; }

    void Update() override;
    void OnGUI() override;
    bool WantsGUI() const override { return true; }

private:
    void DrawLogBox(float width);

    bool isLeftOver = false;
    bool isShowLog = false;
    Engine::Vector2 scrollPosA;
    Engine::Vector2 scrollPosB;
    std::vector<ZelkDebug*> debugList;
    ZelkDebug* showLog = nullptr;
};

}  // namespace Zelk
