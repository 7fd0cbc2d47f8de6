/*
 * Supplies the Textures base with a fixed table of sixteen PNG names and settles which folder they
 * are read from.
 */
#include "app/photo/handle/MaskTextures.h"

#include "app/App.h"
#include "runtime/io/Paths.h"

namespace tovira {

const std::vector<Textures::Member>& MaskTextures::members()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<Member> table = {
        {"mask_wface_0001", "png"}, {"mask_wface_0002", "png"}, {"mask_wface_0003", "png"},
        {"mask_wface_0004", "png"}, {"mask_wface_0005", "png"}, {"mask_wface_0006", "png"},
        {"mask_mface_0001", "png"}, {"mask_mface_0002", "png"}, {"mask_mface_0003", "png"},
        {"mask_mface_0004", "png"}, {"mask_mface_0005", "png"}, {"mask_mface_0006", "png"},
        {"jy_w", "png"},            {"jy_m", "png"},            {"mask_wface_eye", "png"},
        {"mask_mface_eye", "png"},
    };
    return table;
}

MaskTextures::MaskTextures(std::filesystem::path imagesDir) : Textures(std::move(imagesDir), members()) {}

std::shared_ptr<MaskTextures> MaskTextures::fromPackage()
{
    // App::paths wins once it is set; until then the folder comes from the settings.
    const std::filesystem::path package = App::paths ? App::paths->package() : App::settings.packageDir;
    return std::make_shared<MaskTextures>(package / "res" / "images");
}

}  // namespace tovira
