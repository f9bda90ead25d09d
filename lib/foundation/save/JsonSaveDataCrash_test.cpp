#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/platform/PersistentSettings.h"
#include "lib/foundation/save/JsonSaveData.h"
#include "lib/foundation/save/SaveTestEnvironment.h"

namespace Zelk {
namespace {

struct CrashRecord : JsonSaveData<CrashRecord> {
    static constexpr const char* TypeFullName = "Zelk.Tests.CrashRecord";
    std::int32_t number = 7;
    std::string padding = std::string(200, 'p');  // several cipher blocks, so a torn write would show
    void Serialize(Engine::Archive& ar) {
        ar.Field("number", number);
        ar.Field("padding", padding);
    }
};

// Saves base+1, base+2, ... forever, writing each number to `out` once its save is done.
[[noreturn]] void SaveForever(const std::string& file, std::int32_t base, int out) {
    Engine::PersistentSettings::Reset(file);
    CrashRecord record = CrashRecord::Load();
    for (std::int32_t j = 1; j < 1000000; ++j) {
        record.number = base + j;
        if (!record.Save()) ::_exit(2);
        if (::write(out, &record.number, sizeof record.number) != sizeof record.number) ::_exit(3);
    }
    ::_exit(0);
}

// Reads every whole number from `in` until end of file; returns the last one (or `none`).
std::int32_t LastReported(int in, std::int32_t none, bool stopAfterFirst) {
    std::int32_t last = none;
    char buffer[4096];
    size_t have = 0;
    for (;;) {
        ssize_t n = ::read(in, buffer + have, sizeof buffer - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return last;
        have += size_t(n);
        size_t whole = have / 4 * 4;
        if (whole > 0) std::memcpy(&last, buffer + whole - 4, 4);
        std::memmove(buffer, buffer + whole, have - whole);
        have -= whole;
        if (stopAfterFirst && last != none) return last;
    }
}

class JsonSaveDataCrashTest : public Testing::SaveTestEnvironment {};

// A kill at any moment of a save leaves the last finished save or the one in flight, never defaults
// and never a damaged entry.
TEST_F(JsonSaveDataCrashTest, KilledWhileSavingKeepsTheLastOrTheInFlightRecord) {
    constexpr int Kills = 200;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMicros(0, 3000);
    for (int k = 0; k < Kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const std::int32_t base = (k + 1) * 1000000;
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            SaveForever(file, base, fds[1]);
        }
        ::close(fds[1]);
        std::int32_t first = LastReported(fds[0], -1, true);
        // One read may bring several reports: `first` is the newest of them.
        ASSERT_GT(first, base) << "the child never reported a save";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own: " << status;
        std::int32_t last = LastReported(fds[0], first, false);
        ::close(fds[0]);

        Restart();
        errors.clear();
        ASSERT_TRUE(CrashRecord::IsExist());
        CrashRecord loaded = CrashRecord::Load();
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_TRUE(loaded.number == last || loaded.number == last + 1)
            << "loaded " << loaded.number << ", last reported " << last;
        EXPECT_EQ(loaded.padding, std::string(200, 'p'));
        if (HasFailure()) return;
    }
    // Temporary files of killed writers are cleaned up by the next load.
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace Zelk
