/*
 * Captures the avatar's motion frame by frame, encodes it and delivers the GIF. startRender resets
 * the state of the last run and hooks onDrawn to the scene's post-render signal; onDrawn asks the
 * capture clock about each drawing and collects composed frames until the pass ends, then calls
 * encode. From there the bytes go to a local file and the messenger, or through upload to the
 * account, where onReply or the watchdog ends the run. busy_ holds from the hook-up to that end
 * and keeps a second request out.
 */
#include "app/convert/RenderToGif.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/display/GameView.h"
#include "app/ambrook/ui/Toast.h"
#include "app/main/Textures.h"
#include "app/net/PHPComm.h"
#include "app/share/ShareWeChat.h"
#include "app/utils/AvatarUtils.h"
#include "app/utils/MyMatrixUtils.h"
#include "app/utils/Scene3DUtil.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "runtime/display/BitmapData.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/Paths.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Scene.h"

#include <random>
#include <span>

namespace tovira {

namespace {

void append(std::vector<std::uint8_t>& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

std::filesystem::path documentsFile(const std::string& name)
{
    return App::paths ? App::paths->documents() / name : std::filesystem::path(name);
}

}  // namespace

// Follows the same two scalings as composeFrame, so the caption bitmap fits the frame it is drawn
// on. For example, 1000 x 1500 at gw 500 gives k = 0.5 and 500 x 750, then 250 x 375 with a
// SCALE_VALUE of 0.5. A viewport without area gives 0 x 0, for which onDrawn draws no caption.
RenderToGif::Size RenderToGif::frameSize(int vw, int vh, int gw)
{
    if (vw <= 0 || vh <= 0)
        return {};
    const double k = static_cast<double>(gw) / vw;
    const int w = MyMatrixUtils::wholePixels(k * vw);
    const int h = MyMatrixUtils::wholePixels(k * vh);
    return {MyMatrixUtils::wholePixels(App::SCALE_VALUE * w), MyMatrixUtils::wholePixels(App::SCALE_VALUE * h)};
}

void RenderToGif::CaptureClock::start(int labelLength)
{
    // At least 1, so full() cannot hold before the first capture, even for an empty label.
    length_ = std::max(1, labelLength);
    lastSeen_ = 0;
    captured_ = 0;
}

// Only the whole part of f is remembered, so a step back within one clock frame does not end the
// pass. With length 3, the values 0, 0.5, 1, 0.3 give Capture, Skip, Capture, End, as 0.3 lies
// below the stored 1. A whole frame seen twice is captured twice and counts twice towards the
// length.
RenderToGif::CaptureClock::Step RenderToGif::CaptureClock::next(double f)
{
    if (f < lastSeen_)
        return Step::End;
    lastSeen_ = static_cast<int>(f);
    if (f != static_cast<double>(lastSeen_))
        return Step::Skip;
    ++captured_;
    return Step::Capture;
}

RenderToGif::RenderToGif() : RenderToGif(App::settings.gifEncoderId) {}

RenderToGif::RenderToGif(const std::string& encoderId) : encoder_(encoderId)
{
    if (App::mc_tex)
        logo_ = App::mc_tex->get("logoClass");
}

RenderToGif::~RenderToGif()
{
    // The callbacks hold a bare this, so none of them may fire once the object is gone.
    drawn_.disconnect();
    replied_.disconnect();
    watchdog_.cancel();
}

void RenderToGif::startRender()
{
    if (busy_) {
        App::trace("RenderToGif: a GIF is being made already; the new request is ignored");
        return;
    }
    // A reply that outlived its watchdog no longer belongs to anything shown.
    replied_.disconnect();
    comm_.reset();
    for (const auto& [key, part] : App::bodys)
        if (part) {
            part->stop();
            part->gotoAndStop(0);
        }
    AvatarUtils::playAnimation();
    frames_.clear();
    caption_.reset();
    if (!App::mesh || !App::scene) {
        App::trace("RenderToGif: no motion clock; nothing is captured");
        MainView::removeGIFProgressBar();
        AvatarUtils::playAnimation();
        return;
    }
    // Without a label the length is 1, and the capture ends after its first whole clock frame.
    const auto& label = App::mesh->currentLabel();
    clock_.start(label ? label->length() : 1);
    busy_ = true;
    motionRestarted_ = false;
    drawn_ = App::scene->onPostRender([this] { onDrawn(); });
}

void RenderToGif::onDrawn()
{
    if (!App::mesh || !App::scene) {
        drawn_.disconnect();
        App::trace("RenderToGif: the motion clock went during the capture");
        encode();
        return;
    }
    const auto step = clock_.next(App::mesh->currentFrame());
    if (step == CaptureClock::Step::Skip)
        return;
    if (step == CaptureClock::Step::Capture) {
        const rt::Image readBack = App::scene->readFrame();
        // Drawn at the first capture that finds a text layer, then reused, so later changes to the
        // text do not show in this GIF.
        if (!caption_ && MainView::uiMain() && MainView::uiMain()->textSp) {
            const Size size = frameSize(readBack.width, readBack.height, GameView::game_width);
            if (size.width > 0 && size.height > 0)
                caption_ = drawCaption(*MainView::uiMain()->textSp, size);
        }
        // An empty read-back adds no frame, yet the clock has already counted it.
        if (auto frame = composeFrame(readBack, caption_.get()))
            frames_.push_back(std::move(frame));
        if (!clock_.full())
            return;
        App::trace("RenderToGif: the capture ends at the label's length");
    }
    // Both endings meet here: End, and a Capture that filled the length. The hook goes before
    // encode, so no later drawing adds a frame.
    App::scene->stopAll();
    drawn_.disconnect();
    encode();
}

std::shared_ptr<rt::BitmapData> RenderToGif::drawCaption(const rt::DisplayObject& layer, Size frame)
{
    auto bitmap = std::make_shared<rt::BitmapData>(frame.width, frame.height, true, 0x00000000);
    // The viewport spans the side margins too, so one design unit is f of a screen unit in F.
    const double gw = GameView::game_width;
    // With gw 640 and OFFSETX 80, f is 640 / 800 = 0.8; at SCALE_VALUE 0.5, s is 0.4 and the layer
    // moves right by 80 * 0.4 = 32 pixels.
    const double f = gw > 0 ? gw / (gw + 2 * App::OFFSETX) : 1.0;
    const double s = App::SCALE_VALUE * f;
    bitmap->draw(layer, rt::Matrix{s, 0, 0, s, App::OFFSETX * s, App::OFFSETY * s}, rt::Smoothing::Yes);
    return bitmap;
}

std::shared_ptr<rt::BitmapData> RenderToGif::composeFrame(const rt::Image& readBack,
                                                          const rt::BitmapData* caption) const
{
    if (readBack.empty())
        return nullptr;
    const double k = static_cast<double>(GameView::game_width) / readBack.width;
    auto drawn = rt::BitmapData::fromImage(readBack, true);
    auto scaled = MyMatrixUtils::scaleBitmapData(*drawn, k, k);
    if (!scaled)
        return nullptr;
    auto frame = MyMatrixUtils::scaleBitmapData(*scaled, App::SCALE_VALUE, App::SCALE_VALUE);
    if (!frame)
        return nullptr;
    if (caption)
        frame->draw(*caption);
    // The logo sits unscaled in the bottom right corner: a 60 pixel wide logo on a 250 pixel wide
    // frame starts at x 190.
    if (logo_)
        frame->draw(*logo_, rt::Matrix{1, 0, 0, 1, static_cast<double>(frame->width() - logo_->width()),
                                       static_cast<double>(frame->height() - logo_->height())});
    return frame;
}

void RenderToGif::encode()
{
    encoder_.start();
    encoder_.setRepeat(0);
    encoder_.setDelay(kFrameDelayMs);
    for (const auto& frame : frames_)
        encoder_.addFrame(*frame);
    std::vector<std::uint8_t> gif = encoder_.finish();
    // Nothing reads the frames after this; they are tens of megabytes.
    frames_.clear();
    frames_.shrink_to_fit();
    caption_.reset();
    // Also the way out when the encoder extension could not be opened, as finish() then returns an
    // empty vector.
    if (gif.empty()) {
        App::trace("e:the GIF encoder gave no bytes; nothing is written or sent");
        finishGif(true);
        return;
    }
    if (!App::isLogin) {
        const auto path = documentsFile("share.gif");
        // Written before the send, so the messenger never reads an older or half file.
        const auto written = rt::FileIO::writeNow(path, gif);
        if (!written) {
            App::trace("RenderToGif: share.gif not written (" + written.error().message + "); nothing is sent");
        } else if (App::shareWechat) {
            App::shareWechat->sendEmoticonMessage(std::filesystem::absolute(path).string());
        } else {
            App::trace("RenderToGif: no messenger to send share.gif to");
        }
        finishGif(true);
        return;
    }
    if (GameView::isAndroid) {
        static std::mt19937 random{std::random_device{}()};
        // The loop time plus a random 0 to 9999 makes the name: 120000 and 37 give Qelu120037.gif.
        // Without a loop the random part stands alone.
        const long long since = App::loop ? static_cast<long long>(App::loop->now()) : 0;
        const long long n = since + std::uniform_int_distribution<int>(0, 9999)(random);
        const auto copy = documentsFile("Qelu" + std::to_string(n) + ".gif");
        // Nothing reads the copy back; the upload goes on without it.
        if (const auto written = rt::FileIO::writeNow(copy, gif); !written)
            App::trace("RenderToGif: " + copy.filename().string() + " not written: " + written.error().message);
    }
    upload(std::move(gif));
}

void RenderToGif::upload(std::vector<std::uint8_t> gif)
{
    std::vector<std::uint8_t> body;
    append(body, DataBaseOperator::uidText());
    append(body, "|separator|");
    append(body, "0");
    append(body, "|separator|");
    body.insert(body.end(), gif.begin(), gif.end());
    comm_ = std::make_shared<PHPComm>("onSaveMake");
    comm_->setVarWithByteArray(std::move(body));
    // Listener and watchdog are set before phpLoad, so a reply cannot come ahead of them.
    replied_ = comm_->on(PHPComm::DATA_COMPLETE, [this](rt::Event&) { onReply(); });
    if (App::loop)
        watchdog_ = App::loop->setTimeout(kReplyTimeoutMs, [this] {
            App::trace("RenderToGif: no reply to the upload; the overlay goes");
            // Tells onReply not to start the motion a second time. finishGif leaves comm_ and
            // replied_ alone, so a late reply still reaches onReply until the next startRender
            // drops it.
            motionRestarted_ = true;
            finishGif(true);
        });
    comm_->phpLoad();
}

void RenderToGif::onReply()
{
    watchdog_.cancel();
    replied_.disconnect();
    if (comm_ && comm_->info)
        Toast::show(*comm_->info, comm_->status == "y" ? 2000 : 1000);
    busy_ = false;
    MainView::removeGIFProgressBar();
    if (auto ui = MainView::uiMain())
        ui->refrushGiFBase();
    // A reply after the watchdog finds the motion playing already.
    if (!motionRestarted_)
        AvatarUtils::playAnimation();
    comm_.reset();
}

void RenderToGif::finishGif(bool restartMotion)
{
    busy_ = false;
    MainView::removeGIFProgressBar();
    if (restartMotion)
        AvatarUtils::playAnimation();
}

}  // namespace tovira
