/*
 * Runs SQL on one SQLite connection that is confined to a worker thread. open() and execute() only
 * queue a job; on the worker, openNow() sets the connection and executeNow() prepares, binds,
 * steps and finalizes one statement, and the Result goes back to the loop. bindValue() and
 * readColumn() translate between JSON values and SQLite's, the latter led by the declared column
 * type. The jobs share the connection handle without a lock because they run one at a time, and an
 * execute() that runs before a successful open() gets an error.
 */
#include "runtime/io/SqlDatabase.h"

#include "runtime/io/SerialWorker.h"

#include "runtime/core/Loop.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace rt {

namespace {

std::string upper(const char* text)
{
    std::string s = text ? text : "";
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Call it before anything else touches the connection, since sqlite3_errmsg() describes the latest
// call. A broken unique rule gives details such as "constraint failed (code 19) in: INSERT ...".
IoError sqlError(sqlite3* db, int code, const std::string& sql)
{
    IoError e;
    // Opening can fail without yielding a handle; the code alone then supplies the text.
    e.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    e.details = std::string(sqlite3_errstr(code)) + " (code " + std::to_string(code) + ")";
    if (!sql.empty())
        e.details += " in: " + sql;
    return e;
}

int bindValue(sqlite3_stmt* stmt, int index, const SqlValue& v)
{
    switch (v.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return sqlite3_bind_null(stmt, index);
    case nlohmann::json::value_t::boolean:
        return sqlite3_bind_int(stmt, index, v.get<bool>() ? 1 : 0);
    case nlohmann::json::value_t::number_integer:
        return sqlite3_bind_int64(stmt, index, v.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(v.get<std::uint64_t>()));
    case nlohmann::json::value_t::number_float:
        return sqlite3_bind_double(stmt, index, v.get<double>());
    case nlohmann::json::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        return sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    case nlohmann::json::value_t::binary: {
        const auto& b = v.get_binary();
        return sqlite3_bind_blob(stmt, index, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    case nlohmann::json::value_t::object:
    case nlohmann::json::value_t::array: {
        // A text that is not UTF-8 must not throw on the worker: its bad bytes
        // are stored as U+FFFD.
        const std::string s = v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // SQLite has to copy the bytes here (SQLITE_TRANSIENT): s is gone before the statement is
        // stepped.
        return sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    }
    return SQLITE_MISUSE;
}

std::string columnText(sqlite3_stmt* stmt, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    // The length is asked for after the conversion to text, so it counts UTF-8 bytes and keeps
    // text with embedded zeros whole.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))) : std::string();
}

SqlValue byStorage(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
        std::vector<std::uint8_t> bytes(p, p + sqlite3_column_bytes(stmt, i));
        return nlohmann::json::binary(std::move(bytes));
    }
    case SQLITE_NULL:
        return nullptr;
    default:
        return columnText(stmt, i);
    }
}

SqlValue readColumn(sqlite3_stmt* stmt, int i)
{
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
        return nullptr;
    // Only the exact names below match, after upper-casing: a column declared boolean that holds 1
    // reads as true, while INT or VARCHAR(20) falls through to byStorage(). So does an expression
    // such as count(*), which has no declared type.
    const std::string declared = upper(sqlite3_column_decltype(stmt, i));
    if (declared == "INTEGER")
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
    if (declared == "TEXT")
        return columnText(stmt, i);
    if (declared == "BOOLEAN")
        return sqlite3_column_int64(stmt, i) != 0;
    if (declared == "OBJECT") {
        // A value that is not JSON text (written by something else) comes back
        // as the text it is rather than failing the whole statement.
        const std::string text = columnText(stmt, i);
        // With exceptions off, bad input yields a discarded value. Valid JSON of other kinds
        // passes too: the text 12 comes back as a number.
        SqlValue parsed = nlohmann::json::parse(text, nullptr, false);
        return parsed.is_discarded() ? SqlValue(text) : parsed;
    }
    return byStorage(stmt, i);
}

}  // namespace

struct SqlDatabase::Worker {
    explicit Worker(Loop& l) : serial(l) {}

    ~Worker()
    {
        // Statements already issued finish before the connection closes.
        serial.stop();
        if (db)
            sqlite3_close_v2(db);
    }


    Status openNow(const std::filesystem::path& file)
    {
        // The old connection goes first, so when the new open fails db stays null and later
        // statements report that the database is not open.
        if (db) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
        std::error_code ec;
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), ec);
        sqlite3* handle = nullptr;
        const int rc = sqlite3_open_v2(file.c_str(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails; its message is read
            // first, then it is closed so that it does not leak.
            IoError e = sqlError(handle, rc, "");
            e.details += " opening " + file.string();
            sqlite3_close_v2(handle);
            return e;
        }
        db = handle;
        return Done{};
    }

    Result<SqlResultSet> executeNow(const std::string& sql, const SqlParams& params)
    {
        if (!db)
            return IoError{"the database is not open", "in: " + sql};
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) {
            IoError e = sqlError(db, rc, sql);
            sqlite3_finalize(stmt);
            return e;
        }
        if (!stmt)
            return SqlResultSet{};  // only a comment or white space
        // Binding finishes before the first step, so an unknown name or a failed bind leaves the
        // database untouched. A placeholder that gets no value stays NULL, and of two values under
        // one name the later wins.
        for (const auto& [name, value] : params) {
            const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (index == 0) {
                sqlite3_finalize(stmt);
                return IoError{"unknown parameter " + name, "in: " + sql};
            }
            rc = bindValue(stmt, index, value);
            if (rc != SQLITE_OK) {
                IoError e = sqlError(db, rc, sql);
                sqlite3_finalize(stmt);
                return e;
            }
        }
        SqlResultSet result;
        const int columns = sqlite3_column_count(stmt);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            // Rows are keyed by column name, so when two columns share a name only the later value
            // stays; an alias in the statement keeps both.
            SqlRow row = SqlRow::object();
            for (int i = 0; i < columns; ++i)
                row[sqlite3_column_name(stmt, i)] = readColumn(stmt, i);
            result.rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            IoError e = sqlError(db, rc, sql);
            sqlite3_finalize(stmt);
            return e;
        }
        sqlite3_finalize(stmt);
        // Both values belong to the connection, not the statement: a SELECT run after an INSERT
        // still reports that INSERT's row ID and change count.
        result.lastInsertId = sqlite3_last_insert_rowid(db);
        result.changes = sqlite3_changes(db);
        return result;
    }

    sqlite3* db = nullptr;  // worker thread only (and the destructor after the join)
    SerialWorker serial;    // last: its thread starts once db exists
};

SqlDatabase::SqlDatabase(Loop& loop) : worker_(std::make_unique<Worker>(loop)) {}

SqlDatabase::~SqlDatabase() = default;

void SqlDatabase::open(std::filesystem::path file, OpenDone done)
{
    // Built before file is moved into the job. The job can hold a bare Worker pointer because
    // ~Worker() joins the thread before the members go.
    const std::string what = "opening " + file.string();
    worker_->serial.pushResult<Done>(what, [w = worker_.get(), file = std::move(file)] { return w->openNow(file); },
                                     std::move(done));
}

void SqlDatabase::execute(std::string sql, SqlParams params, ExecuteDone done)
{
    // Built in a statement of its own: the arguments below are evaluated in no fixed order, and
    // one of them moves sql away.
    std::string what = "the statement " + sql;
    worker_->serial.pushResult<SqlResultSet>(std::move(what), [w = worker_.get(), sql = std::move(sql),
                                                               params = std::move(params)] {
        return w->executeNow(sql, params);
    }, std::move(done));
}

}  // namespace rt
