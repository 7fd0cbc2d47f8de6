#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class BitmapData;
struct Image;
}  // namespace rt

namespace tovira {

class MyTextField;
class UIOptionBtn;
class UISexChange;
class UIPersonalMain;
class UIShop;
class UITouchArea;

// The main screen: the 3D avatar shows through it. From the bottom up it holds
// the tap zones `touchArea`, the caption layer `textSp`, the sex toggle
// `sexToggle` (top left), the icon buttons `optionBtn` (top right), the
// generate button `saveToviraBtn` and the photo button `photoBtn` (lower left,
// one spot, never shown together) and `deleteBtn` (lower right), and the shop
// `shop` along the bottom edge.
//
// It raises plain events for the rest of the application: "Show" (photo
// button; touch rotation is switched off once it has been handled),
// "Generate" (generate button), "sexChange" (the toggle has swapped),
// "dressChange" (saveDressHandler wrote the record's saveDress), "showLogin"
// (the shop asks for a sign-in) and "guideEnd" (raised for the guide).
//
// The generate, photo and delete buttons follow the open tab and the sign-in
// state at each opening of a tab. The delete button acts on its delayed
// "clicked" only when no tab was opened since the tap, so a tab opened in
// between is never switched into delete mode.
//
// The caption: the one clip `mtf` in `textSp`, set by addTxt (the shop's
// editor and a newly chosen motion's title), emptied by deleteTxt and the
// re-theme. A press on it opens the text tab and drags it; a pinch zooms it
// between 1 and 5 times, a turn rotates it. Its zoom, rotation, colours and
// direction carry over to the next caption; nothing of it is stored. The
// first caption of a run that is not empty shows the hint "txtGuide" until
// the first press on the caption.
//
// A "Share" of the shop sends a snapshot of the next drawing of the 3D scene
// with the caption over it to WeChat (0 a chat, 1 the timeline).
//
// Made once by the screen manager at the first sign-in and never removed.
// Threads: the loop thread only.
class UIMain : public rt::Sprite {
public:
    // Centres of the buttons (the right-hand ones measured from the right
    // edge), clear of the tap zones and of the shop.
    static constexpr double kButtonInset = 70;
    // The personal-centre button takes the guide's skip spot, so the control
    // in that corner stays where the user has seen one.
    static constexpr double kHeadInset = 60;
    static constexpr double kLowerButtonY = 630;
    static constexpr double kToggleInset = 20;

    static inline const char* const kShareTitle = "Lumaro";
    static inline const char* const kShareDescription =
        "通过<Lumaro>，世界上每一个互联网用户都拥有一个属于自己的个性化表情贴图，在相互交流中自信、友爱、快乐！";

    UIMain();
    ~UIMain() override;

    static constexpr double kCaptionTop = 10;
    static constexpr double kMinZoom = 1;
    static constexpr double kMaxZoom = 5;
    static constexpr int kCaptionSize = 50;

    // The caption layer and the caption clip in it.
    std::shared_ptr<rt::Sprite> textSp;
    std::shared_ptr<MyTextField> mtf;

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
    // The photo tab / the GIF tab again, with a new list.
    void refrushPhotos();
    void refrushGiFBase();
    void exitLoginHandler();
    // Shows the caption centred at the top, keeping its zoom and rotation;
    // while the guide runs, its last page follows.
    void addTxt(const std::string& text);
    // Empties the caption and takes its hint away; place, zoom, rotation,
    // colours and direction stay.
    void deleteTxt();
    // The colour picker for the caption's fill (1) or outline (2).
    void changeTxtColor(int type);
    // Lays the caption out again for UITextEditor::direct.
    void changeTxtDirect();
    // The entry panel over the main screen, opened with the shop's myWords.
    void showTxtEnter();
    // The personal centre over the main screen, while it is open.
    UIPersonalMain* personalCentre() const { return personal_.get(); }
    // Raised for the guide when it ends.
    void guideEnd();

    // The saved dress of the worn dress, as saveDressHandler writes it.
    static nlohmann::json savedDress();
    // The page colour of the theme of `sex` of App (the stage colour).
    static std::uint32_t pageColor();
    // A BOOLEAN column of the record's row 0 (false when there is no row).
    static bool recordFlag(const char* column);

    // The picture a share sends: the drawn 3D frame (viewport size) scaled to
    // the design width on white, with the caption layer drawn over it where
    // the screen shows it. Null when the frame is empty.
    static std::shared_ptr<rt::BitmapData> snapshot(const rt::Image& frame, const rt::DisplayObject& caption);

    UITouchArea& touchArea() const { return *touchArea_; }
    UISexChange& sexToggle() const { return *sexToggle_; }
    UIShop& shop() const { return *shop_; }
    UIOptionBtn& optionBtn() const { return *optionBtn_; }
    UIOptionBtn& saveToviraBtn() const { return *saveToviraBtn_; }
    UIOptionBtn& photoBtn() const { return *photoBtn_; }
    UIOptionBtn& deleteBtn() const { return *deleteBtn_; }
    // The target of the share that waits for the next drawing, if one waits.
    std::optional<int> pendingShare() const;

private:
    void openPersonalCentre();
    void closePersonalCentre();
    void raise(const char* type);
    void listenToShop();
    void onShopTypeChanged();
    void onDeleteClicked();
    void onSexChanged();
    void onZone(int code);
    void requestShare(int target);
    void sendSnapshot();
    // The first-run guide's steps: a tap on a page performs its step, the
    // skip ends the guide.
    void onGuideTap();
    void onGuideSkip();
    void showGuideControls(bool visible);
    void onCaptionPress();
    void onCaptionZoom(double scaleChange);
    void removeTextGuide();

    std::shared_ptr<UITouchArea> touchArea_;
    std::shared_ptr<UISexChange> sexToggle_;
    std::shared_ptr<UIOptionBtn> optionBtn_;
    std::shared_ptr<UIOptionBtn> saveToviraBtn_;
    std::shared_ptr<UIOptionBtn> photoBtn_;
    std::shared_ptr<UIOptionBtn> deleteBtn_;
    std::shared_ptr<UIShop> shop_;
    std::shared_ptr<UIPersonalMain> personal_;
    rt::ScopedConnection personalBack_;

    // The shop's opening count at the delete tap that waits for its "clicked".
    std::optional<std::uint64_t> deleteTapOpening_;
    int shareTarget_ = 0;
    rt::ScopedConnection shareDrawn_;
    bool isFirstMtfAdded_ = true;
    double zoomValue_ = kMinZoom;
    std::vector<rt::ScopedConnection> captionInput_;
    rt::ScopedConnection captionRelease_;
    std::vector<rt::ScopedConnection> listening_;
};

}  // namespace tovira
