#pragma once

#include "app/photo/PhotoSource.h"

namespace tovira {

// The device's camera roll: the photo at its own pixel size, unscaled, unturned.
class LocalUploadPhoto final : public PhotoSource {
public:
    using PhotoSource::PhotoSource;

protected:
    rt::PhotoRequest request(rt::PhotoSources& sources, rt::PhotoSources::Answer answer) override;
    std::shared_ptr<rt::Bitmap> present(std::shared_ptr<rt::BitmapData> picture) override;
};

}  // namespace tovira
