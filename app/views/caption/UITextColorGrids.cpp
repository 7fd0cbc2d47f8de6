/*
 * Lays out the colour swatches over a backdrop and reports the one tapped. A swatch tap stores the
 * colour, raises the event and then closes, so listeners can read `colorSelected()` while the
 * picker is still on its parent. A backdrop tap goes directly to `close`.
 */
#include "app/views/caption/UITextColorGrids.h"

#include "app/ambrook/display/GameView.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"

#include <string>

namespace tovira {

UITextColorGrids::UITextColorGrids() : backdrop_(Theme::backdrop("PersonalBack", "PersonalBack")), grid_(std::make_shared<rt::Sprite>())
{
    setName("UITextColorGrids");
    const double gw = GameView::game_width;
    const double gh = GameView::game_height;
    backdrop_->setMouseChildren(false);
    addChild(backdrop_);
    listening_.emplace_back(backdrop_->on("click", [this](rt::Event&) { close(); }));

    // Gaps lie only between swatches: 4 × 80 + 3 × 10 = 350 wide and 8 × 80 + 7 × 10 = 710 high.
    const double gridW = kColumns * kSwatchSize + (kColumns - 1) * kGap;
    const double gridH = kRows * kSwatchSize + (kRows - 1) * kGap;
    grid_->setName("grid");
    grid_->setX((gw - gridW) / 2);
    grid_->setY((gh - gridH) / 2);
    addChild(grid_);
    for (std::size_t i = 0; i < kColors.size(); ++i) {
        auto swatch = std::make_shared<rt::Sprite>();
        swatch->setName("color" + std::to_string(i));
        // Column is the remainder and row the quotient: swatch 6 is in column 2, row 1, at x 180,
        // y 90.
        swatch->setX(static_cast<double>(i % kColumns) * (kSwatchSize + kGap));
        swatch->setY(static_cast<double>(i / kColumns) * (kSwatchSize + kGap));
        swatch->graphics().beginFill(kColors[i]);
        swatch->graphics().drawRect(0, 0, kSwatchSize, kSwatchSize);
        swatch->graphics().endFill();
        listening_.emplace_back(swatch->on("click", [this, rgb = kColors[i]](rt::Event&) { onSwatch(rgb); }));
        grid_->addChild(swatch);
    }
}

UITextColorGrids::~UITextColorGrids() = default;

void UITextColorGrids::onSwatch(std::uint32_t rgb)
{
    // Keeps the picker alive if a listener or `close` drops its last owner.
    auto keep = shared_from_this();
    setColorSelected(rgb);
    rt::Event e("ColorSelected");
    dispatchEvent(e);
    close();
}

void UITextColorGrids::close()
{
    // Does nothing if a listener has already removed the picker.
    if (parent())
        parent()->removeChild(this);
}

}  // namespace tovira
