#include "app/views/account/RegisterChecks.h"

#include <algorithm>
#include <cstddef>
#include <regex>

namespace tovira {

namespace {

std::size_t codePoints(std::string_view utf8)
{
    // Continuation bytes (10xxxxxx) do not start a code point.
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

bool regEmail(std::string_view text)
{
    // Spelled-out classes: \w would follow the locale, the test is ASCII only.
    // No group can match what its neighbour matches, so the search stays linear.
    static const std::regex pattern(
        "[A-Za-z0-9_]+([-+.][A-Za-z0-9_]+)*@[A-Za-z0-9_]+([-.][A-Za-z0-9_]+)*\\.[A-Za-z0-9_]+([-.][A-Za-z0-9_]+)*");
    return std::regex_search(text.begin(), text.end(), pattern);
}

bool regPhoneNumber(std::string_view text)
{
    return text.size() == 11 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<RegisterRefusal> firstRegisterRefusal(const RegisterFields& f)
{
    if (f.mailUrl.empty()) return RegisterRefusal{"邮箱或手机号不能为空！", 30};
    if (!regEmail(f.mailUrl) && !regPhoneNumber(f.mailUrl)) return RegisterRefusal{"请输入有效的邮箱格式或手机号！", 30};
    if (f.password1.empty()) return RegisterRefusal{"密码不能为空！", 40};
    if (f.password2.empty()) return RegisterRefusal{"请再次确认密码！", 40};
    if (f.password1 != f.password2) return RegisterRefusal{"两次输入的密码不一样！", 40};
    if (codePoints(f.password1) < 6 || codePoints(f.password2) < 6) return RegisterRefusal{"密码至少6位！", 40};
    if (f.nickName.empty()) return RegisterRefusal{"昵称不能为空！", 40};
    return std::nullopt;
}

}  // namespace tovira
