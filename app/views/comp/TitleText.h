#pragma once

#include "runtime/display/Sprite.h"

#include <memory>
#include <string>

namespace rt {
class TextField;
}

namespace tovira {

// A label: its text in "Arial" 30 in the theme's text colour, sized to the
// text, not selectable and taking no pointer input.
class TitleText : public rt::Sprite {
public:
    explicit TitleText(std::string text);
    ~TitleText() override;

    rt::TextField& field() const { return *field_; }

private:
    std::shared_ptr<rt::TextField> field_;
};

}  // namespace tovira
