/*
 * Reads the EXIF orientation of a JPEG with libexif and moves pixels so that the picture stands
 * upright. The two steps are independent: the first needs the compressed bytes, the second only
 * decoded pixels and a number from 1 to 8.
 */
#include "runtime/media/ImageOrientation.h"

#include <libexif/exif-data.h>

#include <cstring>

namespace rt {

int exifOrientation(std::span<const std::uint8_t> jpeg)
{
    if (jpeg.empty())
        return 1;
    ExifData* data = exif_data_new_from_data(jpeg.data(), static_cast<unsigned int>(jpeg.size()));
    if (!data)
        return 1;
    int value = 1;
    // The entry belongs to data, so it is read before the unref. Format and size are checked
    // because exif_get_short reads two bytes, in the byte order the block declares.
    if (ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data && entry->size >= 2) {
        const int read = exif_get_short(entry->data, exif_data_get_byte_order(data));
        if (read >= 1 && read <= 8)
            value = read;
    }
    exif_data_unref(data);
    return value;
}

Image orient(const Image& image, int orientation)
{
    if (orientation < 2 || orientation > 8 || image.empty())
        return image;
    const int w = image.width, h = image.height;
    // Orientations 5 to 8 exchange rows and columns, so a 3 x 2 picture becomes 2 x 3.
    const bool swaps = orientation >= 5;
    Image out(swaps ? h : w, swaps ? w : h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Where stored pixel (x, y) goes in the upright picture.
            int u = x, v = y;
            switch (orientation) {
            case 2: u = w - 1 - x; break;
            case 3: u = w - 1 - x; v = h - 1 - y; break;
            case 4: v = h - 1 - y; break;
            case 5: u = y; v = x; break;
            // For 3 x 2 stored pixels, (0, 0) goes to (1, 0), the top right, and (2, 1) to (0, 2),
            // the bottom left.
            case 6: u = h - 1 - y; v = x; break;
            case 7: u = h - 1 - y; v = w - 1 - x; break;
            case 8: u = y; v = w - 1 - x; break;
            default: break;
            }
            std::memcpy(out.pixel(u, v), image.pixel(x, y), 4);
        }
    }
    return out;
}

Image turnCounterClockwise(const Image& image)
{
    // A picture stored as orientation 6 would be turned clockwise to stand up;
    // its inverse, 8, is the counter-clockwise turn.
    return orient(image, 8);
}

}  // namespace rt
