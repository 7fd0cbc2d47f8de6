/*
 * Runs real statements against database files in a temporary folder and checks results, order and
 * errors. Answers arrive through completions, so the fixture's helpers issue one call and pump the
 * loop until its answer is there. The tests about order and destruction skip the helpers and queue
 * several calls without waiting. A database must be opened before its statements can succeed.
 */
#include "runtime/io/SqlDatabase.h"

#include "LoopPump.h"
#include "TempDir.h"

#include "runtime/core/Clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct SqlFixture : ::testing::Test {
    rt::SteadyClock clock;
    rt::Loop loop{clock};
    // The databases are locals of the test bodies, so they are gone before the fixture's members
    // are destroyed and the folder is removed.
    rt::test::TempDir dir;

    rt::Status openSync(rt::SqlDatabase& db, const std::filesystem::path& file)
    {
        std::optional<rt::Status> s;
        db.open(file, [&](rt::Status r) { s = r; });
        EXPECT_TRUE(rt::test::pumpUntil(loop, [&] { return s.has_value(); }));
        // A missing answer becomes an error, so a caller's ASSERT stops the test instead of
        // reading an empty optional.
        return s.value_or(rt::IoError{"timed out", ""});
    }

    rt::Result<rt::SqlResultSet> run(rt::SqlDatabase& db, std::string sql, rt::SqlParams params = {})
    {
        std::optional<rt::Result<rt::SqlResultSet>> r;
        db.execute(std::move(sql), std::move(params), [&](rt::Result<rt::SqlResultSet> x) { r = std::move(x); });
        EXPECT_TRUE(rt::test::pumpUntil(loop, [&] { return r.has_value(); }));
        return r.value_or(rt::IoError{"timed out", ""});
    }
};

TEST_F(SqlFixture, OpeningCreatesTheFileAndItsFolder)
{
    rt::SqlDatabase db(loop);
    const auto file = dir / "docs/App.db";
    ASSERT_TRUE(openSync(db, file).ok());
    // The write comes before the existence check, so the check does not depend on open alone
    // putting the file on disk.
    ASSERT_TRUE(run(db, "CREATE TABLE t (a INTEGER)").ok());
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(SqlFixture, ValuesComeBackTypedByTheDeclaredColumnType)
{
    rt::SqlDatabase db(loop);
    ASSERT_TRUE(openSync(db, dir / "t.db").ok());
    ASSERT_TRUE(run(db, "CREATE TABLE r (Id INTEGER PRIMARY KEY AUTOINCREMENT,n INTEGER,s TEXT,b BOOLEAN,o OBJECT)").ok());
    const nlohmann::json dress = {{"body", "wbody_0001"}, {"face", "wface_0001"}, {"hair", "whair_0002"},
                                  {"glasses", "wglasses_0000"}, {"yifu", "0"}, {"kuzi", "0"},
                                  {"shoe", "wshoe_0000"}, {"suit", "wsuit_0003"}, {"realFace", ""},
                                  {"sex", "w"}, {"motion", "wmocy_a000"}};
    // Id is left out so that the database assigns it, which is why the first row reads back 1.
    const std::string insert = "INSERT INTO r (n,s,b,o) VALUES (:n,:s,:b,:o)";
    ASSERT_TRUE(run(db, insert, {{":n", 42}, {":s", "123"}, {":b", true}, {":o", dress}}).ok());
    ASSERT_TRUE(run(db, insert, {{":n", nullptr}, {":s", nullptr}, {":b", false}, {":o", nullptr}}).ok());

    auto rows = run(db, "SELECT * FROM r");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows.value().rows.size(), 2u);
    const auto& a = rows.value().rows[0];
    EXPECT_EQ(a["Id"], 1);
    EXPECT_EQ(a["n"], 42);
    EXPECT_EQ(a["s"], "123");  // text stays text, even when it looks like a number
    // A JSON number 1 does not equal true, so this passes only if the BOOLEAN column came back as
    // a real boolean.
    EXPECT_EQ(a["b"], true);
    EXPECT_EQ(a["o"], dress);
    const auto& b = rows.value().rows[1];
    EXPECT_TRUE(b["n"].is_null());
    EXPECT_TRUE(b["s"].is_null());
    EXPECT_EQ(b["b"], false);
    EXPECT_TRUE(b["o"].is_null());
}

TEST_F(SqlFixture, ARecordHoldingBytesThatAreNotUtf8IsStoredAndTheWorkerGoesOn)
{
    rt::SqlDatabase db(loop);
    ASSERT_TRUE(openSync(db, dir / "u.db").ok());
    ASSERT_TRUE(run(db, "CREATE TABLE r (o OBJECT)").ok());
    // The JSON library's default dump throws on invalid UTF-8. Here each of the two bad bytes must
    // come back as U+FFFD, written EF BF BD, so 0xFF 0xFE becomes six bytes.
    const nlohmann::json record = {{"realFace", std::string("upload/\xFF\xFE.jpg")}};
    ASSERT_TRUE(run(db, "INSERT INTO r (o) VALUES (:o)", {{":o", record}}).ok());
    auto rows = run(db, "SELECT o FROM r");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows.value().rows.size(), 1u);
    EXPECT_EQ(rows.value().rows[0]["o"]["realFace"], "upload/\xEF\xBF\xBD\xEF\xBF\xBD.jpg");
}

TEST_F(SqlFixture, StatementsCompleteInIssueOrder)
{
    rt::SqlDatabase db(loop);
    std::vector<std::string> order;
    std::optional<rt::Result<rt::SqlResultSet>> last;
    db.open(dir / "o.db", [&](rt::Status) { order.push_back("open"); });
    db.execute("CREATE TABLE t (v INTEGER)", {}, [&](auto) { order.push_back("create"); });
    // The number i is captured by copy, since the completion runs after the loop has moved on.
    for (int i = 0; i < 20; ++i)
        db.execute("INSERT INTO t (v) VALUES (:v)", {{":v", i}}, [&, i](auto) { order.push_back(std::to_string(i)); });
    db.execute("SELECT v FROM t", {}, [&](rt::Result<rt::SqlResultSet> r) {
        order.push_back("select");
        last = std::move(r);
    });
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return last.has_value(); }));
    std::vector<std::string> expected = {"open", "create"};
    for (int i = 0; i < 20; ++i)
        expected.push_back(std::to_string(i));
    expected.push_back("select");
    EXPECT_EQ(order, expected);
    ASSERT_TRUE(last->ok());
    ASSERT_EQ(last->value().rows.size(), 20u);
    EXPECT_EQ(last->value().rows[19]["v"], 19);
}

TEST_F(SqlFixture, ErrorsCarryAMessageAndDetailsButNoParameterValues)
{
    rt::SqlDatabase db(loop);
    ASSERT_TRUE(openSync(db, dir / "e.db").ok());
    struct Case {
        std::string sql;
        rt::SqlParams params;
    };
    // The last case binds a name the statement does not have, so a value is at hand when the error
    // text is built.
    const Case cases[] = {
        {"SELEKT 1", {}},
        {"SELECT * FROM missing", {}},
        {"SELECT :a", {{":b", "secret-value"}}},
    };
    for (const auto& c : cases) {
        auto r = run(db, c.sql, c.params);
        ASSERT_FALSE(r.ok()) << c.sql;
        EXPECT_FALSE(r.error().message.empty()) << c.sql;
        EXPECT_NE(r.error().details.find(c.sql), std::string::npos) << c.sql;
        EXPECT_EQ((r.error().message + r.error().details).find("secret-value"), std::string::npos);
    }
}

TEST_F(SqlFixture, StatementsBeforeASuccessfulOpenFail)
{
    rt::SqlDatabase db(loop);
    // The helper reports a timeout itself, so a statement that never completed would not pass as
    // the expected error.
    auto r = run(db, "SELECT 1");
    EXPECT_FALSE(r.ok());
    // A folder cannot be opened as a database.
    EXPECT_FALSE(openSync(db, dir.path()).ok());
}

TEST_F(SqlFixture, AWriteIssuedBeforeDestructionIsStored)
{
    const auto file = dir / "d.db";
    {
        rt::SqlDatabase db(loop);
        // Empty completions are accepted. Nothing pumps the loop before the scope ends, so the
        // queued writes must reach the file by the time the destructor returns.
        db.open(file, {});
        db.execute("CREATE TABLE t (v TEXT)", {}, {});
        db.execute("INSERT INTO t (v) VALUES ('kept')", {}, {});
    }
    rt::SqlDatabase again(loop);
    ASSERT_TRUE(openSync(again, file).ok());
    auto r = run(again, "SELECT v FROM t");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().rows.size(), 1u);
    EXPECT_EQ(r.value().rows[0]["v"], "kept");
}

}  // namespace
