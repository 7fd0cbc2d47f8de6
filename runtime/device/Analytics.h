#pragma once

#include <string_view>

namespace rt {

// The usage-analytics extension.
// Threads: the loop thread only.
class Analytics {
public:
    virtual ~Analytics() = default;

    virtual void start(std::string_view appKey, std::string_view channel) = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    // An account sign-in; the ID is text.
    virtual void signIn(std::string_view accountId) = 0;
    // The service's custom account type of the signed-in account.
    virtual void setAccountType(int type) = 0;
};

}  // namespace rt
