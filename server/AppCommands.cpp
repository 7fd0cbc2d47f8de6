/*
 * Answers the app's commands: guest ids, login, registration, feedback, and the listing, deleting
 * and uploading of face pictures and GIFs. The run method picks the handler by command name, after
 * checking content type and body size; form commands get a parsed form, the two uploads the raw
 * bytes. Each handler returns a JSON reply with a "y" or "n" status plus fields for the log. An
 * upload is checked, staged in a temporary folder, recorded in the database, and only then moved
 * to the names built from its row id. If that move fails, the row is taken out again.
 */
#include "AppCommands.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <limits>

#include "Database.h"
#include "FormBody.h"
#include "GifStill.h"
#include "JpegProbe.h"
#include "LoginRules.h"
#include "Password.h"
#include "RawBody.h"
#include "RequestLog.h"

namespace tovira::server {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Width and height in pixels that the thumbnail of a face upload must both have.
constexpr int kThumbnailSide = 103;
// Counted in characters, as is the login limit below; the password, face code and price limits
// count bytes.
constexpr std::size_t kMaxNickname = 16;
constexpr std::size_t kMaxLoginCharacters = 64;
constexpr std::size_t kMaxPasswordBytes = 256;
constexpr std::size_t kMaxFaceCode = 64;
constexpr std::size_t kMaxPrice = 32;
// The largest accepted id, 2147483647, has ten digits.
constexpr std::size_t kMaxUidDigits = 10;

json answer(const char* status, std::string_view info) { return {{"status", status}, {"info", std::string(info)}}; }
json yes(std::string_view info) { return answer("y", info); }
json no(std::string_view info) { return answer("n", info); }

// A user or record ID in decimal, as the client sends it: 1 to 2^31-1, digits only.
std::optional<std::int64_t> parseId(std::string_view text) {
    // With at most ten characters the value cannot overflow 64 bits, so the range check further
    // down sees the true number.
    if (text.empty() || text.size() > kMaxUidDigits) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "12a", which from_chars would otherwise read as
    // 12. A leading minus is valid for from_chars, so signs are refused separately.
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    if (value < 1 || value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return value;
}

// Empty, malformed or overflowing text gives the fallback, while a readable number is clamped.
// With a range of 1 to 100 and a fallback of 10, "abc" gives 10, "500" gives 100 and "-5" gives 1.
int parseCount(std::string_view text, int fallback, int low, int high) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
    return std::clamp(value, low, high);
}

// Reduces a Content-Type header to its bare lower-case type, so "Application/Octet-Stream; x=1"
// compares equal to "application/octet-stream".
std::string mediaType(std::string_view contentType) {
    // Without a semicolon find returns npos, and substr then keeps the whole header.
    std::string_view type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    std::string lower(type);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A text part of an upload as it goes into the log: the parts are not checked yet and
// may be megabytes long, the log keeps only their start.
std::string forLog(std::string_view part) {
    constexpr std::size_t kLogged = 64;
    return part.size() <= kLogged ? std::string(part) : std::string(part.substr(0, kLogged)) + "...";
}

// Refuses the ASCII control characters, line breaks and tabs included. Bytes from 0x80 up pass, so
// UTF-8 text is accepted, and so is empty text.
bool isPrintableText(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// Gives two hex digits per random byte, so randomHex(8) is 16 characters long.
std::string randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : raw) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 0xF]);
    }
    return hex;
}

// The login reply's dress: the default outfit of the registered sex. No command ever
// sends a dress, so this is all the server can know.
json defaultDress(const std::string& sex) {
    // The sex code is the prefix of most item names: "w" gives "wface_0001" and "whair_0001". The
    // background and the two "0" entries do not depend on it.
    return {{"sex", sex},
            {"face", sex + "face_0001"},
            {"hair", sex + "hair_0001"},
            {"motion", sex + "mocy_a000"},
            {"yifu", "0"},
            {"kuzi", "0"},
            {"shoe", sex + "shoe_0000"},
            {"suit", sex + "suit_0000"},
            {"glasses", sex + "glasses_0000"},
            {"bg", "bg_0000"},
            {"realFace", ""}};
}

// Writes a whole file and forces it to the disk, so that a rename that follows never
// exposes a file whose bytes are not stored yet.
Result<void> writeDurably(const fs::path& path, std::string_view bytes) {
    // O_EXCL makes the call fail when the name already exists, so an existing file is never
    // overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Result<void>::failure("cannot create " + path.string());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Leaves the loop with done short of the full size, which the check below turns into a
        // failure.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool synced = done == bytes.size() && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even when the write
    // or the sync failed. A partial file stays on disk; UploadFiles removes it.
    if (::close(fd) != 0 || !synced) return Result<void>::failure("cannot write " + path.string());
    return {};
}

// A rename is stored in the folder, not in the file, so the folder needs its own fsync to make it
// durable. This is best effort: a folder that cannot be opened is skipped.
void syncFolder(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Files of one upload: written to the temporary folder outside the served tree first,
// and moved to their final names once the row is committed. Whatever is left in the
// temporary folder when the object goes is removed.
class UploadFiles {
public:
    // One object serves one upload: call stage once per file, then moveInto once with the final
    // names in the same order.
    explicit UploadFiles(fs::path temporaryDir) : temporaryDir_(std::move(temporaryDir)) {}
    ~UploadFiles() {
        std::error_code ignored;
        // Uses the error_code overload so that a failed removal cannot throw out of the
        // destructor. A path that is already gone is not an error.
        for (const fs::path& t : temporaries_) fs::remove(t, ignored);
    }
    Result<void> stage(std::string_view bytes) {
        std::error_code error;
        fs::create_directories(temporaryDir_, error);
        if (error) return Result<void>::failure("cannot create " + temporaryDir_.string() + ": " + error.message());
        // The path is recorded before the write, so that a half-written file is also removed by
        // the destructor.
        temporaries_.push_back(temporaryDir_ / ("part-" + randomHex(8)));
        return writeDurably(temporaries_.back(), bytes);
    }
    // Moves the staged files, in order, to these names; on a failure none stays moved.
    Result<void> moveInto(const std::vector<fs::path>& finals) {
        std::error_code error;
        std::vector<fs::path> moved;
        // The first error ends the loop. There must be at least as many staged files as final
        // names, since at() throws otherwise.
        for (std::size_t i = 0; i < finals.size() && !error; ++i) {
            fs::create_directories(finals[i].parent_path(), error);
            // rename cannot cross file systems, so the temporary folder has to share one with the
            // upload folder.
            if (!error) fs::rename(temporaries_.at(i), finals[i], error);
            if (!error) moved.push_back(finals[i]);
        }
        if (error) {
            std::error_code ignored;
            // Files already moved are deleted, not moved back. If the second of two renames fails,
            // the first final file goes here and the second temporary goes with the destructor.
            for (const fs::path& f : moved) fs::remove(f, ignored);
            return Result<void>::failure("cannot move upload into place: " + error.message());
        }
        for (const fs::path& f : finals) syncFolder(f.parent_path());
        // The files now live under their final names, so the destructor has nothing left to
        // remove.
        temporaries_.clear();
        return {};
    }

private:
    fs::path temporaryDir_;
    // In staging order: entry i is moved to finals[i].
    std::vector<fs::path> temporaries_;
};

// Used once the database row is gone: a file that is missing or cannot be removed does not change
// the reply.
void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Names and passwords are stored and echoed, and every password is hashed: their
// length is bounded before anything else looks at them.
std::optional<std::string_view> lengthProblem(std::string_view name, std::string_view password) {
    // The returned views point at string literals, so they stay valid after the call.
    if (LoginRules::characterCount(name) > kMaxLoginCharacters) return "账号过长，最多64个字符";
    if (password.size() > kMaxPasswordBytes) return "密码过长，最多256个字节";
    return std::nullopt;
}

}  // namespace

// A sibling of the upload folder: "/srv/upload" gives "/srv/tmp". A trailing slash would make
// parent_path return the upload folder itself, so the path must come without one.
std::filesystem::path AppCommands::temporaryFolder(const std::filesystem::path& uploadDir) {
    return uploadDir.parent_path() / "tmp";
}

// Keeps references to the database and the hash gate, so both must outlive this object.
AppCommands::AppCommands(Database& database, std::filesystem::path uploadDir, HashGate& hashing)
    : database_(database), uploadDir_(std::move(uploadDir)), hashing_(hashing) {}

// A name added here also needs a branch in run, whose last else sends whatever remains to
// deleteGif.
bool AppCommands::isKnown(std::string_view c) {
    return c == "getUid" || c == "login" || c == "register" || c == "bug" || c == "onSelectPhotoShow" ||
           c == "onSavePhotoShow" || c == "doDeleteRealshow" || c == "onSelectMakes" || c == "onSaveMake" ||
           c == "doDelteMotion";
}

// These two commands must come as application/octet-stream and have their own size limit; the
// others are URL-encoded forms.
bool AppCommands::takesRawBody(std::string_view c) { return c == "onSavePhotoShow" || c == "onSaveMake"; }

AppCommands::Outcome AppCommands::run(std::string_view command, std::string_view contentType,
                                      std::string_view body) {
    if (!isKnown(command)) return {no("未知命令"), nullptr};
    const std::string type = mediaType(contentType);
    if (takesRawBody(command)) {
        if (type != "application/octet-stream")
            return {no("请求格式错误"), {{"content_type", std::string(contentType)}, {"body_bytes", body.size()}}};
        // The size is bounded before the body is split or any picture in it is read.
        if (body.size() > kRawLimit) return {no("上传内容过大"), {{"body_bytes", body.size()}}};
        return command == "onSaveMake" ? saveGif(body) : saveFace(body);
    }
    if (type != "application/x-www-form-urlencoded")
        return {no("请求格式错误"), {{"content_type", std::string(contentType)}, {"body_bytes", body.size()}}};
    if (body.size() > kFormLimit) return {no("请求过大"), {{"body_bytes", body.size()}}};
    const FormBody form = FormBody::parse(body);
    Outcome outcome;
    if (command == "getUid") outcome = getUid(form);
    else if (command == "login") outcome = login(form);
    else if (command == "register") outcome = registerMember(form);
    else if (command == "bug") outcome = bug(form);
    else if (command == "onSelectPhotoShow") outcome = listFaces(form);
    else if (command == "onSelectMakes") outcome = listGifs(form);
    else if (command == "doDeleteRealshow") outcome = deleteFace(form);
    else outcome = deleteGif(form);
    // Set here for all form commands at once, replacing the null that their handlers return. The
    // upload handlers fill in their own log fields.
    outcome.logFields = RequestLog::maskedFields(form);
    return outcome;
}

AppCommands::Outcome AppCommands::getUid(const FormBody& form) {
    std::string device = form.get("mid");
    // The texts "null" and "0" are treated like a blank device id.
    if (device == "null" || device == "0") device.clear();
    auto uid = database_.guestFor(device);
    if (!uid.ok()) return {no("服务器繁忙"), nullptr};
    json reply = yes("");
    // The uid is sent twice, at the top level and inside data.
    reply["uid"] = uid.value();
    reply["data"] = {{"uid", uid.value()}};
    return {reply, nullptr};
}

AppCommands::Outcome AppCommands::login(const FormBody& form) {
    const std::string& name = form.get("email");
    const std::string& password = form.get("passwd");
    // Adds a null data entry, so that the key is present in refusals as well as in successful
    // replies.
    auto refused = [](std::string_view info) {
        json reply = no(info);
        reply["data"] = nullptr;
        return Outcome{reply, nullptr};
    };
    if (auto problem = lengthProblem(name, password)) return refused(*problem);
    // The slot is taken before the account is looked up, so a busy server answers the same whether
    // or not the account exists. It is held until the method returns.
    auto pass = hashing_.tryEnter();
    if (!pass) return refused("服务器繁忙");
    // An empty name skips the database and is treated as an unknown account.
    auto member = name.empty() ? std::nullopt : database_.findMember(name);
    if (!member) {
        // An unknown account still spends hashing work and gets the same message as a wrong
        // password, so that the reply does not reveal which accounts exist.
        pass->burnEquivalentTime(password);
        return refused("账户名或密码错误");
    }
    // Three outcomes: empty when the check could not be made, otherwise true or false. The empty
    // case has to be tested before the value is read.
    const auto matched = pass->matches(member->verifier, password);
    // A check that could not be made says nothing about the password.
    if (!matched) return refused("服务器繁忙");
    if (!*matched) return refused("账户名或密码错误");
    json reply = yes("登录成功");
    reply["data"] = {{"id", member->uid},
                     {"email", member->login},
                     {"username", member->nickname},
                     {"sex", member->sex},
                     {"dress", defaultDress(member->sex)}};
    return {reply, nullptr};
}

// Checks the fields from cheap to costly: the password is hashed only once the other fields have
// passed, and the database is reached only with a finished hash.
AppCommands::Outcome AppCommands::registerMember(const FormBody& form) {
    const std::string& name = form.get("email");
    const std::string& nickname = form.get("username");
    const std::string& password = form.get("passwd");
    const std::string& sex = form.get("sex");
    if (auto problem = lengthProblem(name, password)) return {no(*problem), nullptr};
    if (name.empty() || !(LoginRules::containsEmail(name) || LoginRules::isPhoneNumber(name)))
        return {no("账号格式不正确"), nullptr};
    // The minimum counts characters, whereas the maximum in lengthProblem counts bytes.
    if (LoginRules::characterCount(password) < 6) return {no("密码至少6位"), nullptr};
    if (nickname.empty()) return {no("昵称不能为空"), nullptr};
    if (LoginRules::characterCount(nickname) > kMaxNickname) return {no("昵称过长"), nullptr};
    // defaultDress builds item names from this value, so only the two known prefixes may be
    // stored.
    if (sex != "w" && sex != "m") return {no("性别不正确"), nullptr};

    std::optional<std::string> verifier;
    {
        // The inner block ends the pass before the database call, so the hashing slot is not held
        // during it.
        auto pass = hashing_.tryEnter();
        if (!pass) return {no("服务器繁忙"), nullptr};
        verifier = pass->tryHash(password);
    }
    if (!verifier) return {no("注册失败"), nullptr};
    // A missing or malformed uid becomes 0, which parseId itself never returns, so 0 can only mean
    // that no usable id was sent.
    const std::int64_t uid = parseId(form.get("uid")).value_or(0);
    std::int64_t memberUid = 0;
    switch (database_.registerMember(uid, name, nickname, *verifier, sex, memberUid)) {
    case Database::Registration::Registered: return {yes("注册成功"), nullptr};
    case Database::Registration::AlreadyMember: return {no("已是正式账户"), nullptr};
    case Database::Registration::LoginTaken: return {no("该账号已被注册"), nullptr};
    case Database::Registration::Failed: break;
    }
    return {no("注册失败"), nullptr};
}

// Feedback needs the uid of an existing user. Its length is bounded only by the form limit in run.
AppCommands::Outcome AppCommands::bug(const FormBody& form) {
    const auto uid = parseId(form.get("uid"));
    if (!uid || !database_.findUser(*uid)) return {no("请先登录"), nullptr};
    const std::string& content = form.get("content");
    if (content.empty()) return {no("反馈内容为空"), nullptr};
    if (!database_.addFeedback(*uid, content).ok()) return {no("提交失败"), nullptr};
    return {yes("感谢您的反馈"), nullptr};
}

// A bad uid or type is not refused: the reply is still "y", with an empty list and a total of 0.
AppCommands::Outcome AppCommands::listFaces(const FormBody& form) {
    const auto uid = parseId(form.get("uid"));
    const std::string& type = form.get("type");
    const int limit = parseCount(form.get("limit"), 10, 1, 100);
    // Pages count from 1, so page 3 with a limit of 10 skips 20 rows. The two upper bounds keep
    // that offset at 9999900 or less, well within an int.
    const int page = parseCount(form.get("p"), 1, 1, 100000);
    json list = json::array();
    std::int64_t total = 0;
    if (uid && (type == "1" || type == "2")) {
        const int mode = type == "1" ? 1 : 2;
        for (const FaceRow& f : database_.listFaces(*uid, mode, limit, (page - 1) * limit))
            list.push_back({{"id", f.id},
                            {"uid", f.uid},
                            {"thumb", f.thumbPath},
                            {"texture", f.texturePath},
                            {"face", f.faceCode},
                            {"createTime", f.createTime}});
        // Counted apart from the page just read, so the client can work out how many pages there
        // are.
        total = database_.countFaces(*uid, mode);
    }
    json reply = yes("");
    reply["data"] = list;
    reply["total"] = total;
    return {reply, nullptr};
}

// Pages like listFaces, but with a default of 12 and no type filter. The filename sent is the stem
// without an extension.
AppCommands::Outcome AppCommands::listGifs(const FormBody& form) {
    const auto uid = parseId(form.get("uid"));
    const int limit = parseCount(form.get("limit"), 12, 1, 100);
    const int page = parseCount(form.get("p"), 1, 1, 100000);
    json list = json::array();
    std::int64_t total = 0;
    if (uid) {
        for (const GifRow& g : database_.listGifs(*uid, limit, (page - 1) * limit))
            list.push_back({{"id", g.id}, {"uid", g.uid}, {"filename", g.stem}, {"createTime", g.createTime}});
        total = database_.countGifs(*uid);
    }
    json reply = yes("");
    reply["data"] = list;
    reply["total"] = total;
    return {reply, nullptr};
}

AppCommands::Outcome AppCommands::deleteFace(const FormBody& form) {
    const auto uid = parseId(form.get("uid"));
    if (!uid || !database_.findUser(*uid)) return {no("请先登录"), nullptr};
    const auto id = parseId(form.get("id"));
    // A malformed id never reaches the database and ends in the same refusal as a row that could
    // not be removed.
    const auto removed = id ? database_.removeFace(*uid, *id) : std::nullopt;
    if (!removed) return {no("删除失败"), nullptr};
    // The stored paths already begin with "upload/", so they are joined to the parent of the
    // upload folder. The row goes first: a leftover file is harmless to the lists, a row without
    // its files is not.
    removeQuietly(uploadDir_.parent_path() / removed->thumbPath);
    removeQuietly(uploadDir_.parent_path() / removed->texturePath);
    return {yes("删除成功"), nullptr};
}

AppCommands::Outcome AppCommands::deleteGif(const FormBody& form) {
    const auto uid = parseId(form.get("uid"));
    if (!uid || !database_.findUser(*uid)) return {no("请先登录"), nullptr};
    const auto id = parseId(form.get("id"));
    const auto removed = id ? database_.removeGif(*uid, *id) : std::nullopt;
    if (!removed) return {no("删除失败"), nullptr};
    // One stem stands for two files, the GIF and its JPEG still, and both have to go.
    removeQuietly(uploadDir_.parent_path() / (removed->stem + ".gif"));
    removeQuietly(uploadDir_.parent_path() / (removed->stem + ".jpg"));
    return {yes("删除成功"), nullptr};
}

// Takes two JPEGs in one body, a thumbnail and a face texture, and stores them as one row and two
// files.
AppCommands::Outcome AppCommands::saveFace(std::string_view body) {
    // Not const, because splitPictures later fills in the thumbnail and face parts.
    auto parts = RawBody::splitPhotoTexts(body);
    if (!parts) return {no("上传内容不完整"), {{"body_bytes", body.size()}}};
    json fields = {{"uid", forLog(parts->uid)},
                   {"face", forLog(parts->faceCode)},
                   {"mode", forLog(parts->mode)},
                   {"pictures_bytes", parts->pictures.size()}};

    // Everything cheap is checked before any picture is looked at: decoding is what
    // costs, and it must cost nothing to a sender without an account.
    const auto uid = parseId(parts->uid);
    if (!uid || !database_.findUser(*uid)) return {no("请先登录"), fields};
    if (parts->faceCode.empty() || parts->faceCode.size() > kMaxFaceCode || !isPrintableText(parts->faceCode))
        return {no("脸型代码错误"), fields};
    if (parts->mode != "1" && parts->mode != "2") return {no("脸型模式错误"), fields};
    std::optional<JpegProbe::Size> thumbSize;
    // The callback judges whether a candidate is the thumbnail, and so decides where the first
    // picture ends and the second begins.
    const bool split = RawBody::splitPictures(*parts, [&](std::string_view candidate) {
        // Only a header that declares the thumbnail's size earns a full decode.
        const auto declared = JpegProbe::tryReadSize(candidate);
        if (!declared || declared->width != kThumbnailSide || declared->height != kThumbnailSide) return false;
        // A failed decode leaves the size empty and refuses the candidate, so an accepted one has
        // set the size that the row needs below.
        thumbSize = JpegProbe::tryDecode(candidate);
        return thumbSize.has_value();
    });
    if (!split) return {no("上传内容不完整"), fields};
    // Known only after the split; earlier refusals log just the combined size of the pictures.
    fields["thumb_bytes"] = parts->thumbnail.size();
    fields["face_bytes"] = parts->face.size();
    // The face may have any dimensions, but it must decode; the size found goes into the row.
    const auto faceSize = JpegProbe::tryDecode(parts->face);
    if (!faceSize) return {no("图片无法识别"), fields};

    // Created before the first file is staged, so every return from here on removes what has not
    // been moved.
    UploadFiles files(temporaryFolder(uploadDir_));
    if (!files.stage(parts->thumbnail).ok() || !files.stage(parts->face).ok()) return {no("上传失败"), fields};

    FaceRow row;
    row.uid = *uid;
    row.faceCode = std::string(parts->faceCode);
    row.mode = parts->mode == "1" ? 1 : 2;
    row.thumbWidth = thumbSize->width;
    row.thumbHeight = thumbSize->height;
    row.textureWidth = faceSize->width;
    row.textureHeight = faceSize->height;
    // The paths contain the row's id, so they are filled in by a callback that receives the row
    // with its id. User 7 and row 42 give "upload/face/7/42_thumb.jpg" and
    // "upload/face/7/42_tex.jpg".
    auto stored = database_.addFace(row, [](FaceRow& r) {
        const std::string stem = "upload/face/" + std::to_string(r.uid) + "/" + std::to_string(r.id);
        r.thumbPath = stem + "_thumb.jpg";
        r.texturePath = stem + "_tex.jpg";
    });
    if (!stored.ok()) return {no("上传失败"), fields};
    const fs::path base = uploadDir_.parent_path();
    // The names must follow the staging order, thumbnail first, or the two pictures would swap
    // places.
    if (!files.moveInto({base / stored.value().thumbPath, base / stored.value().texturePath}).ok()) {
        // Takes back the row just added, so that the list does not offer pictures that are not
        // there.
        database_.removeFace(*uid, stored.value().id);
        return {no("上传失败"), fields};
    }
    json reply = yes("上传成功");
    reply["data"] = stored.value().texturePath;
    return {reply, fields};
}

// Follows the same path as saveFace, but the second file, a JPEG still, is made here from the GIF.
AppCommands::Outcome AppCommands::saveGif(std::string_view body) {
    const auto parts = RawBody::splitGifUpload(body);
    if (!parts) return {no("上传内容不完整"), {{"body_bytes", body.size()}}};
    const json fields = {
        {"uid", forLog(parts->uid)}, {"price", forLog(parts->price)}, {"gif_bytes", parts->gif.size()}};

    const auto uid = parseId(parts->uid);
    if (!uid || !database_.findUser(*uid)) return {no("请先登录"), fields};
    // The price is kept as text and not read as a number; an empty one passes.
    if (parts->price.size() > kMaxPrice || !isPrintableText(parts->price)) return {no("价格错误"), fields};
    // Doubles as the validity check: a GIF that yields no still is refused before anything is
    // written. The result also supplies the size, frame count, delay and loop count for the row.
    auto still = GifStill::tryMake(parts->gif);
    if (!still.ok()) return {no("GIF无法识别"), fields};

    UploadFiles files(temporaryFolder(uploadDir_));
    if (!files.stage(parts->gif).ok() || !files.stage(still.value().jpeg).ok()) return {no("保存失败"), fields};

    GifRow row;
    row.uid = *uid;
    row.price = std::string(parts->price);
    row.bytes = static_cast<std::int64_t>(parts->gif.size());
    row.width = still.value().width;
    row.height = still.value().height;
    row.frames = still.value().frames;
    row.delayCs = still.value().delayCs;
    row.loopCount = still.value().loopCount;
    // User 7 and row 42 give "upload/gif/7/42_" followed by eight random hex digits. The extension
    // is left out because the GIF and its still share the stem.
    auto stored = database_.addGif(row, [](GifRow& r) {
        // The last segment names the client's shared copy, so it carries the unique id.
        r.stem = "upload/gif/" + std::to_string(r.uid) + "/" + std::to_string(r.id) + "_" + randomHex(4);
    });
    if (!stored.ok()) return {no("保存失败"), fields};
    const fs::path base = uploadDir_.parent_path();
    // GIF first, then the still, as they were staged.
    if (!files.moveInto({base / (stored.value().stem + ".gif"), base / (stored.value().stem + ".jpg")}).ok()) {
        database_.removeGif(*uid, stored.value().id);
        return {no("保存失败"), fields};
    }
    json reply = yes("保存成功");
    // The client gets the stem only, the same value that listGifs sends as filename.
    reply["data"] = {{"id", stored.value().id}, {"filename", stored.value().stem}};
    return {reply, fields};
}

}  // namespace tovira::server
