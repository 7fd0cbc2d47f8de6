/*
 * Pins down the script language: text goes into parseScript with a predicate for the known probe
 * names, and comes out as a list of commands or as an error with a line number and message. The
 * operators that probe conditions use are tested apart from the parser, by handing JSON values
 * straight to compareJson.
 */
#include "runtime/host/Script.h"

#include "runtime/display/KeyboardEvent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rt::ScriptCommand;
using rt::ScriptCondition;
using Kind = ScriptCommand::Kind;
using CK = ScriptCondition::Kind;

// The parser accepts just these probe names, which is why "expect nope.x == 1" is an error further
// down.
bool probes(std::string_view name) { return name == "app" || name == "record"; }

// Parses a line meant to hold a single command. The ASSERT macros cannot be used in a function
// that returns a value, so a parse error is recorded with EXPECT and a default command goes back
// to the caller, whose own checks then run on it.
ScriptCommand one(const std::string& line)
{
    auto r = rt::parseScript(line, probes);
    EXPECT_TRUE(r.ok()) << line << ": " << (r.ok() ? "" : r.error().message);
    if (!r.ok() || r.value().size() != 1)
        return {};
    return r.value()[0];
}

TEST(Script, CommandsWithTheirArguments)
{
    auto c = one("wait 250");
    EXPECT_EQ(c.kind, Kind::Wait);
    EXPECT_EQ(c.number, 250);

    c = one("until shown UIMain within 15000   # the main screen");
    EXPECT_EQ(c.kind, Kind::Until);
    EXPECT_EQ(c.condition.kind, CK::Shown);
    EXPECT_EQ(c.condition.text, "UIMain");
    EXPECT_EQ(c.number, 15000);
    // The source is the command without its trailing comment and the spaces before that comment.
    EXPECT_EQ(c.source, "until shown UIMain within 15000");
    // With no "within" the limit falls back to 10000.
    EXPECT_EQ(one("until gone progressBar").number, 10000);

    c = one("tap UIGuidePage/mBtn[2] +10,-4.5");
    EXPECT_EQ(c.kind, Kind::Tap);
    EXPECT_EQ(c.target.path, "UIGuidePage/mBtn[2]");
    EXPECT_EQ(c.target.x, 10);
    EXPECT_EQ(c.target.y, -4.5);

    // After "at" the numbers are the position itself, so no path is set; after a path they are an
    // offset from it.
    c = one("press at 12 34");
    EXPECT_FALSE(c.target.path.has_value());
    EXPECT_EQ(c.target.x, 12);
    EXPECT_EQ(c.target.y, 34);

    c = one("drag touchArea by -120 0 in 8");
    EXPECT_EQ(c.kind, Kind::Drag);
    EXPECT_EQ(c.dx, -120);
    EXPECT_EQ(c.number, 8);
    // With no "in" a drag is made of 4 moves.
    EXPECT_EQ(one("drag touchArea by 1 2").number, 4);

    // The first name before a dot is the probe and the rest are its fields. The right side is read
    // as JSON, so text needs its quotes.
    c = one("expect record.password == \"<set>\"");
    EXPECT_EQ(c.condition.kind, CK::Probe);
    EXPECT_EQ(c.condition.text, "record");
    EXPECT_EQ(c.condition.fields, std::vector<std::string>{"password"});
    EXPECT_EQ(c.condition.value, "<set>");

    c = one("expect app.me_info.hair != null");
    EXPECT_EQ(c.condition.fields, (std::vector<std::string>{"me_info", "hair"}));
    EXPECT_TRUE(c.condition.value.is_null());
    EXPECT_EQ(one("expect app.viewport == [0,0,480,720]").condition.value, nlohmann::json::parse("[0,0,480,720]"));

    c = one("expect pixel 320 480 is #FAD8E9 tol 3");
    EXPECT_EQ(c.condition.kind, CK::Pixel);
    EXPECT_EQ(c.condition.rgb, 0xFAD8E9u);
    EXPECT_EQ(c.condition.tolerance, 3);
    EXPECT_EQ(one("expect pixel 1 2 is #000000").condition.tolerance, 8);

    EXPECT_EQ(one("until exited 3").condition.code, 3);
    // The code is optional: "within" directly after "exited" starts the time limit and is not
    // taken for a bad number.
    EXPECT_FALSE(one("until exited within 100").condition.code.has_value());
    EXPECT_EQ(one("key back").code, rt::keys::Back);
    // Inside quotes a # is plain text, and the escapes used here are the quote and the backslash.
    EXPECT_EQ(one("type \"say \\\"hi\\\" \\\\ 你好 # not a comment\"").text, "say \"hi\" \\ 你好 # not a comment");
    EXPECT_EQ(one("dump tree t.json UIMain/shop").path, "UIMain/shop");
    // For a probe dump the path holds the probe name, while for a tree dump it holds the object to
    // start from.
    EXPECT_EQ(one("dump record r.json").path, "record");
    EXPECT_EQ(one("quit 4").code, 4);
}

TEST(Script, CommentsBlanksAndLineNumbers)
{
    auto r = rt::parseScript("# heading\n\n   \nwait 1\r\n  frames 2 # two\n#end", probes);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().size(), 2u);
    EXPECT_EQ(r.value()[0].line, 4);
    EXPECT_EQ(r.value()[0].source, "wait 1");
    EXPECT_EQ(r.value()[1].line, 5);
    EXPECT_EQ(r.value()[1].source, "frames 2");
}

TEST(Script, SyntaxErrorsNameTheirLine)
{
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    // The messages are fragments, looked up inside the full text, so the wording around them may
    // change without breaking a row.
    const Case cases[] = {
        {"wait", 1, "missing MS"},
        {"wait 1\nwait soon", 2, "\"soon\" is not a number"},
        {"wait -5", 1, "must not be negative"},
        {"frames 1.5", 1, "whole number"},
        {"jump", 1, "\"jump\" is not a command"},
        {"log \"open", 1, "not closed"},
        {"log \"bad \\n escape\"", 1, "backslash"},
        {"tap", 1, "missing a target"},
        {"tap a//b", 1, "is not a path"},
        {"tap okBtn +1", 1, "+DX,DY"},
        {"tap okBtn extra", 1, "unexpected \"extra\""},
        {"drag x 1 2", 1, "expected \"by\""},
        {"drag x by 1 2 in 0", 1, "at least one move"},
        {"pinch x 0", 1, "SCALE must be positive"},
        {"key home", 1, "not one of back menu"},
        {"io lazy", 1, "settle or free"},
        {"expect", 1, "missing a condition"},
        {"expect visible x", 1, "not a condition"},
        {"expect nope.x == 1", 1, "no probe \"nope\""},
        {"expect app.x ~= 1", 1, "is not one of"},
        {"expect app.x == yes", 1, "not a JSON value"},
        {"expect app..x == 1", 1, "empty field name"},
        {"expect pixel 1 2 is red", 1, "#RRGGBB"},
        {"expect pixel 1 2 is #FAD8E9 tol 300", 1, "0 to 255"},
        {"dump nothing f.json", 1, "neither tree nor a probe"},
        {"quit 300", 1, "0 to 255"},
    };
    for (const Case& c : cases) {
        auto r = rt::parseScript(c.script, probes);
        ASSERT_FALSE(r.ok()) << c.script;
        EXPECT_EQ(r.error().line, c.line) << c.script;
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << c.script << ": " << r.error().message;
    }
}

TEST(Script, ComparisonsOfProbeValues)
{
    using nlohmann::json;
    struct Case {
        json actual;
        const char* op;
        json expected;
        bool holds;
    };
    // Numbers compare by value, so 1 equals 1.0, but 1 and "1" differ. Ordering holds just between
    // two numbers or two strings here: null, mixed types and booleans give false instead of an
    // error.
    const Case cases[] = {
        {1, "==", 1.0, true},      {"a", "==", "a", true},     {nullptr, "==", nullptr, true},
        {json::array({1, 2}), "==", json::array({1, 2}), true}, {1, "!=", "1", true},
        {2, ">", 1, true},         {2, "<", 1, false},         {2.5, ">=", 2.5, true},
        {"b", ">", "a", true},     {"a", "<=", "a", true},     {nullptr, "<", 1, false},
        {"2", ">", 1, false},      {true, ">", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::compareJson(c.actual, c.op, c.expected), c.holds) << c.actual << c.op << c.expected;
}

}  // namespace
