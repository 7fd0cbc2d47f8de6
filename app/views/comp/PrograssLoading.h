#pragma once

#include "runtime/display/Sprite.h"

#include <memory>

namespace rt {
class MovieClip;
}

namespace tovira {

// The progress overlay: a black sheet at 0.6 opacity over the design area and
// the letterbox margins around it, which takes every tap, and the drawn
// loading clip `LoadingMc` at the centre of the design area, whose text `txt`
// shows the percent. It places and sizes itself at construction from the
// design size and the margins of the moment; only the screen manager makes it.
// Threads: the loop thread only.
class PrograssLoading : public rt::Sprite {
public:
    static constexpr double kSheetAlpha = 0.6;

    PrograssLoading();
    ~PrograssLoading() override;

    // The clip's text becomes the value's decimal digits and "%".
    void setProgress(int value);

    // The clip's text as shown.
    std::string text() const;

private:
    std::shared_ptr<rt::MovieClip> clip_;
};

}  // namespace tovira
