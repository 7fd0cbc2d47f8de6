#pragma once

#include <filesystem>
#include <optional>

namespace rt {

// The folders the application works in:
// - documents: what the user's data lives in (the local record database);
// - storage: the application's private files (keys, caches, the device ID);
// - package: the installed read-only content, the folder that holds "Public/".
// Documents and storage sit under one home folder, by default
// $XDG_DATA_HOME/tovira (~/.local/share/tovira when XDG_DATA_HOME is unset or
// not absolute). Nothing is created here; writers make missing folders.
class Paths {
public:
    Paths(std::filesystem::path documents, std::filesystem::path storage, std::filesystem::path package);

    // documents = home/"documents", storage = home/"storage"; without a home the
    // default home is used.
    static Paths forHome(const std::optional<std::filesystem::path>& home, std::filesystem::path package);
    static std::filesystem::path defaultHome();

    const std::filesystem::path& documents() const { return documents_; }
    const std::filesystem::path& storage() const { return storage_; }
    const std::filesystem::path& package() const { return package_; }

private:
    std::filesystem::path documents_;
    std::filesystem::path storage_;
    std::filesystem::path package_;
};

}  // namespace rt
