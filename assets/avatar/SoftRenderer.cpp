/*
 * Renders posed part models to a small opaque picture on the CPU. add() collects surfaces as
 * pointers, and render() skins and rotates their vertices, fits the view to their bounds, fills
 * triangles into an enlarged depth and colour buffer, and averages that down over the backdrop.
 * Added models must outlive the render() call, which changes no member and so can be repeated with
 * other poses.
 */
#include "SoftRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovira::assets {

namespace {

// Samples per pixel along each axis, so 3 * 3 = 9 are averaged for one output pixel.
constexpr int kSuper = 3;

// Takes the nearest texel without blending and clamps coordinates instead of repeating. For a
// width of 5, u = 0.5 lands on column 2.
glm::vec4 sample(const rt::Image& img, glm::vec2 uv)
{
    float x = std::clamp(uv.x, 0.0f, 1.0f) * static_cast<float>(img.width - 1);
    float y = std::clamp(uv.y, 0.0f, 1.0f) * static_cast<float>(img.height - 1);
    const std::uint8_t* p = img.pixel(static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f));
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

}  // namespace

SoftRenderer::SoftRenderer(int width, int height, std::uint32_t backdrop) : width_(width), height_(height), backdrop_(backdrop) {}

void SoftRenderer::add(const PartModel& model)
{
    for (const auto& mesh : model.meshes)
        for (const auto& s : mesh.surfaces) {
            // Glasses and degenerate helper meshes are left out of a thumbnail.
            if (s.material == "glasses")
                continue;
            // Only PNG pictures are tested for transparent texels; others are drawn as solid.
            bool png = s.picture.size() >= 4 && s.picture.substr(s.picture.size() - 4) == ".png";
            items_.push_back({&s.geometry, &s.image, png});
        }
}

rt::Image SoftRenderer::render(const Rig::Pose& pose, float yawDegrees, float margin) const
{
    auto skin = Rig::skinMatrices(pose);
    // The yaw on the right acts first, then the fixed 12 degree tilt about the X axis.
    glm::mat4 view = glm::rotate(glm::mat4(1.0f), glm::radians(12.0f), glm::vec3(1.0f, 0.0f, 0.0f)) *
                     glm::rotate(glm::mat4(1.0f), glm::radians(yawDegrees), glm::vec3(0.0f, 1.0f, 0.0f));
    struct V {
        glm::vec3 p;
        glm::vec3 n;
        glm::vec2 uv;
    };
    std::vector<std::vector<V>> posed;
    // Starts inverted, so the first vertex sets both bounds.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const auto& item : items_) {
        const auto& g = *item.geometry;
        std::vector<V> vs(g.positions.size());
        for (std::size_t i = 0; i < g.positions.size(); ++i) {
            glm::mat4 m(0.0f);
            // A surface without joints is placed as it stands; a skinned one blends four joint
            // matrices by weight.
            if (g.joints.empty()) {
                m = glm::mat4(1.0f);
            } else {
                for (int k = 0; k < 4; ++k)
                    m += skin[g.joints[i][k]] * g.weights[i][k];
            }
            glm::vec4 p = view * m * glm::vec4(g.positions[i], 1.0f);
            // The zero w keeps translations out of the normal.
            glm::vec3 n = glm::normalize(glm::vec3(view * m * glm::vec4(g.normals[i], 0.0f)));
            vs[i] = {glm::vec3(p), n, g.uvs[i]};
            lo = glm::min(lo, glm::vec3(p));
            hi = glm::max(hi, glm::vec3(p));
        }
        posed.push_back(std::move(vs));
    }
    const int W = width_ * kSuper, H = height_ * kSuper;
    // The margin is added on both sides: 0.08 widens the larger dimension by 1.16. The lower limit
    // on the next line prevents a division by zero for a flat or tiny extent.
    float extent = std::max(hi.x - lo.x, hi.y - lo.y) * (1.0f + 2.0f * margin);
    float scale = static_cast<float>(std::min(W, H)) / std::max(extent, 1e-3f);
    glm::vec2 mid((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
    std::vector<float> depth(static_cast<std::size_t>(W) * H, std::numeric_limits<float>::lowest());
    std::vector<glm::vec4> colour(static_cast<std::size_t>(W) * H, glm::vec4(0.0f));
    const glm::vec3 light = glm::normalize(glm::vec3(-0.35f, 0.55f, 1.0f));

    for (std::size_t it = 0; it < items_.size(); ++it) {
        const auto& g = *items_[it].geometry;
        const auto& vs = posed[it];
        auto toScreen = [&](const glm::vec3& p) {
            // Flips y, as image rows run downwards, and keeps z for the depth test.
            return glm::vec3((p.x - mid.x) * scale + W * 0.5f, (mid.y - p.y) * scale + H * 0.5f, p.z);
        };
        for (std::size_t t = 0; t + 2 < g.indices.size(); t += 3) {
            const V& a = vs[g.indices[t]];
            const V& b = vs[g.indices[t + 1]];
            const V& c = vs[g.indices[t + 2]];
            glm::vec3 sa = toScreen(a.p), sb = toScreen(b.p), sc = toScreen(c.p);
            // Twice the signed area. Dividing by it below makes the weights positive inside the
            // triangle for either winding, so both faces are drawn.
            float area = (sb.x - sa.x) * (sc.y - sa.y) - (sb.y - sa.y) * (sc.x - sa.x);
            if (std::abs(area) < 1e-6f)
                continue;
            // The bounding box is clipped to the buffer, which keeps idx in range.
            int x0 = std::max(0, static_cast<int>(std::floor(std::min({sa.x, sb.x, sc.x}))));
            int x1 = std::min(W - 1, static_cast<int>(std::ceil(std::max({sa.x, sb.x, sc.x}))));
            int y0 = std::max(0, static_cast<int>(std::floor(std::min({sa.y, sb.y, sc.y}))));
            int y1 = std::min(H - 1, static_cast<int>(std::ceil(std::max({sa.y, sb.y, sc.y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    // Coverage is tested at the sample's centre.
                    float px = x + 0.5f, py = y + 0.5f;
                    float w0 = ((sb.x - px) * (sc.y - py) - (sb.y - py) * (sc.x - px)) / area;
                    float w1 = ((sc.x - px) * (sa.y - py) - (sc.y - py) * (sa.x - px)) / area;
                    float w2 = 1.0f - w0 - w1;
                    if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
                        continue;
                    float z = w0 * sa.z + w1 * sb.z + w2 * sc.z;
                    std::size_t idx = static_cast<std::size_t>(y) * W + x;
                    // Larger z is nearer to the viewer; on a tie the surface drawn first stays.
                    if (z <= depth[idx])
                        continue;
                    glm::vec2 uv = w0 * a.uv + w1 * b.uv + w2 * c.uv;
                    glm::vec4 texel = sample(*items_[it].picture, uv);
                    // Must come before the depth write, or a transparent texel would hide what
                    // lies behind it.
                    if (items_[it].cutOut && texel.a < 0.5f)
                        continue;
                    glm::vec3 n = glm::normalize(w0 * a.n + w1 * b.n + w2 * c.n);
                    // The absolute value lights both sides alike. The factor runs from 0.72 to
                    // 1.10, hence the cap at 1 below.
                    float lit = 0.72f + 0.38f * std::abs(glm::dot(n, light));
                    depth[idx] = z;
                    colour[idx] = glm::vec4(glm::min(glm::vec3(texel) * lit, glm::vec3(1.0f)), 1.0f);
                }
        }
    }
    rt::Image out(width_, height_);
    glm::vec3 back(static_cast<float>((backdrop_ >> 16) & 0xFF) / 255.0f, static_cast<float>((backdrop_ >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(backdrop_ & 0xFF) / 255.0f);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            glm::vec3 sum(0.0f);
            for (int sy = 0; sy < kSuper; ++sy)
                for (int sx = 0; sx < kSuper; ++sx) {
                    const glm::vec4& c = colour[static_cast<std::size_t>(y * kSuper + sy) * W + (x * kSuper + sx)];
                    // Alpha 0 marks a sample no triangle reached. If 3 of 9 are covered, the pixel
                    // is one third figure and two thirds backdrop, which smooths the edges.
                    sum += c.a > 0.0f ? glm::vec3(c) : back;
                }
            sum /= static_cast<float>(kSuper * kSuper);
            std::uint8_t* p = out.pixel(x, y);
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(std::lround(std::clamp(sum[k], 0.0f, 1.0f) * 255.0f));
            p[3] = 255;
        }
    return out;
}

}  // namespace tovira::assets
