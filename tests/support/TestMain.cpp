// The main of every test program: the tests, and every `plume` they start, see a data, a cache and a
// scratch folder of their own, made fresh for the run and removed after it, never the user's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/plume-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("test main: cannot make a temporary data folder");
        return 1;
    }
    const fs::path root = pattern;
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    // testing::TempDir() is /tmp/ itself otherwise: fixed names there clash between test programs
    // run at the same time on one machine.
    std::error_code made;
    fs::create_directories(root / "tmp", made);
    setenv("TEST_TMPDIR", (root / "tmp").c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
