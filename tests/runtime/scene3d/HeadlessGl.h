#pragma once

#include "runtime/gpu/GlContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace rt::test {

// A fixture with a headless GL context made current; the test skips without
// one (a subclass's SetUp returns when IsSkipped()).
template <class Base = ::testing::Test>
class HeadlessGl : public Base {
protected:
    void SetUp() override
    {
        std::string why;
        context_ = GlContext::createHeadless(&why);
        if (!context_)
            GTEST_SKIP() << "no headless GL context: " << why;
        context_->makeCurrent();
    }

    std::unique_ptr<GlContext> context_;
};

}  // namespace rt::test
