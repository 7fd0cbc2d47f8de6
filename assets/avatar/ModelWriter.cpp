/*
 * Turns a part model into the bytes of one GLB, encoding each surface's picture on the way. A
 * first pass adds the mesh nodes and looks for skinned surfaces; the rig follows if one is found,
 * and a second pass attaches the geometry.
 */
#include "ModelWriter.h"

#include "Rig.h"

#include "Encoded.h"
#include "runtime/media/ImageCodec.h"

namespace tovira::assets {

namespace {
// The suffix of a picture's name decides its codec: the app gives ".png" pictures a cut-out.
std::vector<std::uint8_t> encodeFor(std::string_view fileName, const rt::Image& image)
{
    if (fileName.ends_with(".jpg"))
        return jpegBytes(image, 90);
    return pngBytes(image);
}
}  // namespace

std::vector<std::uint8_t> ModelWriter::glb(const PartModel& model)
{
    GlbBuilder glb;
    int root = glb.addNode(model.code, -1);
    std::vector<int> meshNodes;
    bool anySkinned = false;
    for (const auto& mesh : model.meshes) {
        meshNodes.push_back(glb.addNode(mesh.name, root, mesh.translation));
        for (const auto& s : mesh.surfaces)
            anySkinned = anySkinned || !s.geometry.joints.empty();
    }
    // The rig is added after the mesh nodes, which keeps the meshes ahead of it among the root's
    // children.
    int skin = -1;
    if (anySkinned)
        skin = Rig::addSkin(glb, Rig::addTo(glb, root));
    for (std::size_t i = 0; i < model.meshes.size(); ++i) {
        const auto& mesh = model.meshes[i];
        std::vector<GlbBuilder::Primitive> prims;
        bool skinned = false;
        for (const auto& s : mesh.surfaces) {
            GlbBuilder::Primitive p = s.geometry;
            p.material = glb.addMaterial(s.material, s.picture, encodeFor(s.picture, s.image));
            skinned = skinned || !p.joints.empty();
            prims.push_back(std::move(p));
        }
        // A mesh with no skinned surface gets -1 even when the model has a rig.
        glb.attachMesh(meshNodes[i], glb.addMesh(mesh.name, prims), skinned ? skin : -1);
    }
    return glb.toGlb();
}

}  // namespace tovira::assets
