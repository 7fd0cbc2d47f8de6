/*
 * Checks the two address tests and the order of the registration checks with tables of inputs,
 * without a screen or a server. The address table pins down what regEmail and regPhoneNumber each
 * accept, and the form table pins down which refusal firstRegisterRefusal gives when several
 * fields are wrong.
 */
#include "app/views/account/RegisterChecks.h"

#include <gtest/gtest.h>

#include <string>

namespace tovira::testing {
namespace {

struct AddressCase {
    const char* text;
    bool email;
    bool phone;
};

TEST(RegisterChecks, AddressTests)
{
    const AddressCase cases[] = {
        {"a@b.c", true, false},
        {"请用 a@b.c 注册", true, false},  // not anchored: words around the stretch
        {"first.last+tag@mail-host.example.org", true, false},
        {"a@b", false, false},
        {"@b.c", false, false},
        {"a@.c", false, false},
        {"a@b.", false, false},
        {"邮@箱.中", false, false},  // word characters are ASCII only
        {"13812345678", false, true},
        {"1381234567", false, false},
        {"138123456789", false, false},
        {"1381234567x", false, false},
        {"１３８１２３４５６７８", false, false},  // full-width digits
        {"", false, false},
    };
    // Both tests run on each text, so a row also shows that an address is not taken for a phone
    // number or the reverse.
    for (const auto& c : cases) {
        EXPECT_EQ(regEmail(c.text), c.email) << c.text;
        EXPECT_EQ(regPhoneNumber(c.text), c.phone) << c.text;
    }
}

// One filled form and the refusal expected for it. The size is compared only when a toast is
// expected, so the 0 in passing rows has no meaning.
struct FormCase {
    const char* name;
    RegisterFields fields;
    const char* toast;  // nullptr: every check passes
    int size;
};

// Several rows break more than one rule to fix the order: "abc" against "abd" is both short and
// different, and the mismatch must win. Length counts code points, not bytes, so five characters
// in fifteen bytes are still too short.
TEST(RegisterChecks, FirstFailingCheckNamesItsToast)
{
    const FormCase cases[] = {
        {"empty account", {"", "secret1", "secret1", "n"}, "邮箱或手机号不能为空！", 30},
        {"account neither address nor number", {"tester", "", "", ""}, "请输入有效的邮箱格式或手机号！", 30},
        {"no password", {"a@b.c", "", "secret1", "n"}, "密码不能为空！", 40},
        {"no repeat", {"a@b.c", "secret1", "", "n"}, "请再次确认密码！", 40},
        {"short and different: mismatch first", {"a@b.c", "abc", "abd", "n"}, "两次输入的密码不一样！", 40},
        {"five alike: too short", {"a@b.c", "12345", "12345", "n"}, "密码至少6位！", 40},
        {"six code points of three bytes each", {"a@b.c", "密码密码密码", "密码密码密码", "n"}, nullptr, 0},
        {"five code points of fifteen bytes", {"a@b.c", "密码密码密", "密码密码密", "n"}, "密码至少6位！", 40},
        {"untouched nickname", {"13812345678", "secret1", "secret1", ""}, "昵称不能为空！", 40},
        {"spaces in a password are fine", {"a@b.c", "sec ret", "sec ret", "小明"}, nullptr, 0},
        {"all good by e-mail", {"tester@example.com", "secret1", "secret1", "小明"}, nullptr, 0},
    };
    for (const auto& c : cases) {
        const auto refusal = firstRegisterRefusal(c.fields);
        if (c.toast == nullptr) {
            // The message is built only when the expectation fails, that is, when there is a
            // refusal to read.
            EXPECT_FALSE(refusal) << c.name << ": " << refusal->text;
            continue;
        }
        ASSERT_TRUE(refusal) << c.name;
        EXPECT_EQ(refusal->text, c.toast) << c.name;
        EXPECT_EQ(refusal->size, c.size) << c.name;
    }
}

}  // namespace
}  // namespace tovira::testing
