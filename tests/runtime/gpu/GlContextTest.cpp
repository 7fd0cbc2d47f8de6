/*
 * Tests headless GL contexts and the release of GL names that belong to one of them. Each context
 * numbers its own objects, so the right one must be current before a name is made, queried or
 * released. A deleter remembers the context that was current when it was obtained. It deletes at
 * once if that context is current, waits until it is current again if not, and drops the name if
 * the context is gone.
 */
#include "runtime/gpu/GlContext.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

GLuint makeTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    // Generating only reserves a name; binding it creates the object, and glIsTexture() is false
    // until then.
    glBindTexture(GL_TEXTURE_2D, name);
    const unsigned char px[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return name;
}

// Clears a 2 x 2 framebuffer and reads one pixel: proves the context still works.
unsigned char clearAndReadRed(float red)
{
    GLuint rb = 0, fb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 2, 2);
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    glViewport(0, 0, 2, 2);
    glClearColor(red, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glDeleteFramebuffers(1, &fb);
    glDeleteRenderbuffers(1, &rb);
    // The red byte is the clear value times 255, so 0.5 comes back as 127 or 128, which is why
    // callers allow a difference of 1.
    return px[0];
}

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
    // Dividing by 255 makes the bytes come back as 250, 216 and 233, give or take 1.
    glClearColor(250 / 255.f, 216 / 255.f, 233 / 255.f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> px(8 * 4 * 4);
    // A row is 8 * 4 = 32 bytes, a multiple of GL's default pack alignment of 4, so the rows
    // follow each other without padding.
    glReadPixels(0, 0, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_NEAR(px[0], 250, 1);
    EXPECT_NEAR(px[1], 216, 1);
    EXPECT_NEAR(px[2], 233, 1);
    EXPECT_EQ(px[3], 255);
    glDeleteFramebuffers(1, &fb);
    glDeleteRenderbuffers(1, &rb);
}

TEST(GlContextTest, AContextOutlivesAnotherOnTheSameDisplay)
{
    auto first = rt::GlContext::createHeadless();
    ASSERT_TRUE(first);
    auto second = rt::GlContext::createHeadless();
    ASSERT_TRUE(second);
    // Destroying the first context must leave what the two share usable by the second.
    first.reset();
    second->makeCurrent();
    EXPECT_EQ(rt::GlContext::current(), second.get());
    EXPECT_NEAR(clearAndReadRed(1.0f), 255, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GlContextTest, ReleasesInTheMakerOnlyAndNeverAfterItIsGone)
{
    auto maker = rt::GlContext::createHeadless();
    ASSERT_TRUE(maker);
    auto other = rt::GlContext::createHeadless();
    ASSERT_TRUE(other);

    maker->makeCurrent();
    const GLuint made = makeTexture();
    // Taken while the maker is current, which ties the deleter to it.
    const auto deleter = rt::GlDeleter::current();

    // Released under the other context: deleting the name there would hit its own texture.
    other->makeCurrent();
    const GLuint bystander = makeTexture();
    // The equal names give the next check its meaning: a deletion in the wrong context would
    // remove the bystander.
    ASSERT_EQ(bystander, made) << "each context numbers its names from 1";
    deleter.release(rt::GlObject::Texture, made);
    EXPECT_TRUE(glIsTexture(bystander));

    // Becoming current again is what carries out the waiting deletion.
    maker->makeCurrent();
    EXPECT_FALSE(glIsTexture(made)) << "deleted once its context is current again";

    // A name released after its context is gone is dropped, not deleted elsewhere.
    const GLuint late = makeTexture();
    const auto lateDeleter = rt::GlDeleter::current();
    other->makeCurrent();
    // Makes textures until this context also has one under the late name, trying at most eight
    // times.
    for (int i = 0; i < 8 && !glIsTexture(late); ++i)
        makeTexture();
    ASSERT_TRUE(glIsTexture(late)) << "the other context has a texture of the same name";
    maker.reset();
    EXPECT_EQ(rt::GlContext::current(), other.get());
    EXPECT_NEAR(clearAndReadRed(0.5f), 128, 1) << "destroying the maker left the other context bound";
    lateDeleter.release(rt::GlObject::Texture, late);
    EXPECT_TRUE(glIsTexture(late));
}

TEST(GlContextTest, ReleasesAtOnceWhileTheMakerIsCurrent)
{
    auto context = rt::GlContext::createHeadless();
    ASSERT_TRUE(context);
    // No makeCurrent() comes first: the test relies on creation leaving the new context current.
    const GLuint name = makeTexture();
    rt::GlDeleter::current().release(rt::GlObject::Texture, name);
    EXPECT_FALSE(glIsTexture(name));
    // Without a current context there is no one to delete in.
    EXPECT_NO_FATAL_FAILURE(rt::GlDeleter().release(rt::GlObject::Texture, 7));
}

}  // namespace
