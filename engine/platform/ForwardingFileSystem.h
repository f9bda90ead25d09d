#pragma once
#include "engine/platform/FileSystem.h"

namespace Engine {

// A file system that hands every call to another one: the base of those that watch or change a
// few calls (a page's storage commits after writes) and leave the rest as they are. `inner` must
// outlive it.
class ForwardingFileSystem : public FileSystem {
public:
    explicit ForwardingFileSystem(FileSystem& inner) : inner(inner) {}

    std::error_code OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>& file) override {
        return inner.OpenForRead(path, file);
    }
    std::error_code OpenRegularForRead(const std::string& path, std::unique_ptr<ReadableFile>& file,
                                       uint64_t& size) override {
        return inner.OpenRegularForRead(path, file, size);
    }
    std::error_code CreateNew(const std::string& path, unsigned mode,
                              std::unique_ptr<WritableFile>& file) override {
        return inner.CreateNew(path, mode, file);
    }
    std::error_code Rename(const std::string& from, const std::string& to) override {
        return inner.Rename(from, to);
    }
    std::error_code Remove(const std::string& path) override { return inner.Remove(path); }
    std::error_code SyncFolder(const std::string& folder) override { return inner.SyncFolder(folder); }
    std::error_code List(const std::string& folder, std::vector<std::string>& names) override {
        return inner.List(folder, names);
    }
    std::error_code FreeSpace(const std::string& folder, uint64_t& bytes) override {
        return inner.FreeSpace(folder, bytes);
    }
    std::error_code CreateFolders(const std::string& folder) override { return inner.CreateFolders(folder); }
    std::error_code GetInfo(const std::string& path, FileInfo& info) override {
        return inner.GetInfo(path, info);
    }
    std::error_code GetLinkInfo(const std::string& path, FileInfo& info) override {
        return inner.GetLinkInfo(path, info);
    }
    void WhenDurable(std::function<void()> done) override { inner.WhenDurable(std::move(done)); }

protected:
    FileSystem& inner;
};

}  // namespace Engine
