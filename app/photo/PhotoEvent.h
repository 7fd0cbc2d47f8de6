#pragma once

#include "runtime/core/Event.h"

#include <memory>
#include <string>

namespace rt {
class Bitmap;
}

namespace tovira {

// The hand-over of a picked photo from a photo source to the flow (not bubbling).
class PhotoEvent : public rt::Event {
public:
    static inline const std::string GET_BITMAP_COMPLETE = "get bitmap complete";

    PhotoEvent(std::string type, std::shared_ptr<rt::Bitmap> photo) : rt::Event(std::move(type)), bitmap(std::move(photo)) {}

    std::shared_ptr<rt::Bitmap> bitmap;
};

}  // namespace tovira
