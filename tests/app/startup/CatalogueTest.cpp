/*
 * Feeds ShopData::parseCatalogue text with one JSON object per line and checks which objects come
 * back, in what order, and how many pieces the log reports as left out.
 */
#include "app/data/ShopData.h"

#include "runtime/core/Log.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using tovira::ShopData;

TEST(Catalogue, LinesAreParsedInOrderAndEmptyOrBrokenPiecesLeftOut)
{
    const std::string a = R"({"type":"hair","sex":"w","data":[]})";
    const std::string b = R"({"type":"hair","sex":"m","data":[]})";
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> sexes;  // of the parsed lines, in order
        int skipped;                     // diagnostics for pieces left out
    };
    // Blank lines are dropped without a message. In the garbage case both middle lines are
    // reported: one is not JSON, the other, [1,2], is valid JSON but an array.
    const std::vector<Case> cases = {
        {"LF", a + "\n" + b, {"w", "m"}, 0},
        {"CRLF", a + "\r\n" + b + "\r\n", {"w", "m"}, 0},
        {"final line break", a + "\n" + b + "\n", {"w", "m"}, 0},
        {"garbage line", a + "\n<html>502</html>\n[1,2]\n" + b, {"w", "m"}, 2},
        {"blank lines", "\n\n" + a + "\n\n", {"w"}, 0},
        {"nothing", "", {}, 0},
    };
    for (const Case& c : cases) {
        rt::LogCapture log;
        const std::vector<json> lines = ShopData::parseCatalogue(c.text);
        std::vector<std::string> sexes;
        for (const json& line : lines)
            sexes.push_back(line.at("sex"));
        EXPECT_EQ(sexes, c.sexes) << c.name;
        int skipped = 0;
        // The comparison adds 1 for a matching log line and 0 otherwise.
        for (const std::string& line : log.lines())
            skipped += line.find("not a JSON object") != std::string::npos;
        EXPECT_EQ(skipped, c.skipped) << c.name;
    }
}

}  // namespace
