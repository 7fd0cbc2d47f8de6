#pragma once

#include "runtime/io/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rt {

class Loop;

// A row as name -> value. Values follow the column's declared type:
// INTEGER -> integer, TEXT -> string, BOOLEAN (stored 0/1) -> boolean,
// OBJECT (a record stored as JSON text) -> object; NULL is null whatever the
// type. Columns of other declared types come back by their storage class.
using SqlValue = nlohmann::json;
using SqlRow = nlohmann::json;  // an object

// Parameters by their full name as written in the statement (":uid").
// Integers, booleans (bound 0/1), strings, reals and null bind as such;
// objects and arrays bind as their JSON text.
using SqlParams = std::vector<std::pair<std::string, SqlValue>>;

struct SqlResultSet {
    std::vector<SqlRow> rows;
    std::int64_t lastInsertId = 0;
    int changes = 0;
};

// One SQLite connection on its own worker thread. Every call is queued and
// runs in the order issued; completions reach the loop in that order too.
// Errors carry SQLite's message and, as details, the error code's name and
// the statement text (never parameter values).
//
// Threads: call from the loop thread; completions run on it.
// Lifetime: destroying the object finishes what was issued (no write is lost),
// closes the connection and calls no further completion.
class SqlDatabase {
public:
    using OpenDone = std::function<void(Status)>;
    using ExecuteDone = std::function<void(Result<SqlResultSet>)>;

    explicit SqlDatabase(Loop& loop);
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;
    ~SqlDatabase();

    // Opens (creating the file, and its folder, when missing).
    void open(std::filesystem::path file, OpenDone done);
    // Runs one statement; rows are collected when it returns any.
    void execute(std::string sql, SqlParams params, ExecuteDone done);

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace rt
