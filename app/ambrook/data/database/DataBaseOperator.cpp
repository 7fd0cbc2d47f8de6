/*
 * Builds the record's SQL from parallel column lists and runs it on an asynchronous database whose
 * answers arrive as callbacks. Construction queues open, create and select; insert() and updata()
 * each queue a write, and a successful write calls setData(), so recordDatas is refilled from what
 * was really stored. Passwords are sealed in bindColumn() on the way out and opened in the
 * select's callback on the way back. recordDatas is static, so all instances share one set of
 * rows.
 */
#include "app/ambrook/data/database/DataBaseOperator.h"

#include "app/App.h"

#include "runtime/io/Paths.h"
#include "runtime/io/SqlDatabase.h"

#include <cassert>
#include <stdexcept>

namespace tovira {

namespace {

constexpr const char* kPasswordColumn = "password";
constexpr const char* kKeyFile = "record.key";

}  // namespace

// Completions capture the store weakly: a store that died is not called back.
template <class F>
auto DataBaseOperator::guarded(F f)
{
    // The bool's value is never read: that alive_ still exists is the signal. The lock is held
    // just for the test, which is enough because callbacks and destruction share the loop thread.
    return [alive = std::weak_ptr<bool>(alive_), f = std::move(f)](auto&&... args) mutable {
        if (alive.lock())
            f(std::forward<decltype(args)>(args)...);
    };
}

DataBaseOperator::DataBaseOperator(std::string stem, std::vector<std::string> names, std::vector<std::string> types,
                                   std::vector<nlohmann::json> defaults)
    : DataBaseOperator(*App::loop, *App::paths, std::move(stem), std::move(names), std::move(types),
                       std::move(defaults))
{
}

DataBaseOperator::DataBaseOperator(rt::Loop& loop, const rt::Paths& paths, std::string stem,
                                   std::vector<std::string> names, std::vector<std::string> types,
                                   std::vector<nlohmann::json> defaults)
    : names_(std::move(names)),
      types_(std::move(types)),
      defaults_(std::move(defaults)),
      file_(paths.documents() / (stem + ".db")),
      sealer_(paths.storage() / kKeyFile),
      db_(std::make_unique<rt::SqlDatabase>(loop))
{
    // Checked before any statement is built, because the loops here and in insert() index all
    // three lists by the length of names_.
    if (names_.size() != types_.size() || names_.size() != defaults_.size())
        throw std::invalid_argument("DataBaseOperator(): names, types and defaults differ in length");

    // Identifiers cannot be bound as parameters, so names and types go into the text as they are,
    // while values travel as ":name". For an INTEGER uid and a TEXT password the insert becomes
    // "INSERT INTO Record (uid,password) VALUES (:uid,:password)" and the update "UPDATE Record
    // Set uid = (:uid), password = (:password) Where Id = (:Id)".
    create_ = "CREATE TABLE IF NOT EXISTS Record (Id INTEGER PRIMARY KEY AUTOINCREMENT,";
    std::string columnList;
    std::string values;
    update_ = "UPDATE Record Set ";
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const bool last = i + 1 == names_.size();
        create_ += names_[i] + " " + types_[i] + (last ? "" : ",");
        columnList += names_[i] + (last ? "" : ",");
        values += ":" + names_[i] + (last ? "" : ",");
        update_ += names_[i] + " = (:" + names_[i] + ")" + (last ? " " : ", ");
    }
    create_ += ")";
    insert_ = "INSERT INTO Record (" + columnList + ") VALUES (" + values + ")";
    update_ += "Where Id = (:Id)";
    select_ = "SELECT * FROM Record";

    // The three run in order on the database's worker, so they are issued at
    // once; after a failure the steps behind it stay silent, as if never asked.
    auto failed = std::make_shared<bool>(false);
    db_->open(file_, guarded([this, failed](rt::Status opened) {
        if (!opened.ok()) {
            *failed = true;
            report(opened.error());
        }
    }));
    db_->execute(create_, {}, guarded([this, failed](rt::Result<rt::SqlResultSet> created) {
        // Silent when the open failed, so one cause gives one report.
        if (*failed || created.ok())
            return;
        *failed = true;
        report(created.error());
    }));
    setData(failed);
}

DataBaseOperator::~DataBaseOperator() = default;

// Gives the live row, not a copy: a change made through the pointer is what the next updata()
// writes.
nlohmann::json* DataBaseOperator::row0()
{
    if (!recordDatas || recordDatas->empty() || !(*recordDatas)[0].is_object())
        return nullptr;
    return &(*recordDatas)[0];
}

std::string DataBaseOperator::uidText()
{
    const auto* row = row0();
    if (!row)
        return "0";
    const auto it = row->find("uid");
    // Only an integer counts: 7 gives "7", while the string "7" or the number 7.0 gives "0".
    if (it == row->end() || !it->is_number_integer())
        return "0";
    return std::to_string(it->get<long long>());
}

void DataBaseOperator::report(const rt::IoError& error)
{
    App::trace("Error message: " + error.message);
    App::trace("Details: " + error.details);
}

// Returns false when the password cannot be sealed; both callers then give up the whole statement,
// so the clear text never reaches the file. A password that is not a string is stored as the empty
// one.
bool DataBaseOperator::bindColumn(rt::SqlParams& params, const std::string& name, const nlohmann::json& value)
{
    if (name == kPasswordColumn) {
        const std::string clear = value.is_string() ? value.get<std::string>() : std::string();
        const auto sealed = sealer_.seal(clear);
        if (!sealed) {
            report({"cannot protect the password", "the key in the app storage cannot be read or made"});
            return false;
        }
        params.emplace_back(":" + name, *sealed);
        return true;
    }
    params.emplace_back(":" + name, value);
    return true;
}

void DataBaseOperator::insert()
{
    rt::SqlParams params;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (!bindColumn(params, names_[i], defaults_[i]))
            return;
    // Counted when the write is issued, not when it completes, so that a select still on its way
    // can tell it has been overtaken.
    ++writesIssued_;
    db_->execute(insert_, std::move(params), guarded([this](rt::Result<rt::SqlResultSet> done) {
        if (!done.ok()) {
            report(done.error());
            return;
        }
        setData();
    }));
}

void DataBaseOperator::updata()
{
    if (!recordDatas || recordDatas->empty() || !(*recordDatas)[0].is_object()) {
        report({"no record to write", "the record has not been read yet"});
        return;
    }
    // The values are copied into the parameters now; changes made to the row after this call need
    // another updata().
    const nlohmann::json& row = (*recordDatas)[0];
    rt::SqlParams params;
    for (const auto& name : names_) {
        const auto it = row.find(name);
        // A column the row lacks is written as null, except the password, which becomes empty.
        if (!bindColumn(params, name, it != row.end() ? *it : nlohmann::json()))
            return;
    }
    // Bound apart because names_ holds just the caller's columns, while Id is added by the create
    // statement.
    params.emplace_back(":Id", row.value("Id", nlohmann::json()));
    ++writesIssued_;
    db_->execute(update_, std::move(params), guarded([this](rt::Result<rt::SqlResultSet> done) {
        if (!done.ok()) {
            report(done.error());
            return;
        }
        setData();
    }));
}

void DataBaseOperator::setData(std::shared_ptr<const bool> failedBefore)
{
    // The write count is captured when the select is issued and compared when it answers. Issued
    // at count 1 and answered after an updata() raised it to 2, the rows are dropped; the
    // read-back of that write captures 2 and is kept.
    db_->execute(select_, {}, guarded([this, issuedAfter = writesIssued_, failedBefore](
                                          rt::Result<rt::SqlResultSet> selected) {
        if (failedBefore && *failedBefore)
            return;
        if (!selected.ok()) {
            report(selected.error());
            return;
        }
        if (writesIssued_ != issuedAfter)
            return;
        std::vector<nlohmann::json> rows = std::move(selected).value().rows;
        for (auto& row : rows) {
            auto it = row.find(kPasswordColumn);
            // A null or missing password is left as it is.
            if (it == row.end() || !it->is_string())
                continue;
            auto clear = sealer_.open(it->get<std::string>());
            if (!clear) {
                // Sealed under a key that is gone: the member signs in again.
                report({"cannot recover the stored password", "it was protected with another key"});
                clear = std::string();
            }
            *it = *clear;
        }
        // An empty table still raises the event below, with recordDatas unset; GameView relies on
        // this to recognise a first run and insert the defaults.
        if (rows.empty())
            recordDatas.reset();
        else
            recordDatas = std::move(rows);
        rt::Event event(ALL_SELECTED);
        dispatchEvent(event);
    }));
}

}  // namespace tovira
