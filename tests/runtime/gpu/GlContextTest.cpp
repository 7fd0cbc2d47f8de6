#include "runtime/gpu/GlContext.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GlContextTest, HeadlessContextClearsAFramebufferAndReadsItBack)
{
    std::string error;
    auto context = rt::GlContext::createHeadless(&error);
    ASSERT_TRUE(context) << error;
    context->makeCurrent();
    EXPECT_TRUE(context->headless());

    GLuint rb = 0, fb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 4);
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 8, 4);
    glClearColor(250 / 255.f, 216 / 255.f, 233 / 255.f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> px(8 * 4 * 4);
    glReadPixels(0, 0, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_NEAR(px[0], 250, 1);
    EXPECT_NEAR(px[1], 216, 1);
    EXPECT_NEAR(px[2], 233, 1);
    EXPECT_EQ(px[3], 255);
    glDeleteFramebuffers(1, &fb);
    glDeleteRenderbuffers(1, &rb);
}

}  // namespace
