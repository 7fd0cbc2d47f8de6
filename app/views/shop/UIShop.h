#pragma once

#include "app/net/PHPCalls.h"

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace rt {
class MovieClip;
}

namespace tovira {

class FigureHandle;
class PHPComm;
class UIGifGrid;
class UIPhotoShowContainer;
class UIShareIconContainer;
class UIShopGridContainer;
class UIShopLabelContainer;
class UITextEditor;
class UIToviraContainer;

// The dress-up shop along the bottom of the main screen: the panel
// `UIShopPanel`, the tab strip on top, under it the content area
// (`content`) with the open tab's content and the shadow `UIShopShadow` over
// its top edge. Everything the shop covers takes its taps.
//
// Every opening of a tab (setLabelType, a tab tap, showShop) clears the
// content area and raises "shopTypeChanged" before building the content; the
// photo tab raises "getPhoto" after its request or its placeholder; the text
// tab raises "motionMode", the share and GIF tabs "normalMode". "login" asks
// for a sign-in, "Share" (a ParamEvent with `type` 0 chat, 1 timeline)
// shares a snapshot. None bubbles.
//
// A list answer is used only while it belongs to the latest opening of the
// tab still open: an answer of an earlier opening, or one that arrives after
// the tab was left, is dropped, so the content area never holds two lists.
// A face-list request that gets no answer at all takes the photo tab's
// overlay away, so the screen does not stay locked.
//
// The photo and GIF tabs show the saved-face and saved-GIF strips. A face
// tapped in delete mode is deleted ("doDeleteRealshow"), otherwise applied or
// taken off; a GIF tapped in delete mode is deleted ("doDelteMotion"),
// otherwise it opens in the GIF pop-up over a dimming sheet on the main
// screen, and a tap on the sheet closes both. The answer to a deletion is
// toasted (2000 ms for "y", 1000 ms otherwise; no toast without `info`) and
// reopens its tab, whatever tab is open by then.
//
// Made once by the main screen and kept for the run. Threads: the loop thread only.
class UIShop : public rt::Sprite {
public:
    // The layout on the main screen: the panel's top and height; in the
    // shop's own coordinates the tab row, the shadow and the content area.
    static constexpr double kPanelTop = 700;
    static constexpr double kPanelHeight = 280;
    static constexpr double kTabsY = 8;
    static constexpr double kShadowY = 78;
    static constexpr double kContentY = 92;

    UIShop();
    ~UIShop() override;

    // The code of the open tab, 0 before the first opening.
    int labelType() const { return labelType_; }
    // Opens the tab of that code (also the open one again: it is rebuilt).
    void setLabelType(int code);
    // Opens the tab and scrolls the tab strip to it.
    void showShop(int code);
    // Back to the photo tab without the tab strip's opening: "getPhoto" comes
    // before "shopTypeChanged".
    void doDefaultType();
    // Re-themes the panel and the tab strip; rotation on, no shop motion.
    void changeUI();
    // The idle motion of the sex goes on again; rotation on, no shop motion.
    void changeToDefaultMotion();
    void openPhotoShowDeleteMode();
    void openToviraDeleteMode();
    // Removes every child of the content area, the last first.
    void clearGrids();
    // To the caption editor while it is the shown content; otherwise nothing.
    void setTextEditorText(const std::string& text);
    void setTextFillColor(std::uint32_t rgb);
    void setTextLineColor(std::uint32_t rgb);

    // List requests sent and not answered yet (a request without an answer stays).
    std::size_t requestsInFlight() const { return calls_.inFlight(); }
    // How many tabs were opened so far (every opening counts, doDefaultType too).
    std::uint64_t openings() const { return openings_; }

    // The catalogue strip shown, null on other tabs.
    UIShopGridContainer* grid() const { return grid_.get(); }
    // The caption editor shown, null on other tabs.
    UITextEditor* textEditor() const { return editor_.get(); }
    // The saved-face and saved-GIF strips shown, null while none is.
    UIPhotoShowContainer* photoShow() const { return photoShow_.get(); }
    UIToviraContainer* tovira() const { return tovira_.get(); }
    // The GIF pop-up on the main screen, null while none is open.
    std::shared_ptr<UIGifGrid> gifPopup() const { return popup_.lock(); }

    // The index of the item the worn dress pre-selects (the last that
    // matches, -1 for none) and whether the list holds the worn motion.
    static int preSelected(const nlohmann::json& items, bool* wornMotion);

    // The catalogue word of a catalogue code ("" for the others) and the tab
    // strip's x that showShop scrolls to.
    static std::string catalogueWord(int code);
    static double rowX(int code);

    std::string shopType;
    std::string myWords;

    // The dispatcher every choice of the shop goes through.
    FigureHandle& figureHandle() const { return *figure_; }
    UIShopLabelContainer& labelContainer() const { return *labels_; }
    rt::Sprite& content() const { return *content_; }

private:

    void open(int code);
    void openPhotoTab();
    void openCatalogue(int code);
    void openGifTab();
    void openTextEditor();
    void raise(const char* type);
    void send(std::shared_ptr<PHPComm> comm, int code, void (UIShop::*answer)(const nlohmann::json& data));
    void onPhotoList(const nlohmann::json& data);
    void onGifList(const nlohmann::json& data);
    void onCatalogueTap(const nlohmann::json& param);
    void onFaceTap(const nlohmann::json& param);
    void onGifTap(const nlohmann::json& param);
    void openGifPopup(const std::string& imgUrl);
    void closeGifPopup();
    void sendDelete(const char* command, const nlohmann::json& id, int reopen);
    void cameraToMotion();

    int labelType_ = 0;
    std::uint64_t openings_ = 0;
    std::shared_ptr<rt::MovieClip> panel_;
    std::shared_ptr<rt::Sprite> content_;
    std::shared_ptr<rt::MovieClip> shadow_;
    std::shared_ptr<UIShopLabelContainer> labels_;
    std::unique_ptr<FigureHandle> figure_;
    PHPCalls calls_;
    std::shared_ptr<UIShopGridContainer> grid_;
    std::shared_ptr<UIShareIconContainer> share_;
    std::shared_ptr<UITextEditor> editor_;
    std::vector<rt::ScopedConnection> editorEvents_;
    std::shared_ptr<UIPhotoShowContainer> photoShow_;
    std::shared_ptr<UIToviraContainer> tovira_;
    std::weak_ptr<rt::Sprite> sheet_;
    std::weak_ptr<UIGifGrid> popup_;
    rt::ScopedConnection faceTap_;
    rt::ScopedConnection gifTap_;
    rt::ScopedConnection sheetTap_;
    rt::ScopedConnection gridTap_;
    rt::ScopedConnection shareTap_;
    rt::ScopedConnection tabTap_;
    rt::ScopedConnection loginTap_;
};

}  // namespace tovira
