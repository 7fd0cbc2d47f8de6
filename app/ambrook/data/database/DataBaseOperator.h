#pragma once

#include "app/ambrook/data/database/PasswordSealer.h"

#include "runtime/core/EventDispatcher.h"
#include "runtime/io/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class Loop;
class Paths;
class SqlDatabase;
}  // namespace rt

namespace tovira {

// The local record: one row of table "Record" in "<stem>.db" of the documents
// folder. The statements are built from the column lists; the store opens the
// database at once (creating file and table), then selects. A completed SELECT
// replaces recordDatas and raises "allselected", unless a write was issued
// after it: that write's own read-back follows, so the older row is dropped
// instead of briefly undoing changes the later write carries. The `password` column
// is sealed at rest (PasswordSealer) and always clear in memory.
// Errors write "Error message: ..." and "Details: ..." to the diagnostic output
// and raise nothing; a failed write leaves the row in memory as it was.
// Threads: the loop thread. Lifetime: completions that arrive after the store
// is destroyed are dropped.
class DataBaseOperator : public rt::EventDispatcher {
public:
    static inline const std::string ALL_SELECTED = "allselected";

    // The rows of the last completed SELECT, each keyed by column name (Id
    // included); unset before the first SELECT completes and while the table
    // is empty. Only row 0 is used.
    static inline std::optional<std::vector<nlohmann::json>> recordDatas;
    // Row 0 of recordDatas, or null while there is none; valid until the next
    // completed SELECT.
    static nlohmann::json* row0();
    // Row 0's uid as decimal text, as the server's commands take it ("0"
    // without a row or an integer uid).
    static std::string uidText();

    // Three lists of equal length. Uses the loop and the folders of App.
    DataBaseOperator(std::string stem, std::vector<std::string> names, std::vector<std::string> types,
                     std::vector<nlohmann::json> defaults);
    DataBaseOperator(rt::Loop& loop, const rt::Paths& paths, std::string stem, std::vector<std::string> names,
                     std::vector<std::string> types, std::vector<nlohmann::json> defaults);
    ~DataBaseOperator() override;

    // Inserts one row of the default values, then selects.
    void insert();
    // Writes row 0 back (every column, by its Id), then selects.
    void updata();
    // Runs the SELECT; its answer is dropped when `failedBefore` was set by a
    // step issued ahead of it.
    void setData(std::shared_ptr<const bool> failedBefore = nullptr);

    const std::string& createStatement() const { return create_; }
    const std::string& insertStatement() const { return insert_; }
    const std::string& updateStatement() const { return update_; }
    const std::string& selectStatement() const { return select_; }
    const std::filesystem::path& file() const { return file_; }

private:
    void report(const rt::IoError& error);
    bool bindColumn(std::vector<std::pair<std::string, nlohmann::json>>& params, const std::string& name,
                    const nlohmann::json& value);
    template <class F>
    auto guarded(F f);

    std::vector<std::string> names_;
    std::vector<std::string> types_;
    std::vector<nlohmann::json> defaults_;
    std::string create_, insert_, update_, select_;
    std::filesystem::path file_;
    PasswordSealer sealer_;
    std::unique_ptr<rt::SqlDatabase> db_;
    std::uint64_t writesIssued_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovira
