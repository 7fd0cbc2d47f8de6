#pragma once
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovira::server {

class Database;
class FormBody;
class HashGate;

// The ten application commands: each takes the request's content type and body and
// gives the reply object the client reads (status "y" or "n", info, data) together
// with the fields to log (passwords masked). Never throws and never answers anything
// but a JSON object. Uploads are checked whole, written to temporary files outside the
// served tree and moved into place once their row is committed, so a rejected or
// failed upload leaves neither rows nor served files. Any thread may call.
class AppCommands {
public:
    static constexpr std::size_t kFormLimit = 64 * 1024;
    static constexpr std::size_t kRawLimit = 64 * 1024 * 1024;

    struct Outcome {
        nlohmann::json reply;
        nlohmann::json logFields;
    };

    // `uploadDir` is the folder served as "upload/" by the asset server; `hashing`
    // bounds the password work of login and register.
    AppCommands(Database& database, std::filesystem::path uploadDir, HashGate& hashing);

    // Where uploads are staged: beside `uploadDir`, never served.
    static std::filesystem::path temporaryFolder(const std::filesystem::path& uploadDir);
    static bool isKnown(std::string_view command);
    static bool takesRawBody(std::string_view command);
    Outcome run(std::string_view command, std::string_view contentType, std::string_view body);

private:
    Outcome getUid(const FormBody& form);
    Outcome login(const FormBody& form);
    Outcome registerMember(const FormBody& form);
    Outcome bug(const FormBody& form);
    Outcome listFaces(const FormBody& form);
    Outcome listGifs(const FormBody& form);
    Outcome deleteFace(const FormBody& form);
    Outcome deleteGif(const FormBody& form);
    Outcome saveFace(std::string_view body);
    Outcome saveGif(std::string_view body);

    Database& database_;
    std::filesystem::path uploadDir_;
    HashGate& hashing_;
};

}  // namespace tovira::server
