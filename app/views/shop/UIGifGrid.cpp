/*
 * Shows an animated GIF in a themed frame and, once it has loaded, a row of three share buttons.
 * All addresses come from one base: ".gif" gives the animation and ".jpg" its still. The first
 * button downloads the GIF, writes it to a file and hands the path to the share facade; the other
 * two fetch the still and send a link. The download callbacks hold copies of what they need and
 * not the pop-up, and failed shares are traced.
 */
#include "app/views/shop/UIGifGrid.h"

#include "app/App.h"
#include "app/share/ShareWeChat.h"
#include "app/views/MainView.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/BitmapData.h"
#include "runtime/display/GifPlayer.h"
#include "runtime/display/MovieClip.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/Paths.h"
#include "runtime/media/ImageCodec.h"

#include <cstring>
#include <filesystem>

namespace tovira {

namespace {

bool isGif(const std::vector<std::uint8_t>& bytes)
{
    // The length is tested first because memcmp reads six bytes, which a shorter body does not
    // have.
    return bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

// What the emoticon share does with its download; the pop-up may be gone by now.
void emoticonArrived(const std::string& imgUrl, const rt::HttpResponse* answer, const std::string& failure,
                     const std::weak_ptr<std::vector<std::uint8_t>>& last)
{
    // Comes before every check, so the overlay goes away whether the share succeeds or fails.
    MainView::removeGIFProgressBar();
    const std::string gifUrl = imgUrl + ".gif";
    // A null answer means that no response came; the failure text then says why.
    if (!answer) {
        App::trace("UIGifGrid: " + gifUrl + " not shared: " + failure);
        return;
    }
    // A server can send an error page with a success status, so the body's signature is checked as
    // well.
    if (!answer->successful() || !isGif(answer->body)) {
        App::trace("UIGifGrid: " + gifUrl + " not shared: the answer (HTTP " + std::to_string(answer->status) +
                   ") is not a GIF");
        return;
    }
    // The bytes are kept only while their owner still exists, and they are kept even if a later
    // step fails.
    if (auto bytes = last.lock())
        *bytes = answer->body;
    const std::optional<std::string> name = UIGifGrid::shareFileName(imgUrl);
    if (!name) {
        App::trace("UIGifGrid: " + gifUrl + " not shared: its name is unfit for a file");
        return;
    }
    // Without a paths object the bare name is used, which puts the file in the working directory.
    const std::filesystem::path file = App::paths ? App::paths->documents() / *name : std::filesystem::path(*name);
    // The file must be complete before the facade is called, as the facade is given only its path.
    if (const rt::Status written = rt::FileIO::writeNow(file, answer->body); !written) {
        App::trace("UIGifGrid: " + gifUrl + " not shared: " + written.error().message);
        return;
    }
    if (!App::shareWechat) {
        App::trace("UIGifGrid: no share facade; " + gifUrl + " not sent");
        return;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    // If the absolute path cannot be worked out, the path is sent as it was built.
    App::shareWechat->sendEmoticonMessage((ec ? file : absolute).string());
}

}  // namespace

UIGifGrid::UIGifGrid(std::string imgUrl) : imgUrl_(std::move(imgUrl))
{
    setName("UIGifGrid");
    frame_ = Theme::symbol("GifGrid");
    frame_->setName("GifGrid");
    frame_->gotoAndStop(Theme::frame());
    addChild(frame_);

    spinner_ = Theme::startSpinner(*this);

    if (!App::loop || !App::http) {
        App::trace("UIGifGrid: no network to load " + imgUrl_ + ".gif");
        return;
    }
    player_ = std::make_shared<rt::GifPlayer>(*App::loop);
    player_->setName("GifPlayer");
    player_->setSize(static_cast<int>(kPlayerWidth), static_cast<int>(kPlayerHeight));
    player_->setSmoothing(true);
    player_->setMouseEnabled(false);
    // The negative half sizes centre the player on the pop-up's origin.
    player_->setX(-kPlayerWidth / 2);
    player_->setY(-kPlayerHeight / 2);
    // Connected before load(), so a "complete" cannot be missed however soon it comes.
    taps_.emplace_back(player_->on("complete", [this](rt::Event&) { onPlayerComplete(); }));
    player_->load(imgUrl_ + ".gif", *App::http);
}

UIGifGrid::~UIGifGrid() = default;

rt::MovieClip* UIGifGrid::button(int index) const
{
    // Gives null for an index outside the row, and so for every index until the player has
    // completed and the buttons exist.
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[std::size_t(index)].get() : nullptr;
}

std::optional<std::string> UIGifGrid::shareFileName(const std::string& imgUrl)
{
    // Takes the part after the last slash: "pics/cat_01" gives "sharecat_01.gif", while "pics/"
    // has an empty last part and gives nothing.
    const std::size_t slash = imgUrl.rfind('/');
    const std::string segment = slash == std::string::npos ? imgUrl : imgUrl.substr(slash + 1);
    if (segment.empty())
        return std::nullopt;
    // Only ASCII letters, digits, dot, underscore and hyphen pass. One other character, such as a
    // space, "?" or "%", rejects the whole name, so no path separator can reach the file name.
    for (const char c : segment) {
        const bool fit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '_' || c == '-';
        if (!fit)
            return std::nullopt;
    }
    return "share" + segment + ".gif";
}

void UIGifGrid::onPlayerComplete()
{
    auto keep = shared_from_this();
    Theme::stopSpinner(*this, spinner_);
    // The player joins the display only now, so the spinner is all that shows in the frame while
    // loading.
    addChild(player_);
    // A further "complete" must not build a second row of buttons.
    if (!buttons_.empty())
        return;
    // Read after the player has been added, so its size counts towards the height.
    const double top = height() / 2 + kRowDrop;
    const char* const names[] = {"WeChatBtn", "WeChatLinkBtn", "WeChatLinkTimeLineBtncopy"};
    // Starting one gap below zero cancels the extra gap added by the last button. Three buttons 80
    // wide with a gap of 20 give -20 + 3 * 100 = 280, and the row then starts at x = -140.
    double rowWidth = -kButtonGap;
    for (const char* name : names) {
        auto b = Theme::symbol(name);
        b->setName(name);
        b->setMouseChildren(false);
        rowWidth += b->width() + kButtonGap;
        buttons_.push_back(std::move(b));
    }
    double x = -rowWidth / 2;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        rt::MovieClip& b = *buttons_[i];
        b.setX(x);
        b.setY(top);
        x += b.width() + kButtonGap;
        addChild(buttons_[i]);
        // The position in the row picks the action: button 0 shares the GIF, and buttons 1 and 2
        // share the link with scene 0 and 1.
        taps_.emplace_back(b.on("click", [this, i](rt::Event&) {
            if (i == 0)
                shareEmoticon();
            else
                shareLink(static_cast<int>(i) - 1);
        }));
    }
}

void UIGifGrid::shareEmoticon()
{
    MainView::addGIFProgressBar();
    if (!App::http) {
        // Goes through the common ending, which takes down the overlay raised just above.
        emoticonArrived(imgUrl_, nullptr, "no network", lastGif_);
        return;
    }
    // One download at a time: a new tap starts it again.
    download_.close();
    rt::HttpRequest request = rt::HttpRequest::get(imgUrl_ + ".gif");
    // The same limit as the player's own download.
    request.maxBodyBytes = rt::GifPlayer::kMaxDownloadBytes;
    rt::HttpCallbacks callbacks;
    // Held weakly, so a running download does not keep the buffer alive after the pop-up has
    // closed.
    std::weak_ptr<std::vector<std::uint8_t>> last = lastGif_;
    callbacks.onComplete = [url = imgUrl_, last](const rt::HttpResponse& r) { emoticonArrived(url, &r, "", last); };
    callbacks.onError = [url = imgUrl_, last](const rt::HttpError& e) { emoticonArrived(url, nullptr, e.message, last); };
    download_ = App::http->send(std::move(request), std::move(callbacks));
}

void UIGifGrid::shareLink(int scene)
{
    if (!App::http) {
        App::trace("UIGifGrid: no network to fetch the still of " + imgUrl_);
        return;
    }
    const std::string stillUrl = imgUrl_ + ".jpg";
    // The link opens a page on the configured site that receives the GIF's address in its "src"
    // parameter.
    const std::string page = App::settings.siteRoot + "Micro/index.html?src=" + imgUrl_ + ".gif";
    rt::HttpCallbacks callbacks;
    // Nothing of the pop-up is needed: a share still goes out after it has closed.
    callbacks.onComplete = [stillUrl, page, scene](const rt::HttpResponse& r) {
        // Filled by the decoder or from the HTTP status, so the trace below can tell a bad image
        // from a bad answer.
        std::string why;
        std::optional<rt::Image> still;
        if (r.successful())
            still = rt::decodeImage(r.body, &why);
        else
            why = "HTTP " + std::to_string(r.status);
        if (!still) {
            App::trace("UIGifGrid: no link sent, the still " + stillUrl + " cannot be had: " + why);
            return;
        }
        if (!App::shareWechat) {
            App::trace("UIGifGrid: no share facade; the link is not sent");
            return;
        }
        App::shareWechat->sendLinkMessage(*rt::BitmapData::fromImage(*still, false), page, kLinkTitle, kLinkTitle,
                                          scene);
    };
    callbacks.onError = [stillUrl](const rt::HttpError& e) {
        App::trace("UIGifGrid: no link sent, the still " + stillUrl + " cannot be had: " + e.message);
    };
    // The request is not stored in download_, so a link share leaves a running GIF download alone,
    // and two taps fetch the still twice.
    App::http->send(rt::HttpRequest::get(stillUrl), std::move(callbacks));
}

}  // namespace tovira
