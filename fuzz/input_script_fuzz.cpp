// A --input file through the touch script reader, then replayed: a file that reads must replay
// without upsetting the input queue.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/platform/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Engine::InputScript::Line> lines;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!Engine::InputScript::Parse(text, lines, error)) {
        if (error.rfind("line ", 0) != 0) __builtin_trap();
        return 0;
    }
    Engine::Input::Reset();
    Engine::InputPlayer player(lines);
    const int64_t last = lines.empty() ? 0 : lines.back().frame;
    for (int64_t frame = 1; frame <= last && frame < 2000; ++frame) {
        player.Inject(frame);
        Engine::Input::BeginFrame();
    }
    return 0;
}
