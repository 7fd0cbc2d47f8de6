/*
 * Asks the photo sources to browse for a picture and wraps the result in a smoothed bitmap without
 * scaling or turning it.
 */
#include "app/photo/LocalUploadPhoto.h"

#include "runtime/display/Bitmap.h"

namespace tovira {

rt::PhotoRequest LocalUploadPhoto::request(rt::PhotoSources& sources, rt::PhotoSources::Answer answer)
{
    return sources.browse(std::move(answer));
}

std::shared_ptr<rt::Bitmap> LocalUploadPhoto::present(std::shared_ptr<rt::BitmapData> picture)
{
    return std::make_shared<rt::Bitmap>(std::move(picture), rt::Smoothing::Yes);
}

}  // namespace tovira
