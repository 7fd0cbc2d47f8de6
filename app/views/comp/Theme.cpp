/*
 * Picks the frame and accent colour for the current sex and builds symbol instances from the
 * application's library. Backdrops and spinners are made through symbol(), so they fail with the
 * same errors when art is missing. The theme is read afresh per call, and clips already made are
 * not updated.
 */
#include "app/views/comp/Theme.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"

#include "runtime/display/MovieClip.h"
#include "runtime/symbols/SymbolLibrary.h"

#include <stdexcept>
#include <string>

namespace tovira {

namespace {

// The optional is tested before it is read, so an unset sex is simply not female.
bool female() { return App::sex && *App::sex == "w"; }

}  // namespace

int Theme::frame() { return female() ? 1 : 2; }

std::uint32_t Theme::textColor() { return female() ? kFemaleText : kMaleText; }

std::shared_ptr<rt::MovieClip> Theme::symbol(std::string_view name)
{
    if (!App::symbols)
        throw std::runtime_error("Theme::symbol(): no symbol library loaded for \"" + std::string(name) + "\"");
    if (!App::symbols->hasSymbol(name))
        throw std::runtime_error("Theme::symbol(): the library has no symbol \"" + std::string(name) + "\"");
    return App::symbols->makeSymbol(name);
}

std::shared_ptr<rt::MovieClip> Theme::backdrop(std::string_view name, std::string_view instanceName)
{
    auto art = symbol(name);
    art->setName(std::string(instanceName));
    art->setX(GameView::game_width / 2);
    art->setY(GameView::game_height / 2);
    return art;
}

std::shared_ptr<rt::MovieClip> Theme::startSpinner(rt::DisplayObjectContainer& parent, double x, double y)
{
    // This can throw, and it runs before the parent is touched, so a failure adds no child.
    auto spinner = symbol("MiniLoading");
    spinner->setName("MiniLoading");
    spinner->setMouseEnabled(false);
    spinner->setX(x);
    spinner->setY(y);
    spinner->play();
    parent.addChild(spinner);
    return spinner;
}

void Theme::stopSpinner(rt::DisplayObjectContainer& parent, std::shared_ptr<rt::MovieClip>& spinner)
{
    if (!spinner)
        return;
    spinner->stop();
    // Removal needs the raw pointer, so the caller's reference is dropped last; being null
    // afterwards, it makes a second call return at once.
    parent.removeChild(spinner.get());
    spinner.reset();
}

}  // namespace tovira
