/*
 * Builds the polygon figure of one sex part by part and returns each part as a PartModel, whose
 * surfaces pair a mesh with a material name and a picture. Bodies and clothes are rings around a
 * centre line: tables of heights and radii are sampled into rings, grown a little for cloth, and
 * joined by MeshBuilder with bones and UVs. The clothing methods describe what is worn in an
 * Outfit, which addBareOrCloth turns into triangles gathered per material in a Wardrobe.
 * Separately built parts share the same tables, so layers worn together fit only while their
 * growth amounts stay in step.
 */
#include "AvatarParts.h"

#include "Artwork.h"
#include "runtime/media/ImageCodec.h"
#include "MeshBuilder.h"
#include "Rig.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tovira::assets {

namespace {

using Pattern = Artwork::Pattern;

constexpr float kDeg = 3.14159265358979f / 180.0f;
// Skull: centre and radii of head style 1 (the others scale it by Artwork::headShape).
const glm::vec3 kSkullCentre(0.0f, 37.8f, 0.0f);
// The unscaled skull reaches from y 30.5 to 45.1. The head, its patches and the hair shell are
// placed from this centre and these radii; the face plane and the hair's buns and side pieces
// carry their own coordinates and do not follow a change here.
const glm::vec3 kSkullRadii(7.1f, 7.3f, 7.0f);

// Half width (rx) and half depth (rz) of the trunk at height y.
struct ProfilePoint {
    float y, rx, rz;
};

// Rows must rise in y, because sampleProfile stops at the first row that is not below the height
// asked for. The first row nearly closes the trunk at the crotch and the last one narrows it to
// the neck.
std::vector<ProfilePoint> torsoProfile(char sex)
{
    if (sex == 'w')
        return {{13.4f, 0.6f, 0.5f}, {14.0f, 3.0f, 2.1f}, {15.0f, 4.0f, 2.7f}, {17.0f, 4.1f, 2.8f}, {19.5f, 3.3f, 2.3f},
                {22.0f, 3.4f, 2.4f}, {24.5f, 3.8f, 2.9f}, {26.5f, 3.8f, 2.8f}, {28.5f, 3.9f, 2.5f}, {29.6f, 2.7f, 1.9f},
                {30.2f, 1.3f, 1.3f}};
    return {{13.4f, 0.6f, 0.5f}, {14.0f, 2.8f, 2.0f}, {15.0f, 3.7f, 2.6f}, {17.0f, 3.9f, 2.8f}, {19.5f, 3.6f, 2.5f},
            {22.0f, 3.8f, 2.6f}, {25.0f, 4.4f, 2.9f}, {27.5f, 4.8f, 3.0f}, {28.8f, 4.5f, 2.7f}, {29.7f, 3.0f, 2.0f},
            {30.2f, 1.5f, 1.4f}};
}

// Heights outside the table get the first or last row unchanged, including that row's y. Between
// rows the radii ease in and out, so the outline has no kink at a row: for 'w' at y 16, halfway
// from 15 to 17, t stays 0.5 and the radii are 4.05 and 2.75.
ProfilePoint sampleProfile(const std::vector<ProfilePoint>& p, float y)
{
    if (y <= p.front().y)
        return p.front();
    for (std::size_t i = 1; i < p.size(); ++i)
        if (y <= p[i].y) {
            float t = (y - p[i - 1].y) / (p[i].y - p[i - 1].y);
            t = t * t * (3.0f - 2.0f * t);
            return {y, p[i - 1].rx + (p[i].rx - p[i - 1].rx) * t, p[i - 1].rz + (p[i].rz - p[i - 1].rz) * t};
        }
    return p.back();
}

// Rings of the trunk between y0 and y1 (inclusive), grown by `inflate`: half a unit
// apart where the profile bends, further where it runs straight. A fiftieth of a
// unit is a fifth of a pixel on the main screen, and far inside the gap between the
// body and what it wears.
std::vector<MeshBuilder::Ring> trunk(char sex, float y0, float y1, float inflate, float flare = 0.0f)
{
    const auto profile = torsoProfile(sex);
    // The flare counts in full at y0, with 0.7 of it in depth, and fades linearly to nothing three
    // units higher. The same function chooses the heights and sizes the rings, so the spacing
    // follows the grown and flared outline.
    auto radii = [&](float y) {
        ProfilePoint p = sampleProfile(profile, y);
        float f = flare * std::max(0.0f, (y0 + 3.0f - y) / 3.0f);
        return glm::vec2(p.rx + inflate + f, p.rz + inflate + f * 0.7f);
    };
    std::vector<MeshBuilder::Ring> rings;
    for (float y : MeshBuilder::profileHeights(y0, y1, 0.5f, 0.02f, radii)) {
        const glm::vec2 r = radii(y);
        rings.push_back({glm::vec3(0.0f, y, 0.0f), r.x, r.y});
    }
    return rings;
}

// One station of an arm or leg: a point on its centre line and the round radius there.
struct Limb {
    glm::vec3 centre;
    float radius;
};

// Stations run from the shoulder down to the wrist; side is 1 for the left arm and -1 for the
// right. addBareOrCloth picks stations by index (a short sleeve ends at index 2), so an inserted
// station moves the hems.
std::vector<Limb> armPath(char sex, float side)
{
    float f = sex == 'w' ? 0.88f : 1.0f;
    return {{{side * 3.4f, 28.5f, 0.0f}, 1.25f * f}, {{side * 4.4f, 28.3f, 0.0f}, 1.3f * f},
            {{side * 5.05f, 25.5f, 0.0f}, 1.18f * f}, {{side * 5.7f, 22.7f, 0.0f}, 1.05f * f},
            {{side * 6.05f, 20.1f, 0.05f}, 0.95f * f}, {{side * 6.4f, 17.9f, 0.15f}, 0.85f * f}};
}

// Stations run from inside the hip down to the ankle. Shorts end at index 3 (y 8.6), long trousers
// at the last but one (y 2.0), and boot shafts cover indices 4 to 6, so those numbers must change
// together with this table.
std::vector<Limb> legPath(char sex, float side)
{
    float f = sex == 'w' ? 0.95f : 1.0f;
    return {{{side * 2.2f, 17.2f, 0.0f}, 1.9f * f},  {{side * 2.2f, 16.2f, 0.0f}, 1.95f * f},
            {{side * 2.25f, 12.4f, 0.0f}, 1.7f * f}, {{side * 2.3f, 8.6f, 0.0f}, 1.35f * f},
            {{side * 2.3f, 5.2f, 0.0f}, 1.2f * f},   {{side * 2.3f, 2.0f, 0.0f}, 0.95f * f},
            {{side * 2.3f, 1.3f, 0.0f}, 0.9f * f}};
}

// Limb rings from path index `from` to `to`, grown by inflate; closed ends on request.
std::vector<MeshBuilder::Ring> limbRings(const std::vector<Limb>& path, std::size_t from, std::size_t to, float inflate,
                                         bool closeEnd, bool closeStart = false)
{
    std::vector<MeshBuilder::Ring> rings;
    if (closeStart && to > from) {
        // A rounded cap so an arm's top never shows an open edge above the shoulder.
        glm::vec3 dir = glm::normalize(path[from + 1].centre - path[from].centre);
        float r = path[from].radius + inflate;
        // The cap starts as a point 0.6 r before the first station and widens to 0.8 r at 0.35 r
        // before it. With r 1.25 the tip lies 0.75 back, and a ring of radius 1.0 lies about 0.44
        // back.
        rings.push_back({path[from].centre - dir * (r * 0.6f), 0.0f, 0.0f});
        rings.push_back({path[from].centre - dir * (r * 0.35f), r * 0.8f, r * 0.8f});
    }
    for (std::size_t i = from; i <= to && i < path.size(); ++i)
        rings.push_back({path[i].centre, path[i].radius + inflate, path[i].radius + inflate});
    // The end halves its radius 0.3 further on and closes to a point 0.15 beyond that, 0.45 past
    // the last station. Each push reads the ring added just before it, so the order of the two
    // matters.
    if (closeEnd && rings.size() >= 2) {
        glm::vec3 dir = glm::normalize(rings.back().centre - rings[rings.size() - 2].centre);
        rings.push_back({rings.back().centre + dir * 0.3f, rings.back().rx * 0.5f, rings.back().rz * 0.5f});
        rings.push_back({rings.back().centre + dir * 0.15f, 0.0f, 0.0f});
    }
    return rings;
}

// Closes the ends of a body part that lie inside other parts with flat caps:
// a closed part's back faces are hidden, and the engine leaves them out.
std::vector<MeshBuilder::Ring> capped(std::vector<MeshBuilder::Ring> rings, bool start = true, bool end = true)
{
    // With fewer than two rings there is no direction to push a cap along. Neighbouring rings at
    // either end must also have different centres, or normalize would divide by zero.
    if (rings.size() < 2)
        return rings;
    // A hair's breadth off the end, so that every ring has a direction.
    if (start) {
        const glm::vec3 dir = glm::normalize(rings[1].centre - rings[0].centre);
        rings.insert(rings.begin(), {rings.front().centre - dir * 0.001f, 0.0f, 0.0f});
    }
    if (end) {
        const glm::vec3 dir = glm::normalize(rings.back().centre - rings[rings.size() - 2].centre);
        rings.push_back({rings.back().centre + dir * 0.001f, 0.0f, 0.0f});
    }
    return rings;
}

// The picture row depends on height alone: v is 0 at y 31 and above, 0.5 at y 15.5 and 1 at the
// floor. Skin and cloth of separately built tops and trousers therefore meet at the same row of
// their pictures.
glm::vec2 clothUv(const glm::vec3& p, const glm::vec3&, float around)
{
    return {around, std::clamp((31.0f - p.y) / 31.0f, 0.0f, 1.0f)};
}

// Spreads the picture's full height over the lowest two units, from the floor (v 1) to y 2 (v 0).
// Anything higher, such as a boot shaft, repeats the top row.
glm::vec2 shoeUv(const glm::vec3& p, const glm::vec3&, float around)
{
    return {around, std::clamp(1.0f - p.y / 2.0f, 0.0f, 1.0f)};
}

// k must be 0 to 3, counted from the trunk outwards. Entry 0 is the chest for both arms, so the
// shoulder end can move with the trunk instead of tearing away from it.
int armBone(float side, int k)
{
    static const int left[] = {Rig::Chest, Rig::ArmL, Rig::ForeL, Rig::HandL};
    static const int right[] = {Rig::Chest, Rig::ArmR, Rig::ForeR, Rig::HandR};
    return side > 0 ? left[k] : right[k];
}

// Works like armBone, with the spine as the shared entry 0. Entries 2 and 3, calf and foot, are
// also what the feet and shoes are bound to.
int legBone(float side, int k)
{
    static const int left[] = {Rig::Spine, Rig::ThighL, Rig::CalfL, Rig::FootL};
    static const int right[] = {Rig::Spine, Rig::ThighR, Rig::CalfR, Rig::FootR};
    return side > 0 ? left[k] : right[k];
}

// Collects triangles per material while a part is built.
class Wardrobe {
public:
    MeshBuilder& operator()(const std::string& material, const std::string& picture, const rt::Image& image)
    {
        // The material name alone is the key: picture and image count only on the first call for a
        // name. The returned reference holds only until another new material is added, because
        // order_ may then move its entries; callers should ask again rather than keep it.
        auto it = index_.find(material);
        if (it == index_.end()) {
            index_[material] = order_.size();
            order_.push_back({material, picture, image, MeshBuilder()});
            return order_.back().builder;
        }
        return order_[it->second].builder;
    }
    PartMesh finish(const std::string& name)
    {
        PartMesh mesh;
        mesh.name = name;
        // Surfaces come out in the order their materials were first asked for, and a material that
        // received no triangles is left out.
        for (auto& e : order_)
            if (!e.builder.empty())
                mesh.surfaces.push_back({e.material, e.picture, e.image, e.builder.build()});
        return mesh;
    }

private:
    struct Entry {
        std::string material, picture;
        rt::Image image;
        MeshBuilder builder;
    };
    std::vector<Entry> order_;
    std::map<std::string, std::size_t> index_;
};

enum class Sleeve { None, Short, Long };
enum class Lower { None, Shorts, Long, Skirt, Gown };

// What one model contains and what is worn on it. top, bottom and feet choose the stretches of
// body to build; the other switches matter only inside a stretch that is switched on.
struct Outfit {
    bool top = false;      // the trunk above the waist is part of this model
    bool bottom = false;   // hips and legs are part of this model
    bool feet = false;     // feet (bare or shod) are part of this model
    bool shirt = false;    // cloth on the chest
    Sleeve sleeve = Sleeve::None;
    Lower lower = Lower::None;
    bool shoes = false;
    bool boots = false;
    bool underwear = false;
    // Shared by shirt, sleeves and lower garment, which thus end up in one surface. Skin and
    // underwear use fixed names of their own instead.
    std::string material, picture;
    rt::Image image;
    std::string shoeMaterial, shoePicture;
    rt::Image shoeImage;
};

// Builds the skin first and lays cloth over it at fixed distances: underwear 0.2, trouser hips
// 0.22, trouser legs 0.25, long sleeves 0.26, short sleeves and boot shafts 0.3, shirt 0.45. A
// shirt from one model therefore lies outside the trouser waist of another; bringing two
// overlapping layers to the same distance would make them flicker through each other.
void addBareOrCloth(Wardrobe& w, char sex, const Outfit& o)
{
    rt::Image skinImage = Artwork::bodySkin(sex);
    auto body = [&]() -> MeshBuilder& { return w("body", "body.jpg", skinImage); };
    // Looks the builder up on each use, since a reference kept from before another material was
    // added could point to moved storage.
    auto cloth = [&]() -> MeshBuilder& { return w(o.material, o.picture, o.image); };
    const std::initializer_list<int> trunkBones = {Rig::Spine, Rig::Chest, Rig::Neck};

    if (o.top) {
        // This trunk starts at y 16 and the hips built below end at 18.5, so a top and trousers
        // made as separate models overlap and leave no slit at the waist.
        body().lathe(capped(trunk(sex, 16.0f, 30.2f, 0.0f)), 28, trunkBones, clothUv);
        // The neck runs from inside the trunk to y 33.5, above the unscaled skull's lowest point
        // at 30.5, so both its ends are hidden.
        body().lathe(capped({{{0.0f, 29.4f, 0.0f}, 1.25f, 1.2f}, {{0.0f, 31.5f, 0.1f}, 1.2f, 1.15f}, {{0.0f, 33.5f, 0.2f}, 1.15f, 1.1f}}), 16,
                     {Rig::Chest, Rig::Neck, Rig::Head}, clothUv);
        if (o.shirt) {
            auto rings = trunk(sex, 15.4f, 29.9f, 0.45f);
            // Two extra rings draw the shirt in to a collar of radius 1.4, just outside the neck's
            // 1.2 to 1.25.
            rings.push_back({{0.0f, 30.3f, 0.0f}, 1.7f, 1.65f});
            rings.push_back({{0.0f, 30.6f, 0.0f}, 1.4f, 1.35f});
            cloth().lathe(rings, 28, trunkBones, clothUv);
        }
        for (float side : {1.0f, -1.0f}) {
            auto path = armPath(sex, side);
            std::initializer_list<int> bones = {armBone(side, 0), armBone(side, 1), armBone(side, 2), armBone(side, 3)};
            body().lathe(limbRings(path, 0, path.size() - 1, 0.0f, true, true), 14, bones, clothUv);
            // The hand's centre lies 1.5 below the wrist. For 'm', with a half height of 1.45, its
            // top stays 0.05 short of the wrist, and the arm's closing tip reaches into the hand
            // to bridge that.
            body().ellipsoid(path.back().centre + glm::vec3(side * 0.15f, -1.5f, 0.1f),
                             glm::vec3(0.85f, 1.45f, 0.7f) * (sex == 'w' ? 0.9f : 1.0f), 8, 14, bones, clothUv);
            if (o.sleeve == Sleeve::Short) {
                auto rings = limbRings(path, 0, 2, 0.3f, false, true);
                // Widens the hem so that the sleeve stands off the arm: for 'm' 1.18 + 0.3 + 0.12
                // gives a radius of 1.6.
                rings.back().rx += 0.12f;
                rings.back().rz += 0.12f;
                cloth().lathe(rings, 14, bones, clothUv);
            } else if (o.sleeve == Sleeve::Long) {
                auto rings = limbRings(path, 0, path.size() - 1, 0.26f, false, true);
                cloth().lathe(rings, 14, bones, clothUv);
            }
        }
    }
    if (o.bottom) {
        body().lathe(capped(trunk(sex, 13.4f, 18.5f, 0.0f)), 28, trunkBones, clothUv);
        for (float side : {1.0f, -1.0f}) {
            auto path = legPath(sex, side);
            std::initializer_list<int> bones = {legBone(side, 0), legBone(side, 1), legBone(side, 2), legBone(side, 3)};
            // Only the hip end gets a flat cap, because limbRings has already closed the ankle.
            body().lathe(capped(limbRings(path, 0, path.size() - 1, 0.0f, true), true, false), 16, bones, clothUv);
            if (o.lower == Lower::Long || o.lower == Lower::Shorts) {
                std::size_t end = o.lower == Lower::Long ? path.size() - 2 : 3;
                auto rings = limbRings(path, 0, end, 0.25f, false);
                if (o.lower == Lower::Shorts) {
                    rings.back().rx += 0.2f;
                    rings.back().rz += 0.2f;
                }
                cloth().lathe(rings, 16, bones, clothUv);
            }
        }
        // The hips join the two trouser legs, whose upper ends lie inside this piece of trunk.
        if (o.lower == Lower::Long || o.lower == Lower::Shorts)
            cloth().lathe(trunk(sex, 13.3f, 18.8f, 0.22f), 28, trunkBones, clothUv);
        if (o.lower == Lower::Skirt || o.lower == Lower::Gown) {
            float hem = o.lower == Lower::Skirt ? 10.8f : 2.4f;
            float flare = o.lower == Lower::Skirt ? 1.6f : 3.4f;
            std::vector<MeshBuilder::Ring> rings;
            // Starting and ending at the same height gives just the waist ring, and front() relies
            // on there being at least one.
            auto waist = trunk(sex, 18.8f, 18.8f, 0.3f);
            rings.push_back(waist.front());
            int steps = 10;
            for (int k = 1; k <= steps; ++k) {
                float t = static_cast<float>(k) / steps;
                float y = 18.8f + (hem - 18.8f) * t;
                ProfilePoint p = sampleProfile(torsoProfile(sex), std::max(y, 15.0f));
                float grow = flare * t * t + 0.4f;
                // Below the hips the trunk profile closes up, so 4.2 and 3.0 are the least radii
                // that still go round both legs; a 'w' leg reaches out to about 4.05. The growth
                // rises with the square of t, which keeps the waist close and opens the hem: a 'w'
                // skirt ends at y 10.8 with radii 6.2 and 4.6.
                rings.push_back({{0.0f, y, 0.15f * t}, std::max(p.rx, 4.2f) + grow, std::max(p.rz, 3.0f) + grow * 0.8f});
            }
            // One bone only: the cloth follows the spine as a single piece and does not divide
            // with the legs.
            cloth().lathe(rings, 32, {Rig::Spine}, clothUv);
        }
        if (o.underwear) {
            rt::Image under = Artwork::underwear(sex);
            w("under", "under.jpg", under).lathe(trunk(sex, 13.6f, 17.6f, 0.2f), 28, trunkBones, clothUv);
        }
    }
    // Uses the same material name as the lower piece, so a bare suit gets one underwear surface
    // holding both bands.
    if (o.top && o.underwear && sex == 'w') {
        rt::Image under = Artwork::underwear(sex);
        w("under", "under.jpg", under).lathe(trunk(sex, 23.6f, 27.6f, 0.2f), 28, trunkBones, clothUv);
    }
    if (o.feet) {
        for (float side : {1.0f, -1.0f}) {
            std::initializer_list<int> bones = {legBone(side, 2), legBone(side, 3)};
            // The centre's height equals the foot's vertical radius, 0.85, which puts the sole on
            // y 0. The shoe does the same with 1.0.
            glm::vec3 c(side * 2.3f, 0.85f, 0.9f);
            if (!o.shoes) {
                body().ellipsoid(c, {1.15f, 0.85f, 2.1f}, 10, 18, bones, clothUv, {}, -90.0f, 90.0f);
                continue;
            }
            MeshBuilder& shoe = w(o.shoeMaterial, o.shoePicture, o.shoeImage);
            // The shoe replaces the foot and is larger on each side, so the ankle of a separately
            // built leg ends inside it.
            shoe.ellipsoid({c.x, 1.0f, 1.0f}, {1.45f, 1.0f, 2.45f}, 10, 18, bones, shoeUv);
            if (o.boots) {
                auto path = legPath(sex, side);
                // The shaft grows by 0.3 against 0.25 for long trousers, so it closes over their
                // ends. Its rings are reversed to run upwards, like the low shoe's collar below.
                auto rings = limbRings(path, 4, 6, 0.3f, false);
                std::reverse(rings.begin(), rings.end());
                shoe.lathe(rings, 16, {legBone(side, 2), legBone(side, 3)}, shoeUv);
            } else {
                shoe.lathe({{{c.x, 0.8f, 0.0f}, 1.1f, 1.1f}, {{c.x, 1.9f, 0.0f}, 1.12f, 1.12f}}, 16, bones, shoeUv);
            }
        }
    }
}

PartModel single(const std::string& code, const std::string& nodeName, Wardrobe& w)
{
    PartModel model;
    model.code = code;
    model.meshes.push_back(w.finish(nodeName));
    return model;
}

// Pads the number to four digits, for instance "wsuit_5001" or "mhair_0002". The result serves as
// model code and, for clothes, also as material name and picture stem.
std::string code(char sex, const char* word, int number)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%s_%04d", sex, word, number);
    return buf;
}

// Head UV: longitude +-80 degrees and latitude +-62 degrees span the face ellipse.
glm::vec2 headUv(const glm::vec3& p, const glm::vec3&, float around)
{
    float lon = around * 360.0f - 180.0f;
    // Dividing by the radii before normalising turns the ellipsoid back into a sphere, so the
    // latitude stays the same when a head style scales the point outwards.
    glm::vec3 d = glm::normalize((p - kSkullCentre) / kSkullRadii);
    float lat = std::asin(std::clamp(d.y, -1.0f, 1.0f)) / kDeg;
    // The front of the face, longitude 0, falls on column 256, and longitude 80 on 436, the edge
    // of the ellipse. In height, latitude 0 falls on row 280 and latitude 62 on row 60.
    float u = static_cast<float>(Artwork::kFaceCx + Artwork::kFaceRx * lon / 80.0f) / 512.0f;
    float v = static_cast<float>(Artwork::kFaceCy - Artwork::kFaceRy * lat / 62.0f) / 512.0f;
    // Beyond about 113 degrees of longitude the column would leave the picture, so the back of the
    // head repeats the columns near its edge.
    return {std::clamp(u, 0.004f, 0.996f), std::clamp(v, 0.004f, 0.996f)};
}

// A patch of a shell just off the head surface, its picture spread over the given
// longitude and latitude window. Rings and segments follow the head's curve across
// the window: a few degrees wide, the mouth's parts need only a few.
void headPatch(MeshBuilder& b, int style, float offset, float lon0, float lon1, float latTop, float latBottom, int bone,
               int rings, int segments)
{
    auto uv = [=](const glm::vec3& p, const glm::vec3&, float around) {
        float lon = around * 360.0f - 180.0f;
        glm::vec3 d = glm::normalize((p - kSkullCentre) / kSkullRadii);
        float lat = std::asin(std::clamp(d.y, -1.0f, 1.0f)) / kDeg;
        // The window's left edge is u 0 and its top is v 0. Neither span may be zero, as both are
        // divisors.
        return glm::vec2((lon - lon0) / (lon1 - lon0), (latTop - lat) / (latTop - latBottom));
    };
    // The scale multiplies radii of about 7 units, so the offset is divided by 7: 0.22 becomes
    // 0.031, or about 0.22 units again on the skull.
    auto scale = [=](const glm::vec3& d) { return Artwork::headShape(style, d) + offset / 7.0f; };
    b.ellipsoid(kSkullCentre, kSkullRadii, rings, segments, {bone}, uv, scale, latBottom, latTop, {}, lon0, lon1);
}

}  // namespace

// The upper teeth share the face mesh because both follow the head bone. Lower teeth and tongue
// are meshes of their own on the jaw bone, so they move when it opens the mouth. The offsets order
// the layers: the tongue at 0.11 lies behind the lower teeth at 0.26 where their windows overlap.
PartModel AvatarParts::face(int style) const
{
    PartModel model;
    model.code = code(sex_, "face", style);
    auto scale = [style](const glm::vec3& d) { return Artwork::headShape(style, d); };

    MeshBuilder head;
    // Lit by ambient light alone, a head shows its outline but not its facets: 20 rings
    // by 32 segments keep that outline within a pixel even in the photo view's close-up.
    head.ellipsoid(kSkullCentre, kSkullRadii, 20, 32, {Rig::Head}, headUv, scale);
    MeshBuilder upper;
    headPatch(upper, style, 0.22f, -10.0f, 10.0f, -28.4f, -31.2f, Rig::Head, 2, 6);
    PartMesh faceMesh;
    faceMesh.name = "face";
    faceMesh.surfaces.push_back({"face", "face.jpg", Artwork::headTexture(sex_, style, true, true), head.build()});
    faceMesh.surfaces.push_back({"shangya", "shangya.png", Artwork::teeth(true), upper.build()});
    model.meshes.push_back(faceMesh);

    MeshBuilder lower;
    headPatch(lower, style, 0.26f, -9.0f, 9.0f, -32.6f, -35.4f, Rig::Jaw, 2, 6);
    model.meshes.push_back({"xiaya", {{"xiaya", "xiaya.png", Artwork::teeth(false), lower.build()}}, {}});
    MeshBuilder tongue;
    headPatch(tongue, style, 0.11f, -8.0f, 8.0f, -31.6f, -35.6f, Rig::Jaw, 2, 6);
    model.meshes.push_back({"shetou", {{"shetou", "shetou.jpg", Artwork::tongue(), tongue.build()}}, {}});
    MeshBuilder glass;
    headPatch(glass, style, 0.9f, -58.0f, 58.0f, 18.0f, -14.0f, Rig::Head, 6, 16);
    // Clear until a glasses picture is put on, so a shown but empty slot draws nothing.
    model.meshes.push_back({"glasses", {{"glasses", "glasses.png", rt::Image(256, 128), glass.build()}}, {}});
    return model;
}

PartModel AvatarParts::facePlane() const
{
    // The face ellipse spans about 7.0 x 6.45 units on the head; the 409-pixel cut
    // holds it at 144 x 176 pixels, centred 19.5 pixels below the cut's middle.
    MeshBuilder plane;
    // The two vectors are half the plane's sides, so 409 pixels cover 19.9 by 15 units. Half the
    // face is then 144 / 204.5 * 9.95 = 7.0 wide and 176 / 204.5 * 7.5 = 6.45 high. The 19.5
    // pixels are about 0.7 units, which brings the face's middle from 38.5 down to the skull
    // centre at 37.8. Depth 7.6 clears the unscaled skull's 7.0.
    plane.quad({0.0f, 38.5f, 7.6f}, {9.95f, 0.0f, 0.0f}, {0.0f, 7.5f, 0.0f}, {Rig::Head});
    PartModel model;
    model.code = std::string(1, sex_) + "facePlane";
    model.meshes.push_back({"facePlane", {{"facePlane", "facePlane.png", Artwork::facePlaneCut(sex_), plane.build()}}, {}});
    return model;
}

PartModel AvatarParts::hair(int style) const
{
    const bool w = sex_ == 'w';
    // Rows follow the latitude seen from the skull centre, so buns and spikes passed the same
    // function take their colour from the part of the picture at their height.
    auto uv = [](const glm::vec3& p, const glm::vec3&, float around) {
        glm::vec3 d = glm::normalize(p - kSkullCentre);
        float lat = std::asin(std::clamp(d.y, -1.0f, 1.0f)) / kDeg;
        return glm::vec2(around, std::clamp((90.0f - lat) / 180.0f, 0.0f, 1.0f));
    };
    // The shell's lower edge: above the forehead in front, above the ears at the sides,
    // lower at the back; female hair frames the face in front of the ears.
    auto lower = [w, style](float lon) {
        // Returns the latitude where the hair ends at a given longitude, the same on both sides of
        // the head. The pieces meet without a step because each blend is finished before the next
        // begins. For 'm' style 1 the edge is 46 up to 58 degrees, 30 at 68, 14 from 78 to 105,
        // and -4 at 120 on its way to -22.
        float a = std::abs(lon);
        float fringe = w ? 40.0f + 5.0f * std::cos(lon * kDeg * 9.0f) : (style == 1 ? 46.0f : 42.0f);
        float sides = w ? (style == 2 ? -40.0f : -22.0f) : 14.0f;
        float back = w ? (style == 2 ? -80.0f : -48.0f) : -22.0f;
        auto smooth = [](float t) { t = std::clamp(t, 0.0f, 1.0f); return t * t * (3.0f - 2.0f * t); };
        if (a < 58.0f)
            return fringe;
        if (a < 105.0f)
            return fringe + (sides - fringe) * smooth((a - 58.0f) / (w ? 30.0f : 20.0f));
        return sides + (back - sides) * smooth((a - 105.0f) / 30.0f);
    };
    MeshBuilder b;
    // The fringe of 'w' waves once every 40 degrees; 96 segments of 3.75 degrees give each wave
    // over ten steps, and far fewer would flatten it.
    b.shell(kSkullCentre, kSkullRadii * 1.1f, 16, 96, {Rig::Head}, uv, lower);
    if (w && style == 2) {
        // A long fall down the back.
        std::vector<MeshBuilder::Ring> fall;
        for (int k = 0; k <= 8; ++k) {
            // Nine rings go down from y 36 to 24 while narrowing to 0.8 of their size. The two
            // rings after the loop draw the end together.
            float y = 36.0f - 1.5f * k;
            float taper = 1.0f - 0.025f * k;
            fall.push_back({{0.0f, y, -3.4f - 0.12f * k}, 6.9f * taper, 3.9f * taper});
        }
        fall.push_back({{0.0f, 23.6f, -4.5f}, 4.6f, 2.4f});
        fall.push_back({{0.0f, 23.4f, -4.5f}, 0.1f, 0.1f});
        // Bound to head, neck and chest, so the lower end can rest with the trunk when the head
        // turns.
        b.lathe(fall, 28, {Rig::Head, Rig::Neck, Rig::Chest}, [](const glm::vec3& p, const glm::vec3&, float around) {
            return glm::vec2(around, std::clamp((46.0f - p.y) / 24.0f, 0.0f, 1.0f));
        });
    }
    if (w && style == 3)
        for (float side : {-1.0f, 1.0f})
            b.ellipsoid({side * 4.6f, 44.6f, -0.8f}, {2.5f, 2.5f, 2.5f}, 10, 16, {Rig::Head}, uv);
    if (!w && style == 2)
        b.ellipsoid({0.0f, 44.2f, 3.4f}, {4.4f, 2.3f, 3.0f}, 10, 18, {Rig::Head}, uv);
    if (!w && style == 3)
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 6 - row; ++k) {
                // The front row has six spikes from -62 to 62 degrees. The upper row has five,
                // shifted by half a step to stand in the gaps, from -49.6 to 49.6.
                float lon = (-62.0f + 24.8f * (static_cast<float>(k) + 0.5f * static_cast<float>(row))) * kDeg;
                float lat = (row == 0 ? 52.0f : 70.0f) * kDeg;
                glm::vec3 dir(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon) * 0.7f - 0.15f);
                b.ellipsoid(kSkullCentre + glm::normalize(dir) * 7.3f, {1.2f, 2.2f, 1.2f}, 8, 12, {Rig::Head}, uv);
            }
    if (w && style == 1)
        for (float side : {-1.0f, 1.0f})
            b.ellipsoid({side * 6.4f, 35.6f, 0.6f}, {1.6f, 3.4f, 2.6f}, 10, 14, {Rig::Head}, uv);
    PartModel model;
    model.code = code(sex_, "hair", style);
    model.meshes.push_back({"hair", {{"hair", "hair.png", Artwork::hair(sex_, style), b.build()}}, {}});
    return model;
}

PartModel AvatarParts::suit(int number) const
{
    const bool w = sex_ == 'w';
    Outfit o;
    o.top = o.bottom = true;
    std::string c = code(sex_, "suit", number);
    o.material = c;
    o.picture = c + ".jpg";
    // The number selects the kind of suit: 0 is underwear only, up to 4999 an everyday suit, 5000
    // formal wear, and anything higher a suit with its own shoes. Just the last kind switches feet
    // on, so the others need a shoes model beside them.
    if (number == 0) {
        o.underwear = true;
    } else if (number <= 4999) {
        o.shirt = true;
        o.sleeve = w ? Sleeve::Short : Sleeve::Long;
        o.lower = w ? Lower::Skirt : Lower::Long;
        o.image = w ? Artwork::cloth(Pattern::Dots, 0xD62575, 0xFFFFFF) : Artwork::cloth(Pattern::Stripes, 0x2A6AD0, 0xFFFFFF);
    } else if (number == 5000) {
        o.shirt = true;
        o.sleeve = w ? Sleeve::None : Sleeve::Long;
        o.lower = w ? Lower::Gown : Lower::Long;
        o.image = w ? Artwork::cloth(Pattern::Plain, 0xB48AE0, 0xFFFFFF) : Artwork::cloth(Pattern::Check, 0x3A3A4A, 0x5A5A70);
    } else {
        o.shirt = true;
        o.sleeve = Sleeve::Long;
        o.lower = Lower::Long;
        o.feet = o.shoes = true;
        o.boots = !w;
        // 5001 and 5002 are the suits that include their shoes; they differ in colour only.
        if (number == 5001)
            o.image = w ? Artwork::cloth(Pattern::Stripes, 0x2AB0A0, 0xFFFFFF) : Artwork::cloth(Pattern::Stripes, 0xF0F0F0, 0xF08A2A);
        else
            o.image = w ? Artwork::cloth(Pattern::Check, 0xE0A030, 0xFFF0D0) : Artwork::cloth(Pattern::Plain, 0x2F5F3F, 0x2F5F3F);
        // The shoes get a material of their own, so their surface can carry a different picture
        // from the cloth.
        o.shoeMaterial = c + "_shoe";
        o.shoePicture = o.shoeMaterial + ".jpg";
        o.shoeImage = w ? Artwork::cloth(Pattern::Sole, 0xFFFFFF, 0x2AB0A0) : Artwork::cloth(Pattern::Sole, 0xD8D8D8, 0xF08A2A);
    }
    Wardrobe wardrobe;
    addBareOrCloth(wardrobe, sex_, o);
    return single(c, c, wardrobe);
}

PartModel AvatarParts::top(int number, bool variant) const
{
    const bool w = sex_ == 'w';
    Outfit o;
    o.top = true;
    // A variant's name holds no number, so each number gives the same variant model. The variant
    // also wins over number 0, which otherwise means bare.
    std::string c = variant ? variantName("yifu") : code(sex_, "yifu", number);
    o.material = c;
    if (number == 0 && !variant) {
        o.underwear = true;
    } else if (variant) {
        o.shirt = true;
        o.sleeve = Sleeve::Long;
        o.picture = c + ".png";
        o.image = w ? Artwork::cloth(Pattern::Stripes, 0xFFFFFF, 0xD62575) : Artwork::cloth(Pattern::Stripes, 0x1E3A6A, 0xFFFFFF);
    } else {
        o.shirt = true;
        o.sleeve = Sleeve::Short;
        o.picture = c + ".jpg";
        o.image = w ? Artwork::cloth(Pattern::Dots, 0xFF8FA8, 0xFFFFFF) : Artwork::cloth(Pattern::Plain, 0x3AA0D8, 0xFFFFFF);
    }
    Wardrobe wardrobe;
    addBareOrCloth(wardrobe, sex_, o);
    return single(variant ? c : code(sex_, "yifu", number), c, wardrobe);
}

PartModel AvatarParts::trousers(int number, bool variant) const
{
    const bool w = sex_ == 'w';
    Outfit o;
    o.bottom = true;
    std::string c = variant ? variantName("kuzi") : code(sex_, "kuzi", number);
    o.material = c;
    if (number == 0 && !variant) {
        o.underwear = true;
    } else if (variant) {
        o.lower = Lower::Shorts;
        o.picture = c + ".png";
        o.image = w ? Artwork::cloth(Pattern::Plain, 0x6A8AD0, 0xFFFFFF) : Artwork::cloth(Pattern::Plain, 0xC8B080, 0xFFFFFF);
    } else {
        o.lower = w ? Lower::Skirt : Lower::Long;
        o.picture = c + ".jpg";
        o.image = Artwork::cloth(Pattern::Denim, w ? 0x4A6AB0 : 0x3A5A9A, 0x8AA8D8);
    }
    Wardrobe wardrobe;
    addBareOrCloth(wardrobe, sex_, o);
    return single(c, c, wardrobe);
}

PartModel AvatarParts::shoes(int number, bool variant) const
{
    const bool w = sex_ == 'w';
    Outfit o;
    o.feet = true;
    std::string c = variant ? variantName("shoe") : code(sex_, "shoe", number);
    // For number 0 without variant the shoe fields stay empty, as addBareOrCloth then builds bare
    // feet from the body material alone.
    if (number != 0 || variant) {
        o.shoes = true;
        o.boots = variant;
        o.shoeMaterial = c;
        o.shoePicture = c + (variant ? ".png" : ".jpg");
        o.shoeImage = variant ? Artwork::cloth(Pattern::Sole, 0x8A5A3A, 0x5A3A24)
                              : Artwork::cloth(Pattern::Sole, w ? 0xF7A8C8 : 0x2A2A2A, w ? 0xD62575 : 0x159BC8);
    }
    Wardrobe wardrobe;
    addBareOrCloth(wardrobe, sex_, o);
    return single(c, c, wardrobe);
}

}  // namespace tovira::assets
