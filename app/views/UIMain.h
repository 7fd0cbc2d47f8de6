#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>

namespace tovira {

class UIOptionBtn;

// The main screen: the 3D avatar shows through it; over the avatar lie the
// caption layer `textSp` and four icon buttons (`optionBtn` top right, the
// generate button `saveToviraBtn` and the photo button `photoBtn` lower left
// on one spot, `deleteBtn` lower right). It raises plain events for the rest
// of the application: "Show" (photo button), "Generate" (generate button),
// "dressChange" (after saveDressHandler wrote the record's saveDress),
// "sexChange", "guideEnd" and "showLogin".
// Made once by the screen manager at the first sign-in and never removed.
// Threads: the loop thread only.
class UIMain : public rt::Sprite {
public:
    // Centres of the buttons in design units (x from the right edge for the
    // right-hand ones), clear of the tap zones and of the shop.
    static constexpr double kButtonInset = 70;
    static constexpr double kLowerButtonY = 630;

    UIMain();
    ~UIMain() override;

    // The caption layer.
    std::shared_ptr<rt::Sprite> textSp;

    // The shop's reset to the photo tab.
    void init();
    // While a user is signed in: the worn dress replaces the record's
    // saveDress in memory (all eleven keys, unset values as null), then
    // "dressChange". Signed out: nothing.
    void saveDressHandler();
    // The sex toggle lays itself out for the current sex.
    void setSexToggle();
    // Re-themes the screen for `sex` of App: buttons, shop (reopened on the
    // photo tab), caption cleared, stage and 3D clear colour.
    void changeUI();
    void changeToDefaultMotion();
    void refrushPhotos();
    void refrushGiFBase();
    void exitLoginHandler();
    void deleteTxt();

    // The saved dress of the worn dress, as saveDressHandler writes it.
    static nlohmann::json savedDress();
    // The page colour of the theme of `sex` of App (the stage colour).
    static std::uint32_t pageColor();

    UIOptionBtn& optionBtn() const { return *optionBtn_; }
    UIOptionBtn& saveToviraBtn() const { return *saveToviraBtn_; }
    UIOptionBtn& photoBtn() const { return *photoBtn_; }
    UIOptionBtn& deleteBtn() const { return *deleteBtn_; }

    // A BOOLEAN column of the record's row 0 (false when there is no row).
    static bool recordFlag(const char* column);

private:
    void raise(const char* type);

    std::shared_ptr<UIOptionBtn> optionBtn_;
    std::shared_ptr<UIOptionBtn> saveToviraBtn_;
    std::shared_ptr<UIOptionBtn> photoBtn_;
    std::shared_ptr<UIOptionBtn> deleteBtn_;
    rt::ScopedConnection photoClicked_;
    rt::ScopedConnection generateClicked_;
    rt::ScopedConnection optionClicked_;
    rt::ScopedConnection deleteClicked_;
};

}  // namespace tovira
