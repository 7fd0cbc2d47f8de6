#include "app/ambrook/ui/Toast.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"

#include "runtime/core/Loop.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"

namespace tovira {

namespace {

constexpr double kFadeStep = 0.05;

rt::TextFormat defaultFormat()
{
    rt::TextFormat f;
    f.font = "Times New Roman";
    f.size = 20;
    f.color = 0xFFFFFF;
    f.align = rt::TextAlign::Center;
    return f;
}

// Fades the box a step per displayed frame and removes it when it is gone.
void startFade(const std::shared_ptr<rt::Sprite>& box)
{
    auto fading = std::make_shared<rt::Connection>();
    rt::Sprite* self = box.get();  // the listener belongs to the box, so the box outlives every call
    *fading = box->on("enterFrame", [self, fading](rt::Event&) {
        const double next = self->alpha() - kFadeStep;
        // A hair of tolerance: twenty steps of 0.05 reach 0 exactly, not 1e-16 above it.
        if (next <= 1e-9) {
            self->setAlpha(0);
            fading->disconnect();
            if (auto* parent = self->parent())
                parent->removeChild(self);
            return;
        }
        self->setAlpha(next);
    });
}

void startWait(const std::shared_ptr<rt::Sprite>& box, double delayMs)
{
    rt::Stage* stage = box->stage();
    if (!stage)
        return;
    std::weak_ptr<rt::Sprite> weak = box;
    stage->loop().setTimeout(delayMs, [weak] {
        if (auto b = weak.lock())
            startFade(b);
    });
}

}  // namespace

Toast::Toast(std::string text, rt::DisplayObjectContainer& container, double containerWidth, double containerHeight,
             double offsetY, double delayMs, std::optional<rt::TextFormat> format, std::optional<std::uint32_t> backColor)
{
    auto field = std::make_shared<rt::TextField>();
    field->setSelectable(false);
    field->setMouseEnabled(false);
    field->setAutoSize(rt::AutoSize::Left);
    field->setText(std::move(text));
    field->setTextFormat(format ? *format : defaultFormat());
    const double tw = field->textWidth();
    const double th = field->textHeight();

    auto box = std::make_shared<rt::Sprite>();
    box->setMouseEnabled(false);
    box->setMouseChildren(false);
    box->graphics().lineStyle(1, 0xFFFFFF, 1, true);
    box->graphics().beginFill(backColor.value_or(kDefaultBackColor), 0.8);
    box->graphics().drawRoundRect(0, 0, tw + 20, th + 10, 20, 20);
    box->graphics().endFill();

    box->addChild(field);
    // The field keeps the width given to it from here on.
    field->setAutoSize(rt::AutoSize::None);
    field->setWidth(tw + 10);
    // The drawn extent, outline included.
    field->setX((box->width() - field->width()) / 2);
    field->setY((box->height() - field->height()) / 2 + 5);

    // Measured again: the placed field may reach below the drawing.
    box->setX((containerWidth - box->width()) / 2);
    box->setY((containerHeight - box->height()) / 2 + offsetY);
    container.addChild(box);
    box_ = box;

    if (box->stage()) {
        startWait(box, delayMs);
        return;
    }
    // Not on a stage yet: the wait starts when the box gets there.
    auto waiting = std::make_shared<rt::Connection>();
    rt::Sprite* self = box.get();
    *waiting = box->on("addedToStage", [self, waiting, delayMs](rt::Event&) {
        waiting->disconnect();
        startWait(std::static_pointer_cast<rt::Sprite>(self->shared_from_this()), delayMs);
    });
}

void Toast::show(std::string text, double delayMs, double size)
{
    if (!App::stage)
        return;
    rt::TextFormat format;
    format.font = "Arial";
    format.size = size;
    format.color = 0xFFFFFF;
    Toast(std::move(text), *App::stage, GameView::game_width, GameView::game_height, 300, delayMs, format,
          kDefaultBackColor);
}

}  // namespace tovira
