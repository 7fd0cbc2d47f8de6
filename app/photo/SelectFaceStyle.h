#pragma once

#include "runtime/core/Loop.h"

namespace tovira {

class PhotoScene;

// The face style and preview of a flow, all done at construction: the flow's
// face-style code (sex + "face_000" + the photo screen's faceIndex), the photo
// pose put on every part again and played 500 ms later, and the camera turned
// to the face (rotation 0, position (0, 38, -50)). Made once per flow, at its
// first "next"; dispose() cancels the pending start. Loop thread only.
class SelectFaceStyle {
public:
    static constexpr double kPlayDelayMs = 500;

    explicit SelectFaceStyle(PhotoScene& flow);
    ~SelectFaceStyle();
    void dispose();

    // The face-style code of a face index for the sex.
    static std::string faceCode(const std::string& sex, int faceIndex);

private:
    PhotoScene& _photoScene;
    rt::TimerHandle play_;
};

}  // namespace tovira
