#pragma once

namespace tovira {

// How a background picture of w x h pixels covers a plane of W x H units at the
// larger of the two scales: a wider picture is centred horizontally, a taller
// one keeps its top edge (the vertical offset stays 0).
struct BackgroundFit {
    double repeatU = 1;
    double repeatV = 1;
    double offsetU = 0;
    double offsetV = 0;

    static BackgroundFit compute(double planeWidth, double planeHeight, int pictureWidth, int pictureHeight);
};

}  // namespace tovira
