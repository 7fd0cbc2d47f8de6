#pragma once

#include "app/photo/PhotoSource.h"

namespace tovira {

// The device camera. The photo is scaled so that its shorter displayed side
// spans the stage's shorter side and, on a portrait screen, turned +90° about
// its top-left corner and moved right by its height so it starts at the origin.
class CameraUploadPhoto final : public PhotoSource {
public:
    using PhotoSource::PhotoSource;

    // Scale and turn of a picture of that size (exposed for tests).
    struct Placement {
        double factor = 1;
        bool turned = false;
        double x = 0;
    };
    static Placement placement(int pictureWidth, int pictureHeight, bool portraitScreen, double side);

protected:
    rt::PhotoRequest request(rt::PhotoSources& sources, rt::PhotoSources::Answer answer) override;
    std::shared_ptr<rt::Bitmap> present(std::shared_ptr<rt::BitmapData> picture) override;
};

}  // namespace tovira
