#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Result.h"

namespace tovira::server {

struct UserRow {
    std::int64_t uid = 0;
    std::string kind;  // "guest" or "member"
    std::string deviceId;
    std::string login;  // a member's name as registered, byte for byte
    std::string nickname;
    std::string verifier;  // argon2id string; "" for guests
    std::string sex;
    std::int64_t createdAt = 0;
};

struct FaceRow {
    std::int64_t id = 0;
    std::int64_t uid = 0;
    std::string faceCode;
    int mode = 0;
    std::string thumbPath;    // relative to the asset base
    std::string texturePath;  // relative to the asset base
    int thumbWidth = 0, thumbHeight = 0, textureWidth = 0, textureHeight = 0;
    std::int64_t createTime = 0;
};

struct GifRow {
    std::int64_t id = 0;
    std::int64_t uid = 0;
    std::string price;
    std::string stem;  // relative to the asset base, no extension
    std::int64_t bytes = 0;
    int width = 0, height = 0, frames = 0, delayCs = 0, loopCount = 0;
    std::int64_t createTime = 0;
};

struct StoredUpload {
    bool gif = false;
    std::int64_t id = 0;
    std::vector<std::string> paths;  // relative to the asset base
};

struct RequestLogRow {
    std::string server;  // "app" or "asset"
    std::string method, path, command, contentType;
    std::int64_t bodyBytes = 0;
    std::string fields;  // JSON text, passwords already masked
    int httpStatus = 0;
    std::string reply;
};

// The server's SQLite store. One connection; every call takes the one lock, so
// writes are serialised and any thread may call. IDs come from AUTOINCREMENT and are
// never reused.
class Database {
public:
    enum class Registration { Registered, AlreadyMember, LoginTaken, Failed };
    // Names an upload's files once its id is known by filling the paths of the row.
    // The files are moved into place only after the row is committed, so that no file
    // is ever served without its row; a row left without its files by a crash is
    // removed by sweepUploads() at the next start.
    template <typename Row>
    using NameFiles = std::function<void(Row& row)>;

    static Result<std::unique_ptr<Database>> tryOpen(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The guest not yet upgraded that has this device ID, else a new guest. An empty
    // device ID always makes a new guest.
    Result<std::int64_t> guestFor(std::string_view deviceId);
    std::optional<UserRow> findUser(std::int64_t uid);
    std::optional<UserRow> findMember(std::string_view login);
    // Upgrades guest `uid` in place, or makes a new member when `uid` names nobody.
    Registration registerMember(std::int64_t uid, std::string_view login, std::string_view nickname,
                                std::string_view verifier, std::string_view sex, std::int64_t& memberUid);
    Result<std::int64_t> addFeedback(std::int64_t uid, std::string_view content);

    Result<FaceRow> addFace(FaceRow row, const NameFiles<FaceRow>& nameFiles);
    std::vector<FaceRow> listFaces(std::int64_t uid, int mode, int limit, int offset);
    std::int64_t countFaces(std::int64_t uid, int mode);
    // The removed row, or nothing when `uid` does not own `id`.
    std::optional<FaceRow> removeFace(std::int64_t uid, std::int64_t id);

    Result<GifRow> addGif(GifRow row, const NameFiles<GifRow>& nameFiles);
    std::vector<GifRow> listGifs(std::int64_t uid, int limit, int offset);
    std::int64_t countGifs(std::int64_t uid);
    std::optional<GifRow> removeGif(std::int64_t uid, std::int64_t id);

    // Every stored face and GIF with the files it needs, for the sweep at start.
    std::vector<StoredUpload> storedUploads();
    void forgetUpload(const StoredUpload& upload);

    void logRequest(const RequestLogRow& row);
    // Empties every table (the test reset); the ID counters keep counting.
    void clearAll();
    // Every table as JSON, password verifiers left out; the newest `requestLimit` log rows.
    nlohmann::json dump(int requestLimit);

private:
    struct Impl;
    explicit Database(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovira::server
