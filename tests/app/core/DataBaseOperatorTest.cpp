/*
 * Exercises the record store against a real SQLite file under a temporary home. A test edits the
 * row held in the static recordDatas, calls updata() and pumps the loop until ALL_SELECTED reports
 * that the table has been read again. That static is shared by the stores of the whole process, so
 * the fixture clears it around each test and some tests clear it again to imitate a new launch.
 * Column texts are also read over a separate SQLite connection, which shows what the file holds as
 * opposed to what the store hands back.
 */
#include "app/ambrook/data/database/DataBaseOperator.h"

#include "tests/runtime/io/LoopPump.h"
#include "tests/runtime/io/TempDir.h"

#include "runtime/core/Clock.h"
#include "runtime/core/Log.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/Paths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using tovira::DataBaseOperator;

// The three lists run in parallel: entry i of each describes one column, so facemode is an INTEGER
// that starts at 1. Id is not listed because the create statement adds it by itself. A new column
// has to go into all three at the same position, and into the expected statements and default row
// below.
const std::vector<std::string> kNames = {"uid", "username", "password", "sex", "firstUse", "saveDress", "isGuide",
                                         "facemode"};
const std::vector<std::string> kTypes = {"INTEGER", "TEXT", "TEXT", "TEXT", "BOOLEAN", "OBJECT", "BOOLEAN", "INTEGER"};
const std::vector<json> kDefaults = {0, "", "", "", true, nullptr, true, 1};

// The raw column values as stored in the file, read with SQLite directly.
std::vector<std::string> storedTexts(const std::filesystem::path& file, const char* column)
{
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    // SQLite usually hands out a handle even when the open fails, so it is closed on this path
    // too; closing a null handle does nothing.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* stmt = nullptr;
    // A column name cannot be bound as a parameter, so it is joined into the text; callers pass
    // literals.
    const std::string sql = std::string("SELECT ") + column + " FROM Record";
    // A failed prepare leaves stmt null, which skips the loop and is accepted by the finalize, so
    // the result is simply empty.
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // The text is copied because SQLite's pointer is good only until the next step or the
        // finalize. The marker keeps an SQL NULL apart from an empty string.
        out.push_back(t ? t : "<null>");
    }
    // Finalize comes before close: sqlite3_close refuses to close a connection that still has a
    // statement.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// Declaration order matters here: the loop is built from the clock and the paths from the
// temporary home, so each member must follow the one it uses.
struct RecordFixture : ::testing::Test {
    rt::SteadyClock clock;
    rt::Loop loop{clock};
    rt::test::TempDir home;
    rt::Paths paths = rt::Paths::forHome(home.path(), home / "package");

    // open() takes an unset recordDatas as a sign that the table is empty, so a row left over from
    // another test would keep it from inserting.
    void SetUp() override { DataBaseOperator::recordDatas.reset(); }
    void TearDown() override { DataBaseOperator::recordDatas.reset(); }

    // What start-up does with the store: wait for the first "allselected";
    // on an empty table insert the default row and wait for the next one.
    struct Opened {
        std::unique_ptr<DataBaseOperator> store;
        bool inserted = false;
        // Counts every ALL_SELECTED since opening, including those that follow a write, so that a
        // test can wait for the next one.
        int selects = 0;
        bool ready = false;
    };
    std::unique_ptr<Opened> open()
    {
        auto o = std::make_unique<Opened>();
        o->store = std::make_unique<DataBaseOperator>(loop, paths, "AppQelu", kNames, kTypes, kDefaults);
        // The listener keeps this plain pointer. It stays good after the return because only the
        // unique_ptr moves, not the heap object it owns.
        Opened* raw = o.get();
        o->store->on(DataBaseOperator::ALL_SELECTED, [raw](rt::Event&) {
            ++raw->selects;
            // Once a row is loaded the listener only counts, so later read-backs cannot start
            // another insert.
            if (raw->ready)
                return;
            // The inserted flag limits this to one insert, even if the next select were to find no
            // row again.
            if (!DataBaseOperator::recordDatas && !raw->inserted) {
                raw->inserted = true;
                raw->store->insert();
                return;
            }
            raw->ready = DataBaseOperator::recordDatas.has_value();
        });
        // An EXPECT, since the fatal ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(rt::test::pumpUntil(loop, [raw] { return raw->ready; }));
        return o;
    }

    // Writes row 0 and waits for the re-read.
    void write(Opened& o)
    {
        // The count is taken before the write is issued, so its event cannot be missed.
        const int before = o.selects;
        o.store->updata();
        EXPECT_TRUE(rt::test::pumpUntil(loop, [&] { return o.selects > before; }));
    }

    // Needs a loaded record, as the optional is not checked. A re-read replaces the data, so call
    // this again after pumping instead of keeping the reference.
    json& row0() { return (*DataBaseOperator::recordDatas)[0]; }
    std::filesystem::path dbFile() const { return paths.documents() / "AppQelu.db"; }
};

TEST_F(RecordFixture, StatementsAreBuiltFromTheColumnLists)
{
    DataBaseOperator store(loop, paths, "AppQelu", kNames, kTypes, kDefaults);
    EXPECT_EQ(store.createStatement(),
              "CREATE TABLE IF NOT EXISTS Record (Id INTEGER PRIMARY KEY AUTOINCREMENT,uid INTEGER,username TEXT,"
              "password TEXT,sex TEXT,firstUse BOOLEAN,saveDress OBJECT,isGuide BOOLEAN,facemode INTEGER)");
    EXPECT_EQ(store.insertStatement(),
              "INSERT INTO Record (uid,username,password,sex,firstUse,saveDress,isGuide,facemode) VALUES "
              "(:uid,:username,:password,:sex,:firstUse,:saveDress,:isGuide,:facemode)");
    EXPECT_EQ(store.updateStatement(),
              "UPDATE Record Set uid = (:uid), username = (:username), password = (:password), sex = (:sex), "
              "firstUse = (:firstUse), saveDress = (:saveDress), isGuide = (:isGuide), facemode = (:facemode) "
              "Where Id = (:Id)");
    EXPECT_EQ(store.selectStatement(), "SELECT * FROM Record");
    EXPECT_EQ(store.file(), dbFile());
}

TEST_F(RecordFixture, TheFirstRunMakesTheFileAndInsertsTheDefaultRowThenALaterRunInsertsNothing)
{
    {
        auto first = open();
        EXPECT_TRUE(first->inserted);
        // The first select finds no row and causes the insert, the second finds the new row. The
        // later run below needs just one.
        EXPECT_EQ(first->selects, 2);
        ASSERT_EQ(DataBaseOperator::recordDatas->size(), 1u);
        EXPECT_EQ(row0(), (json{{"Id", 1}, {"uid", 0}, {"username", ""}, {"password", ""}, {"sex", ""},
                                {"firstUse", true}, {"saveDress", nullptr}, {"isGuide", true}, {"facemode", 1}}));
        EXPECT_TRUE(std::filesystem::exists(dbFile()));
    }
    // The static outlives the first store, so it is cleared to make the second opening depend on
    // the file.
    DataBaseOperator::recordDatas.reset();
    auto later = open();
    EXPECT_FALSE(later->inserted);
    EXPECT_EQ(later->selects, 1);
    EXPECT_EQ(DataBaseOperator::recordDatas->size(), 1u);
}

TEST_F(RecordFixture, AWrittenRowReadsBackEqualWithItsDressRecordAndClearPassword)
{
    auto o = open();
    const json dress = {{"body", "wbody_0001"}, {"face", "wface_0001"}, {"hair", "whair_0002"},
                        {"glasses", "wglasses_0000"}, {"yifu", "0"}, {"kuzi", "0"}, {"shoe", "wshoe_0000"},
                        {"suit", "wsuit_0003"}, {"realFace", ""}, {"sex", "w"}, {"motion", "wmocy_a000"}};
    row0()["uid"] = 42;
    row0()["username"] = "me@example.com";
    row0()["password"] = "s3cret-Passw0rd";
    row0()["sex"] = "w";
    row0()["firstUse"] = false;
    row0()["saveDress"] = dress;
    row0()["facemode"] = 2;
    // A copy, not a reference: row0() itself is replaced by the re-read, and the comparison would
    // otherwise prove nothing.
    const json expected = row0();
    write(*o);
    EXPECT_EQ(row0(), expected);
    EXPECT_EQ(DataBaseOperator::recordDatas->size(), 1u);

    // The file holds the password sealed, under a key only the app can read.
    const auto stored = storedTexts(dbFile(), "password");
    ASSERT_EQ(stored.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(stored[0].rfind("v1:", 0), 0u);
    EXPECT_EQ(stored[0].find("s3cret"), std::string::npos);
    // The column query shows only the current value, so the whole file is searched as bytes for a
    // clear copy elsewhere in it.
    const auto bytes = rt::FileIO::readNow(dbFile()).value();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("s3cret-Passw0rd"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((paths.storage() / "record.key").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A new launch reads the same clear password back.
    o.reset();
    DataBaseOperator::recordDatas.reset();
    auto again = open();
    EXPECT_EQ(row0(), expected);
}

TEST_F(RecordFixture, AnEmptyPasswordIsStoredAsEmpty)
{
    auto o = open();
    row0()["password"] = "";
    write(*o);
    // An empty password gets no "v1:" prefix, and it is stored as empty text, not as NULL.
    EXPECT_EQ(storedTexts(dbFile(), "password"), std::vector<std::string>{""});
    EXPECT_EQ(row0()["password"], "");
}

TEST_F(RecordFixture, TwoWritesBackToBackStoreTheRowAsItWasAtTheSecond)
{
    auto o = open();
    row0()["uid"] = 7;
    row0()["sex"] = "m";
    o->store->updata();
    row0()["sex"] = "w";
    row0()["isGuide"] = false;
    const json second = row0();
    const int before = o->selects;
    o->store->updata();
    // Each write brings its own read-back, so two more events are due; stopping at the first could
    // look at the file too early.
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return o->selects == before + 2; }));
    EXPECT_EQ(row0(), second);
    EXPECT_EQ(storedTexts(dbFile(), "sex"), std::vector<std::string>{"w"});
}

TEST_F(RecordFixture, AChangeMadeBeforeTheReReadIsReplacedByTheStoredRow)
{
    auto o = open();
    row0()["uid"] = 5;
    // The row is taken at the moment of the call: 5 goes to the file, and the 6 set next lives in
    // memory until the read-back overwrites it.
    o->store->updata();
    row0()["uid"] = 6;  // after the write was issued, not carried by it
    const int before = o->selects;
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return o->selects > before; }));
    EXPECT_EQ(row0()["uid"], 5);
}

TEST_F(RecordFixture, AReadBackNeverUndoesAWriteIssuedAfterIt)
{
    // A guest ID set in memory and written while the previous write's read-back
    // is still out must not flip back to the older row when that read-back lands.
    auto o = open();
    json lastRead;
    auto c = o->store->on(DataBaseOperator::ALL_SELECTED, [&](rt::Event&) { lastRead = row0()["uid"]; });
    for (int uid = 1; uid <= 25; ++uid) {
        row0()["uid"] = uid;
        o->store->updata();
        // Runs what arrives within a short wait, which need not include this write's read-back.
        // The next round may then write while it is still out, the overlap this test is after.
        loop.waitForPosted(std::chrono::milliseconds(20));
        loop.runPosted();
        ASSERT_EQ(row0()["uid"], uid) << "an older read-back replaced the row";
    }
    // The last write's own read-back comes in the end.
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return lastRead == 25; }));
    // Extra pumping gives a late, older read-back time to show itself before the final checks.
    rt::test::pumpFor(loop, std::chrono::milliseconds(50));
    EXPECT_EQ(row0()["uid"], 25);
    EXPECT_EQ(storedTexts(dbFile(), "uid"), std::vector<std::string>{"25"});
}

TEST_F(RecordFixture, ThePasswordNeverReachesTheDiagnosticsButErrorsDo)
{
    // The capture starts before the store exists, so the lines written while opening are covered
    // too.
    rt::LogCapture log;
    auto o = open();
    row0()["password"] = "hunter2-xyz";
    write(*o);
    EXPECT_FALSE(log.contains("hunter2-xyz"));

    // A store whose documents folder cannot exist reports the open failure.
    rt::FileIO::writeNow(home / "blocked", {});
    // The first path is a plain file, so no folder can be made at or below it.
    rt::Paths blocked(home / "blocked", home / "storage", home / "package");
    DataBaseOperator broken(loop, blocked, "AppQelu", kNames, kTypes, kDefaults);
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return log.contains("Error message: "); }));
    EXPECT_TRUE(log.contains("Details: "));
}

TEST_F(RecordFixture, AStoreThatCannotOpenSaysSoOnceAndNeverAnswers)
{
    rt::LogCapture log;
    rt::FileIO::writeNow(home / "blocked", {});
    rt::Paths blocked(home / "blocked", home / "storage", home / "package");
    DataBaseOperator broken(loop, blocked, "AppQelu", kNames, kTypes, kDefaults);
    bool selected = false;
    rt::ScopedConnection c = broken.on(DataBaseOperator::ALL_SELECTED, [&](rt::Event&) { selected = true; });
    // The table and the select were issued behind the open: every answer is in once nothing is in flight.
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] {
        // An empty in-flight list is not enough, because finished work may still have its result
        // waiting in the loop's queue.
        return log.contains("Error message: ") && loop.workInFlight().empty() && !loop.hasPosted();
    }));
    const std::string text = log.text();
    // First and last match at the same position mean exactly one match; the wait above has already
    // shown that there is one.
    EXPECT_EQ(text.find("Error message: "), text.rfind("Error message: ")) << text;
    EXPECT_FALSE(selected);
}

TEST_F(RecordFixture, AWriteBeforeTheRowIsLoadedStoresNothing)
{
    rt::LogCapture log;
    DataBaseOperator store(loop, paths, "AppQelu", kNames, kTypes, kDefaults);
    // SetUp cleared the record and the loop has not run, so there is no row yet. The error is
    // logged during the call, without any pumping.
    store.updata();
    EXPECT_TRUE(log.contains("Error message: no record to write"));
}

TEST_F(RecordFixture, APasswordSealedUnderALostKeyReadsAsEmpty)
{
    {
        auto o = open();
        row0()["password"] = "old-secret";
        write(*o);
    }
    std::filesystem::remove(paths.storage() / "record.key");
    DataBaseOperator::recordDatas.reset();
    // Capturing starts only now, so the message must come from the second opening, which still
    // loads its row.
    rt::LogCapture log;
    auto o = open();
    EXPECT_EQ(row0()["password"], "");
    EXPECT_TRUE(log.contains("Error message: cannot recover the stored password"));
    EXPECT_FALSE(log.contains("old-secret"));
}

}  // namespace
