/*
 * Turns the size ratio of plane and picture into texture repeat and offset; a picture side of zero
 * or less leaves the defaults.
 */
#include "app/utils/BackgroundFit.h"

#include <cmath>

namespace tovira {

BackgroundFit BackgroundFit::compute(double planeWidth, double planeHeight, int pictureWidth, int pictureHeight)
{
    BackgroundFit fit;
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return fit;
    const double sx = planeWidth / pictureWidth;
    const double sy = planeHeight / pictureHeight;
    if (sx > sy) {
        const double h2 = std::trunc(pictureHeight * sx);
        if (h2 > 0)
            fit.repeatV = planeHeight / h2;
    } else if (sx < sy) {
        const double w2 = std::trunc(pictureWidth * sy);
        if (w2 > 0) {
            fit.repeatU = planeWidth / w2;
            // A 200 x 100 picture on a 100 x 100 plane: w2 is 200, repeatU 0.5 and offsetU 0.25.
            fit.offsetU = (w2 - planeWidth) / 2 / w2;
        }
    }
    return fit;
}

}  // namespace tovira
