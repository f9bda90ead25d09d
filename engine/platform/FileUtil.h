#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/platform/FileSystem.h"

namespace Engine {

// Whole-file reads and crash-safe whole-file writes, through a FileSystem (the current one unless
// given). Any thread; no logging (callers decide).
class FileUtil {
public:
    // Reads the file into bytes. On failure returns false, sets error (no_such_file_or_directory
    // when it does not exist, is_a_directory for a folder) and leaves bytes empty.
    static bool ReadFile(const std::string& path, std::string& bytes, std::error_code& error,
                         FileSystem& fs = FileSystem::Current());

    // Reads a file that others may have planted (a cache entry): only a plain file is read, never
    // through a symbolic link at the end of the path (FileSystem::OpenRegularForRead says what is
    // refused), and never more than `maxBytes`: a longer file (even one that grows while it is
    // read) is file_too_large, after reading at most `maxBytes` + 1 bytes. On failure bytes is empty.
    static bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes,
                                std::error_code& error, FileSystem& fs = FileSystem::Current());

    // Replaces the file so that a crash at any moment leaves either the old or the new content:
    // writes a unique temporary file beside it, fsyncs it, renames it over the target and fsyncs the
    // folder. On failure returns false and sets error. A failure before the rename removes the
    // temporary file and leaves the old file untouched; when only the folder's fsync fails, the new
    // file is in place but may not survive a crash, and that is reported as a failure too. New
    // files get mode 0600 (settings and save records are private).
    static bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::error_code& error,
                                FileSystem& fs = FileSystem::Current());

    // Removes temporaries that WriteFileAtomic(path) left behind in processes that died mid-write.
    // Returns how many were removed.
    static int RemoveStaleTemporaries(const std::string& path, FileSystem& fs = FileSystem::Current());
};

}  // namespace Engine
