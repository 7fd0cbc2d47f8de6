/*
 * Stores users, faces, gifs, feedback and the request log in SQLite through a single connection.
 * Public calls on an open Database hold one mutex for their whole run, and that mutex also guards
 * the cache of prepared statements. Queries go through Impl::prepare(), which lends out a cached
 * statement as a Statement that resets itself at the end of its scope. Uploads are inserted in two
 * steps inside one transaction, because their file names may depend on the new row id.
 */
#include "Database.h"

#include <sqlite3.h>

#include <chrono>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

namespace tovira::server {
namespace {

// Run at each opening; IF NOT EXISTS leaves present tables alone, so an edited column here does
// not reach a database that already has the table. `login` is UNIQUE yet may be NULL, and SQLite
// lets many NULLs coexist, which is how guests go without one. AUTOINCREMENT keeps the id of a
// deleted row from being given out again. The two list indexes follow the filter and newest-first
// order of listFaces() and listGifs().
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users (
  uid         INTEGER PRIMARY KEY AUTOINCREMENT,
  kind        TEXT NOT NULL CHECK (kind IN ('guest','member')),
  device_id   TEXT NOT NULL DEFAULT '',
  login       TEXT UNIQUE,
  nickname    TEXT NOT NULL DEFAULT '',
  pw_verifier TEXT,
  sex         TEXT NOT NULL DEFAULT 'w' CHECK (sex IN ('w','m')),
  created_at  INTEGER NOT NULL,
  upgraded_at INTEGER
);
CREATE INDEX IF NOT EXISTS users_guest_device ON users(device_id) WHERE kind = 'guest';
CREATE TABLE IF NOT EXISTS faces (
  id           INTEGER PRIMARY KEY AUTOINCREMENT,
  uid          INTEGER NOT NULL REFERENCES users(uid),
  face_code    TEXT NOT NULL,
  mode         INTEGER NOT NULL CHECK (mode IN (1,2)),
  thumb_path   TEXT NOT NULL,
  texture_path TEXT NOT NULL,
  thumb_w INTEGER, thumb_h INTEGER, tex_w INTEGER, tex_h INTEGER,
  create_time  INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS faces_list ON faces(uid, mode, id DESC);
CREATE TABLE IF NOT EXISTS gifs (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  uid         INTEGER NOT NULL REFERENCES users(uid),
  price       TEXT NOT NULL DEFAULT '0',
  stem        TEXT NOT NULL,
  bytes INTEGER, width INTEGER, height INTEGER, frames INTEGER,
  delay_cs INTEGER, loop_count INTEGER,
  create_time INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS gifs_list ON gifs(uid, id DESC);
CREATE TABLE IF NOT EXISTS feedback (
  id INTEGER PRIMARY KEY AUTOINCREMENT, uid INTEGER NOT NULL REFERENCES users(uid),
  content TEXT NOT NULL, create_time INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS request_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT, ts_ms INTEGER NOT NULL,
  server TEXT NOT NULL, method TEXT, path TEXT, command TEXT, content_type TEXT,
  body_bytes INTEGER, fields TEXT, http_status INTEGER, reply TEXT
);
)SQL";

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Used for request_log.ts_ms; the time columns of the other tables hold whole seconds from
// nowSeconds().
std::int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A cached prepared statement in use; resets and unbinds itself when the scope ends.
class Statement {
public:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    // The reset ends a SELECT that was not stepped to its end; without it the statement would stay
    // active, hold its read open and refuse new bindings at its next use. Callers take the mutex
    // before they create a Statement, so this runs while the lock is still held.
    ~Statement() {
        if (!stmt_) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // A copy would reset the same cached statement twice, possibly while the other is in use.
    // prepare() can still return one by value, since the result is built in place.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return stmt_ != nullptr; }
    // Parameter numbers start at 1, while the column numbers of integer() and text() start at 0.
    // Binding errors are not reported here.
    Statement& bind(int index, std::int64_t value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement& bind(int index, std::string_view value) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the view need not outlive this
        // call.
        sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindNull(int index) {
        sqlite3_bind_null(stmt_, index);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }
    // For statements that return no rows; a row counts as failure here, and so does a statement
    // that could not be prepared.
    bool run() { return step() == SQLITE_DONE; }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const {
        // The text is fetched before its length, because sqlite3_column_bytes() then counts the
        // bytes of that UTF-8 text. A NULL column gives an empty string, as integer() gives 0 for
        // one.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }

private:
    sqlite3_stmt* stmt_;
};

}  // namespace

struct Database::Impl {
    sqlite3* db = nullptr;
    std::mutex mutex;
    // Owns the prepared statements, keyed by their SQL text. Entries stay until the database
    // closes, so values have to be bound as parameters: SQL with values written into it would add
    // an entry for each new value. std::less<> allows a lookup by string_view without building a
    // string.
    std::map<std::string, sqlite3_stmt*, std::less<>> statements;

    ~Impl() {
        // Statements go first, since sqlite3_close() refuses to close a connection that still has
        // some. A null `db` is accepted.
        for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    // Needs the mutex held. Equal SQL text yields the same underlying statement, so two Statements
    // of the same text must not be alive together. A failed preparation gives an invalid Statement
    // and is not cached, so the next call tries again.
    Statement prepare(std::string_view sql) {
        auto it = statements.find(sql);
        if (it == statements.end()) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
                return Statement(nullptr);
            it = statements.emplace(std::string(sql), stmt).first;
        }
        return Statement(it->second);
    }
    // Runs all the statements in `sql`, separated by semicolons, and stops at the first that
    // fails.
    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    std::string lastError() const { return sqlite3_errmsg(db); }

    // Reads one user with the mutex already held. `sql` must begin with kUserColumns, as the
    // fields are taken by position. No matching row and a database error both give nullopt.
    std::optional<UserRow> userWhere(std::string_view sql, auto bindKey) {
        Statement s = prepare(sql);
        if (!s.valid()) return std::nullopt;
        bindKey(s);
        if (s.step() != SQLITE_ROW) return std::nullopt;
        UserRow u;
        u.uid = s.integer(0);
        u.kind = s.text(1);
        u.deviceId = s.text(2);
        u.login = s.text(3);
        u.nickname = s.text(4);
        u.verifier = s.text(5);
        u.sex = s.text(6);
        u.createdAt = s.integer(7);
        return u;
    }

    // Inserts the row, names its files and stores their paths in one transaction;
    // rolls back on any failure.
    template <typename Row>
    Result<Row> insertWithFiles(Row row, const std::function<bool(Row&)>& insert,
                                const std::function<bool(const Row&)>& setPaths, const NameFiles<Row>& nameFiles) {
        // Locks here, so addFace() and addGif() must not. The callbacks run under this lock, and
        // the mutex is not recursive: `nameFiles` must not call a method of this Database.
        std::lock_guard lock(mutex);
        // IMMEDIATE asks for the write lock at the start, so a wait for another connection happens
        // here and not halfway through the inserts.
        if (!exec("BEGIN IMMEDIATE")) return Result<Row>::failure("database busy: " + lastError());
        // Callers build the message from lastError() before this runs, so the ROLLBACK cannot
        // replace the error being reported.
        auto fail = [&](std::string message) {
            exec("ROLLBACK");
            return Result<Row>::failure(std::move(message));
        };
        if (!insert(row)) return fail("insert failed: " + lastError());
        // The id exists only after the insert, hence the order: insert with empty names, let
        // `nameFiles` fill them in from the row, then store them. Other connections see the row
        // only after COMMIT, with its names in place.
        row.id = sqlite3_last_insert_rowid(db);
        nameFiles(row);
        if (!setPaths(row)) return fail("update failed: " + lastError());
        // A failed COMMIT can leave the transaction open; without the rollback in fail() the next
        // BEGIN would be refused.
        if (!exec("COMMIT")) return fail("commit failed: " + lastError());
        return row;
    }
};

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
Database::~Database() = default;

Result<std::unique_ptr<Database>> Database::tryOpen(const std::filesystem::path& file) {
    using R = Result<std::unique_ptr<Database>>;
    auto impl = std::make_unique<Impl>();
    // NOMUTEX turns off SQLite's own locking of the connection, so impl_->mutex has to cover each
    // use of it. A failed open may still leave a handle, which holds the error text and is closed
    // by ~Impl.
    if (sqlite3_open_v2(file.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return R::failure("cannot open database " + file.string() + ": " +
                          (impl->db ? impl->lastError() : std::string("out of memory")));
    // Set before the first statements, so that they too wait up to 5000 ms for a lock held by
    // another connection instead of failing at once.
    sqlite3_busy_timeout(impl->db, 5000);
    // SQLite applies foreign_keys per connection; without it the REFERENCES clauses of the schema
    // would not be enforced.
    if (!impl->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;") ||
        !impl->exec(kSchema))
        return R::failure("cannot prepare database " + file.string() + ": " + impl->lastError());
    return std::unique_ptr<Database>(new Database(std::move(impl)));
}

// Gives the device's newest guest, or creates one. With guests 4 and 9 for a device the answer is
// 9; once 9 has become a member its kind no longer matches and the answer is 4. An empty device id
// matches nobody and gets a new guest at each call. The lock spans search and insert, so two
// threads asking for the same new device get the same uid.
Result<std::int64_t> Database::guestFor(std::string_view deviceId) {
    std::lock_guard lock(impl_->mutex);
    if (!deviceId.empty()) {
        Statement find = impl_->prepare(
            "SELECT uid FROM users WHERE kind = 'guest' AND device_id = ?1 ORDER BY uid DESC LIMIT 1");
        find.bind(1, deviceId);
        if (find.step() == SQLITE_ROW) return find.integer(0);
    }
    Statement insert = impl_->prepare("INSERT INTO users(kind, device_id, created_at) VALUES ('guest', ?1, ?2)");
    insert.bind(1, deviceId).bind(2, nowSeconds());
    if (!insert.run()) return Result<std::int64_t>::failure("cannot create guest: " + impl_->lastError());
    return static_cast<std::int64_t>(sqlite3_last_insert_rowid(impl_->db));
}

namespace {
// The order is relied on by userWhere() and dump(), which read by position: a column added in the
// middle shifts the numbers in both.
constexpr const char* kUserColumns =
    "SELECT uid, kind, device_id, COALESCE(login, ''), nickname, COALESCE(pw_verifier, ''), sex, created_at "
    "FROM users ";
}

std::optional<UserRow> Database::findUser(std::int64_t uid) {
    std::lock_guard lock(impl_->mutex);
    return impl_->userWhere(std::string(kUserColumns) + "WHERE uid = ?1", [&](Statement& s) { s.bind(1, uid); });
}

std::optional<UserRow> Database::findMember(std::string_view login) {
    std::lock_guard lock(impl_->mutex);
    // The comparison is case-sensitive, SQLite's default for text.
    return impl_->userWhere(std::string(kUserColumns) + "WHERE kind = 'member' AND login = ?1",
                            [&](Statement& s) { s.bind(1, login); });
}

// A guest is upgraded in place and keeps its uid, so its faces, gifs and feedback stay attached. A
// uid without a row gets a new member under a new uid, and a uid that is already a member is
// turned down. `memberUid` is written before the commit, so it counts only when the result is
// Registered.
Database::Registration Database::registerMember(std::int64_t uid, std::string_view login,
                                                std::string_view nickname, std::string_view verifier,
                                                std::string_view sex, std::int64_t& memberUid) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->exec("BEGIN IMMEDIATE")) return Registration::Failed;
    // Each return after BEGIN goes through here, so no path leaves the transaction open.
    // Registered is the one outcome that commits; if that commit fails it is rolled back and
    // reported as Failed.
    auto finish = [&](Registration outcome) {
        if (outcome == Registration::Registered && impl_->exec("COMMIT")) return outcome;
        impl_->exec("ROLLBACK");
        return outcome == Registration::Registered ? Registration::Failed : outcome;
    };
    // Stays empty when no row has this uid, which leads to the insert branch below.
    std::string kind;
    {
        Statement s = impl_->prepare("SELECT kind FROM users WHERE uid = ?1");
        s.bind(1, uid);
        if (s.step() == SQLITE_ROW) kind = s.text(0);
    }
    if (kind == "member") return finish(Registration::AlreadyMember);
    {
        // The UNIQUE constraint would also stop a duplicate, but the caller would then see Failed
        // and not LoginTaken. The write lock taken by BEGIN IMMEDIATE keeps the answer true until
        // the commit.
        Statement s = impl_->prepare("SELECT 1 FROM users WHERE login = ?1");
        s.bind(1, login);
        if (s.step() == SQLITE_ROW) return finish(Registration::LoginTaken);
    }
    const std::int64_t now = nowSeconds();
    if (kind == "guest") {
        Statement s = impl_->prepare(
            "UPDATE users SET kind = 'member', login = ?2, nickname = ?3, pw_verifier = ?4, sex = ?5, "
            "upgraded_at = ?6 WHERE uid = ?1 AND kind = 'guest'");
        s.bind(1, uid).bind(2, login).bind(3, nickname).bind(4, verifier).bind(5, sex).bind(6, now);
        // An UPDATE that matches no row still ends with SQLITE_DONE, so the change count is what
        // proves the upgrade happened.
        if (!s.run() || sqlite3_changes(impl_->db) != 1) return finish(Registration::Failed);
        memberUid = uid;
    } else {
        Statement s = impl_->prepare(
            "INSERT INTO users(kind, login, nickname, pw_verifier, sex, created_at, upgraded_at) "
            "VALUES ('member', ?1, ?2, ?3, ?4, ?5, ?5)");
        // Parameter 5 fills both created_at and upgraded_at.
        s.bind(1, login).bind(2, nickname).bind(3, verifier).bind(4, sex).bind(5, now);
        if (!s.run()) return finish(Registration::Failed);
        memberUid = sqlite3_last_insert_rowid(impl_->db);
    }
    return finish(Registration::Registered);
}

// A uid without a user row breaks the foreign key, so the insert fails and the caller gets the
// failure.
Result<std::int64_t> Database::addFeedback(std::int64_t uid, std::string_view content) {
    std::lock_guard lock(impl_->mutex);
    Statement s = impl_->prepare("INSERT INTO feedback(uid, content, create_time) VALUES (?1, ?2, ?3)");
    s.bind(1, uid).bind(2, content).bind(3, nowSeconds());
    if (!s.run()) return Result<std::int64_t>::failure("cannot store feedback: " + impl_->lastError());
    return static_cast<std::int64_t>(sqlite3_last_insert_rowid(impl_->db));
}

Result<FaceRow> Database::addFace(FaceRow row, const NameFiles<FaceRow>& nameFiles) {
    // Replaces any time the caller put in the row.
    row.createTime = nowSeconds();
    return impl_->insertWithFiles<FaceRow>(
        std::move(row),
        [&](FaceRow& r) {
            // The path columns are NOT NULL, so they start as empty strings until the update
            // below. The schema refuses a mode other than 1 or 2, which comes back as "insert
            // failed".
            Statement s = impl_->prepare(
                "INSERT INTO faces(uid, face_code, mode, thumb_path, texture_path, thumb_w, thumb_h, tex_w, "
                "tex_h, create_time) VALUES (?1, ?2, ?3, '', '', ?4, ?5, ?6, ?7, ?8)");
            s.bind(1, r.uid).bind(2, r.faceCode).bind(3, r.mode).bind(4, r.thumbWidth).bind(5, r.thumbHeight);
            s.bind(6, r.textureWidth).bind(7, r.textureHeight).bind(8, r.createTime);
            return s.run();
        },
        [&](const FaceRow& r) {
            Statement s = impl_->prepare("UPDATE faces SET thumb_path = ?2, texture_path = ?3 WHERE id = ?1");
            s.bind(1, r.id).bind(2, r.thumbPath).bind(3, r.texturePath);
            return s.run();
        },
        nameFiles);
}

namespace {
// The numbers follow the column order of kFaceColumns, and both must change together. Sizes stored
// as NULL read as 0.
FaceRow faceFrom(const Statement& s) {
    FaceRow f;
    f.id = s.integer(0);
    f.uid = s.integer(1);
    f.faceCode = s.text(2);
    f.mode = static_cast<int>(s.integer(3));
    f.thumbPath = s.text(4);
    f.texturePath = s.text(5);
    f.thumbWidth = static_cast<int>(s.integer(6));
    f.thumbHeight = static_cast<int>(s.integer(7));
    f.textureWidth = static_cast<int>(s.integer(8));
    f.textureHeight = static_cast<int>(s.integer(9));
    f.createTime = s.integer(10);
    return f;
}
// Bound to the order of kGifColumns in the same way.
GifRow gifFrom(const Statement& s) {
    GifRow g;
    g.id = s.integer(0);
    g.uid = s.integer(1);
    g.price = s.text(2);
    g.stem = s.text(3);
    g.bytes = s.integer(4);
    g.width = static_cast<int>(s.integer(5));
    g.height = static_cast<int>(s.integer(6));
    g.frames = static_cast<int>(s.integer(7));
    g.delayCs = static_cast<int>(s.integer(8));
    g.loopCount = static_cast<int>(s.integer(9));
    g.createTime = s.integer(10);
    return g;
}
constexpr const char* kFaceColumns =
    "SELECT id, uid, face_code, mode, thumb_path, texture_path, thumb_w, thumb_h, tex_w, tex_h, create_time "
    "FROM faces ";
constexpr const char* kGifColumns =
    "SELECT id, uid, price, stem, bytes, width, height, frames, delay_cs, loop_count, create_time FROM gifs ";
}  // namespace

// Newest first, as ids grow with each insert: limit 20 with offset 40 gives the 41st to 60th
// newest. An error while stepping ends the loop like the end of the data, so the rows read so far
// are returned.
std::vector<FaceRow> Database::listFaces(std::int64_t uid, int mode, int limit, int offset) {
    std::lock_guard lock(impl_->mutex);
    Statement s = impl_->prepare(std::string(kFaceColumns) +
                                 "WHERE uid = ?1 AND mode = ?2 ORDER BY id DESC LIMIT ?3 OFFSET ?4");
    s.bind(1, uid).bind(2, mode).bind(3, limit).bind(4, offset);
    std::vector<FaceRow> rows;
    while (s.step() == SQLITE_ROW) rows.push_back(faceFrom(s));
    return rows;
}

// Uses the same filter as listFaces(), so it is the total that list pages through. A failed query
// counts as 0.
std::int64_t Database::countFaces(std::int64_t uid, int mode) {
    std::lock_guard lock(impl_->mutex);
    Statement s = impl_->prepare("SELECT COUNT(*) FROM faces WHERE uid = ?1 AND mode = ?2");
    s.bind(1, uid).bind(2, mode);
    return s.step() == SQLITE_ROW ? s.integer(0) : 0;
}

// Reads the row before deleting it, so the caller still learns the paths of its files. The uid is
// part of both conditions: a face of another user gives nullopt, just like one that does not
// exist.
std::optional<FaceRow> Database::removeFace(std::int64_t uid, std::int64_t id) {
    std::lock_guard lock(impl_->mutex);
    std::optional<FaceRow> row;
    {
        Statement s = impl_->prepare(std::string(kFaceColumns) + "WHERE id = ?1 AND uid = ?2");
        s.bind(1, id).bind(2, uid);
        if (s.step() == SQLITE_ROW) row = faceFrom(s);
    }
    if (!row) return std::nullopt;
    Statement s = impl_->prepare("DELETE FROM faces WHERE id = ?1 AND uid = ?2");
    s.bind(1, id).bind(2, uid);
    // The count catches a row that another connection removed between the SELECT and the DELETE,
    // so a removal is reported to one caller only.
    if (!s.run() || sqlite3_changes(impl_->db) != 1) return std::nullopt;
    return row;
}

Result<GifRow> Database::addGif(GifRow row, const NameFiles<GifRow>& nameFiles) {
    row.createTime = nowSeconds();
    return impl_->insertWithFiles<GifRow>(
        std::move(row),
        [&](GifRow& r) {
            // `stem` starts empty for the same reason as the face paths and is set by the update
            // once `nameFiles` has run.
            Statement s = impl_->prepare(
                "INSERT INTO gifs(uid, price, stem, bytes, width, height, frames, delay_cs, loop_count, "
                "create_time) VALUES (?1, ?2, '', ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
            s.bind(1, r.uid).bind(2, r.price).bind(3, r.bytes).bind(4, r.width).bind(5, r.height);
            s.bind(6, r.frames).bind(7, r.delayCs).bind(8, r.loopCount).bind(9, r.createTime);
            return s.run();
        },
        [&](const GifRow& r) {
            Statement s = impl_->prepare("UPDATE gifs SET stem = ?2 WHERE id = ?1");
            s.bind(1, r.id).bind(2, r.stem);
            return s.run();
        },
        nameFiles);
}

std::vector<GifRow> Database::listGifs(std::int64_t uid, int limit, int offset) {
    std::lock_guard lock(impl_->mutex);
    Statement s = impl_->prepare(std::string(kGifColumns) + "WHERE uid = ?1 ORDER BY id DESC LIMIT ?2 OFFSET ?3");
    s.bind(1, uid).bind(2, limit).bind(3, offset);
    std::vector<GifRow> rows;
    while (s.step() == SQLITE_ROW) rows.push_back(gifFrom(s));
    return rows;
}

// The total behind the pages of listGifs(); 0 also stands for a failed query.
std::int64_t Database::countGifs(std::int64_t uid) {
    std::lock_guard lock(impl_->mutex);
    Statement s = impl_->prepare("SELECT COUNT(*) FROM gifs WHERE uid = ?1");
    s.bind(1, uid);
    return s.step() == SQLITE_ROW ? s.integer(0) : 0;
}

// Works like removeFace(); the returned row carries the stem from which both file names are built.
std::optional<GifRow> Database::removeGif(std::int64_t uid, std::int64_t id) {
    std::lock_guard lock(impl_->mutex);
    std::optional<GifRow> row;
    {
        Statement s = impl_->prepare(std::string(kGifColumns) + "WHERE id = ?1 AND uid = ?2");
        s.bind(1, id).bind(2, uid);
        if (s.step() == SQLITE_ROW) row = gifFrom(s);
    }
    if (!row) return std::nullopt;
    Statement s = impl_->prepare("DELETE FROM gifs WHERE id = ?1 AND uid = ?2");
    s.bind(1, id).bind(2, uid);
    if (!s.run() || sqlite3_changes(impl_->db) != 1) return std::nullopt;
    return row;
}

// Lists two file names per upload, faces before gifs. Both tables number their rows separately, so
// face 3 and gif 3 can coexist and the bool in each entry is needed to tell them apart.
std::vector<StoredUpload> Database::storedUploads() {
    std::lock_guard lock(impl_->mutex);
    std::vector<StoredUpload> uploads;
    {
        Statement s = impl_->prepare("SELECT id, thumb_path, texture_path FROM faces ORDER BY id");
        while (s.step() == SQLITE_ROW) uploads.push_back({false, s.integer(0), {s.text(1), s.text(2)}});
    }
    // A gif row stores one stem for two files: "a7" stands for "a7.gif" and "a7.jpg".
    Statement s = impl_->prepare("SELECT id, stem FROM gifs ORDER BY id");
    while (s.step() == SQLITE_ROW) uploads.push_back({true, s.integer(0), {s.text(1) + ".gif", s.text(1) + ".jpg"}});
    return uploads;
}

// Deletes by id alone, without the owner check of removeFace() and removeGif(). An id that is
// already gone changes nothing.
void Database::forgetUpload(const StoredUpload& upload) {
    std::lock_guard lock(impl_->mutex);
    Statement s = impl_->prepare(upload.gif ? "DELETE FROM gifs WHERE id = ?1" : "DELETE FROM faces WHERE id = ?1");
    s.bind(1, upload.id);
    s.run();
}

void Database::logRequest(const RequestLogRow& row) {
    std::lock_guard lock(impl_->mutex);
    Statement s = impl_->prepare(
        "INSERT INTO request_log(ts_ms, server, method, path, command, content_type, body_bytes, fields, "
        "http_status, reply) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    // The time is that of writing the row, not of the request's arrival.
    s.bind(1, nowMillis()).bind(2, row.server).bind(3, row.method).bind(4, row.path).bind(5, row.command);
    s.bind(6, row.contentType).bind(7, row.bodyBytes).bind(8, row.fields).bind(9, row.httpStatus);
    s.bind(10, row.reply);
    // The result is dropped, so a log row that cannot be written does not disturb the caller.
    s.run();
}

void Database::clearAll() {
    std::lock_guard lock(impl_->mutex);
    // Users go last, because the other tables refer to them and foreign keys are enforced. The
    // AUTOINCREMENT counters are not reset: if the highest uid was 7, the next user gets 8.
    impl_->exec(
        "BEGIN IMMEDIATE; DELETE FROM faces; DELETE FROM gifs; DELETE FROM feedback; DELETE FROM request_log; "
        "DELETE FROM users; COMMIT;");
}

nlohmann::json Database::dump(int requestLimit) {
    // One lock covers all sections, so other threads using this Database cannot change the tables
    // between them.
    std::lock_guard lock(impl_->mutex);
    nlohmann::json state = nlohmann::json::object();
    auto& users = state["users"] = nlohmann::json::array();
    {
        Statement s = impl_->prepare(std::string(kUserColumns) + "ORDER BY uid");
        // Column 5, the password verifier, is selected by kUserColumns but left out of the dump.
        while (s.step() == SQLITE_ROW)
            users.push_back({{"uid", s.integer(0)},
                             {"kind", s.text(1)},
                             {"device_id", s.text(2)},
                             {"login", s.text(3)},
                             {"nickname", s.text(4)},
                             {"sex", s.text(6)}});
    }
    auto& faces = state["faces"] = nlohmann::json::array();
    {
        Statement s = impl_->prepare(std::string(kFaceColumns) + "ORDER BY id");
        while (s.step() == SQLITE_ROW) {
            FaceRow f = faceFrom(s);
            faces.push_back({{"id", f.id},
                             {"uid", f.uid},
                             {"face_code", f.faceCode},
                             {"mode", f.mode},
                             {"thumb_path", f.thumbPath},
                             {"texture_path", f.texturePath},
                             {"thumb_w", f.thumbWidth},
                             {"thumb_h", f.thumbHeight},
                             {"tex_w", f.textureWidth},
                             {"tex_h", f.textureHeight}});
        }
    }
    auto& gifs = state["gifs"] = nlohmann::json::array();
    {
        Statement s = impl_->prepare(std::string(kGifColumns) + "ORDER BY id");
        while (s.step() == SQLITE_ROW) {
            GifRow g = gifFrom(s);
            gifs.push_back({{"id", g.id},
                            {"uid", g.uid},
                            {"price", g.price},
                            {"stem", g.stem},
                            {"bytes", g.bytes},
                            {"width", g.width},
                            {"height", g.height},
                            {"frames", g.frames},
                            {"delay_cs", g.delayCs},
                            {"loop_count", g.loopCount}});
        }
    }
    auto& feedback = state["feedback"] = nlohmann::json::array();
    {
        Statement s = impl_->prepare("SELECT id, uid, content FROM feedback ORDER BY id");
        while (s.step() == SQLITE_ROW)
            feedback.push_back({{"id", s.integer(0)}, {"uid", s.integer(1)}, {"content", s.text(2)}});
    }
    auto& requests = state["requests"] = nlohmann::json::array();
    {
        // The inner query picks the newest rows and the outer one puts them back in ascending
        // order: with ids 1 to 700 and a limit of 500, the result runs from 201 to 700.
        Statement s = impl_->prepare(
            "SELECT * FROM (SELECT id, server, method, path, command, content_type, body_bytes, fields, "
            "http_status, reply FROM request_log ORDER BY id DESC LIMIT ?1) ORDER BY id");
        s.bind(1, requestLimit);
        while (s.step() == SQLITE_ROW)
            requests.push_back({{"id", s.integer(0)},
                                {"server", s.text(1)},
                                {"method", s.text(2)},
                                {"path", s.text(3)},
                                {"command", s.text(4)},
                                {"content_type", s.text(5)},
                                {"body_bytes", s.integer(6)},
                                {"fields", s.text(7)},
                                {"http_status", s.integer(8)},
                                {"reply", s.text(9)}});
    }
    return state;
}

}  // namespace tovira::server
