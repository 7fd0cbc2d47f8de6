/*
 * Checks that form fields keep the place of their first setting but the value of their last, and
 * that names and values are escaped the way HTML forms do it.
 */
#include "runtime/io/FormData.h"

#include <gtest/gtest.h>

namespace {

TEST(FormData, ANameSetTwiceIsSentOnceWithTheLastValueInFirstSetOrder)
{
    rt::FormData form;
    form.set("email", "a@b.c");
    form.set("passwd", "one");
    form.set("email", "x@y.z");
    EXPECT_EQ(form.encode(), "email=x%40y.z&passwd=one");
}

TEST(FormData, ComponentsUseStandardFormEncoding)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A space becomes a plus, so a real plus has to be escaped. Text outside ASCII is escaped byte
    // by byte.
    const Case cases[] = {
        {"abcXYZ019", "abcXYZ019"},
        {"*-._", "*-._"},
        {"a b", "a+b"},
        {"a+b&c=d", "a%2Bb%26c%3Dd"},
        {"~!/", "%7E%21%2F"},
        {"\xE4\xB8\xAD", "%E4%B8%AD"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::FormData::encodeComponent(c.in), c.out) << c.in;
}

}  // namespace
