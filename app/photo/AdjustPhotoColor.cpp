/*
 * Turns the fitted photo into the face in use and sends it to the server for a signed-in user.
 * Events of the photo screen drive it: sliders rebuild the picture, and createFace() starts a
 * chain that goes on through thumbReady() to complete(). The thumbnail and the server's answer
 * come back through callbacks, which hold the object weakly and find out whether the flow has
 * ended before they go on. State is shared through the flow's images, App's current face and the
 * FaceHandle singleton.
 */
#include "app/photo/AdjustPhotoColor.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/ui/Toast.h"
#include "app/net/PHPComm.h"
#include "app/photo/AdjustPhotoShape.h"
#include "app/photo/PhotoScene.h"
#include "app/photo/PhotoShowThumb.h"
#include "app/photo/SelectFaceStyle.h"
#include "app/photo/handle/FaceHandle.h"
#include "app/photo/handle/FaceTextureHandle.h"
#include "app/utils/MyMatrixUtils.h"
#include "app/views/MainView.h"
#include "app/views/comp/UISliderBar.h"
#include "app/views/photo/PhotoView.h"
#include "app/views/photo/UIPhoto.h"
#include "app/vo/RoleVO.h"

#include "runtime/display/Bitmap.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Sprite.h"
#include "runtime/media/ImageCodec.h"

#include <cmath>

namespace tovira {

namespace {
// The body carries no lengths, so this text alone marks where one part stops and the next begins.
constexpr std::string_view kSeparator = "|separator|";

void append(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
}  // namespace

// The flow must already be owned by a shared_ptr here. Otherwise flow_ stays empty, and complete()
// would return without doing anything.
AdjustPhotoColor::AdjustPhotoColor(PhotoScene& flow) : _photoScene(flow), flow_(flow.weak_from_this())
{
    auto ui = PhotoView::uiPhoto();
    // The listeners capture a plain this, so their connections are members and go when the object
    // goes.
    if (ui) {
        // Heard in either mode: it acts only in 3D with a synthesis to rebuild.
        listening_.emplace_back(ui->on("adjustColor", [this](rt::Event&) { adjustColor(); }));
        listening_.emplace_back(ui->on("prev", [this](rt::Event&) { prev(); }));
        listening_.emplace_back(ui->on("createFace", [this](rt::Event&) { createFace(); }));
    }
    _photoScene.selectFaceStyle = std::make_unique<SelectFaceStyle>(_photoScene);
}

AdjustPhotoColor::~AdjustPhotoColor() = default;

void AdjustPhotoColor::dispose()
{
    // creating_ is left as it is, so an object that had begun a creation cannot begin a second one
    // after this.
    listening_.clear();
    thumb_.reset();
}

void AdjustPhotoColor::init()
{
    // The flow can end during the calls below, as the ended() test shows, and may then drop its
    // pointer to this object.
    auto keep = shared_from_this();
    const auto& head = _photoScene.images.finalFaceBmd;
    // 2D ignores the picture and cuts the plane from currentfaceBmp.
    static const rt::BitmapData none(1, 1, true, 0);
    // A missing head texture is passed as a transparent picture of one pixel, since there is no
    // object to dereference.
    FaceHandle::getIns().setFaceTexture(head ? *head : none);
    PhotoView::stepColor();
    if (!_photoScene.ended())
        _photoScene.photoLayerShow(false);
}

void AdjustPhotoColor::adjustColor()
{
    if (App::faceMode != 1 || !_photoScene.images.faceBmdWithSmooth || !_photoScene.faceTextureHandle)
        return;
    const auto& v = UISliderBar::scaleValues;
    // The slider values lose their fraction towards zero: 12.9 becomes 12 and -12.9 becomes -12.
    _photoScene.faceTextureHandle->adjust(static_cast<int>(std::trunc(v[0])), static_cast<int>(std::trunc(v[1])),
                                          static_cast<int>(std::trunc(v[2])));
    // Fetched after adjust(), so the rebuilt picture is the one shown even if it replaced the old
    // object.
    if (const auto& head = _photoScene.images.finalFaceBmd)
        FaceHandle::getIns().setFaceTexture(*head);
}

// Reverses the screen changes of the shape step's next(): the photo layer and fitting page return,
// and the backdrop hidden there is shown again.
void AdjustPhotoColor::prev()
{
    if (_photoScene.adjustPhotoShape)
        _photoScene.adjustPhotoShape->reHandlePhoto();
    if (auto ui = PhotoView::uiPhoto())
        ui->back->setVisible(true);
}

void AdjustPhotoColor::createFace()
{
    // creating_ is not cleared anywhere, so one object starts at most one creation and repeated
    // presses are ignored.
    if (creating_ || _photoScene.ended())
        return;
    creating_ = true;
    _photoScene.beginCreation();
    auto keep = shared_from_this();
    if (App::faceMode != 1) {
        auto& frame = *_photoScene.frameLayer;
        // The veil and guides must not be in the snapshot, so the frame layer is hidden while it
        // is taken and shown again after the cut.
        frame.setVisible(false);
        auto shot = PhotoScene::snapshot();
        const int side = MyMatrixUtils::wholePixels(App::faceTexWidth);
        const auto& mask = FaceHandle::getIns().maskBmp;
        const double maskWidth = mask && mask->bitmapData() ? mask->bitmapData()->width() : App::faceTexWidth;
        // Centres the cut across the mask. A mask 300 wide with a face texture 256 wide gives 150
        // - 128 = 22, so the cut starts 22 to the right of the frame layer's corner. Without a
        // mask the offset is 0.
        const double offset = std::trunc(maskWidth / 2 - App::faceTexWidth / 2);
        auto face = std::make_shared<rt::BitmapData>(side, side, false, 0xFFFFFFFF);
        face->copyPixels(*shot,
                         rt::Rect{std::trunc(frame.x()) + offset, std::trunc(frame.y()), double(side), double(side)},
                         rt::Point{0, 0});
        frame.setVisible(true);
        // Set before setFaceTexture(), because in 2D that call cuts the plane from currentfaceBmp
        // and not from its argument.
        App::currentfaceBmp = face;
        FaceHandle::getIns().setFaceTexture(*face, _photoScene.selectedFaceCode);
    }
    std::weak_ptr<AdjustPhotoColor> weak = weak_from_this();
    // Requested after the new face is in place, so the thumbnail shows it. The callback holds a
    // weak pointer because thumb_ belongs to this object, and a shared one would keep both alive
    // in a cycle.
    thumb_ = std::make_unique<PhotoShowThumb>([weak](std::shared_ptr<rt::BitmapData> thumb) {
        if (auto self = weak.lock())
            self->thumbReady(std::move(thumb));
    });
}

std::vector<std::uint8_t> AdjustPhotoColor::jpeg(const rt::BitmapData& picture)
{
    // Every JPEG of the app is on white: transparent pixels must not come out black.
    rt::BitmapData flat(picture.width(), picture.height(), false, 0xFFFFFFFF);
    // Merging alpha blends each pixel with the white below it: half-transparent black comes out
    // mid grey.
    flat.copyPixels(picture, picture.rect(), rt::Point{0, 0}, nullptr, rt::Point{0, 0}, rt::MergeAlpha::Yes);
    // If encoding fails the result is an empty vector, and the upload still goes out with that
    // part empty.
    return rt::encodeJpeg(flat.toImage(), 80).value_or(std::vector<std::uint8_t>{});
}

std::vector<std::uint8_t> AdjustPhotoColor::body(const std::string& uid, const std::string& code,
                                                 const std::vector<std::uint8_t>& thumbJpeg,
                                                 const std::vector<std::uint8_t>& faceJpeg, int mode)
{
    // For uid 7, code wface_0001 and mode 1 the bytes read 7|separator|wface_0001|separator|, the
    // thumbnail, |separator|, the face, |separator|1. An empty part leaves two separators side by
    // side, so the order of the parts holds.
    std::vector<std::uint8_t> out;
    append(out, uid);
    append(out, kSeparator);
    append(out, code);
    append(out, kSeparator);
    out.insert(out.end(), thumbJpeg.begin(), thumbJpeg.end());
    append(out, kSeparator);
    out.insert(out.end(), faceJpeg.begin(), faceJpeg.end());
    append(out, kSeparator);
    append(out, std::to_string(mode));
    return out;
}

void AdjustPhotoColor::thumbReady(std::shared_ptr<rt::BitmapData> thumb)
{
    if (_photoScene.ended() || !thumb)
        return;
    // Without a signed-in user nothing is uploaded, yet the flow still completes, with no stored
    // path.
    if (!App::isLogin) {
        App::trace("未登录！");
        complete(std::nullopt);
        return;
    }
    const auto& face = App::faceMode == 1 ? _photoScene.images.finalFaceBmd : App::currentfaceBmp;
    if (!face) {
        complete(std::nullopt);
        return;
    }
    auto comm = std::make_shared<PHPComm>("onSavePhotoShow");
    comm->setVarWithByteArray(
        body(DataBaseOperator::uidText(), _photoScene.selectedFaceCode, jpeg(*thumb), jpeg(*face), App::faceMode));
    // The request keeps itself until its answer, which may come after the flow ended.
    auto holder = std::make_shared<std::shared_ptr<PHPComm>>(comm);
    // Shared by both listeners, so whichever answer comes first removes the two of them.
    auto connections = std::make_shared<std::vector<rt::ScopedConnection>>();
    std::weak_ptr<AdjustPhotoColor> weak = weak_from_this();
    const auto answered = [weak, holder, connections](bool stored, double toastMs, const std::string& info,
                                                     std::optional<std::string> path) {
        Toast::show(info, toastMs);
        auto self = weak.lock();
        if (self && !self->_photoScene.ended())
            self->complete(stored ? std::move(path) : std::nullopt);
        // Breaks the cycle in which the request's listeners hold holder and holder holds the
        // request. It comes last because the request must outlive its own answer.
        connections->clear();
        holder->reset();
    };
    connections->emplace_back(comm->on(PHPComm::DATA_COMPLETE, [answered, raw = comm.get()](rt::Event&) {
        // A reply without a status leaves it unset, which never equals "y" and so counts as a
        // refusal.
        const bool ok = raw->status == "y";
        std::optional<std::string> path;
        // Only a non-empty text is a stored path: never "null" or a dump of something else.
        if (ok && raw->dataObj.is_string() && !raw->dataObj.get<std::string>().empty())
            path = raw->dataObj.get<std::string>();
        answered(ok, ok ? kSuccessToastMs : kFailureToastMs, raw->info.value_or(""), std::move(path));
    }));
    connections->emplace_back(comm->on(PHPComm::DATA_FAILED, [answered](rt::Event&) {
        answered(false, kFailureToastMs, kUploadFailed, std::nullopt);
    }));
    // Sent only after both listeners are connected, so no answer can be missed.
    comm->phpLoad();
}

void AdjustPhotoColor::complete(std::optional<std::string> storedPath)
{
    auto flow = flow_.lock();
    // The locked pointer keeps the flow alive through dispose() below. When flow->complete()
    // returns false, neither App nor the user's data is touched.
    if (!flow || !flow->complete())
        return;
    auto keep = shared_from_this();
    if (App::faceMode == 1) {
        // Only 3D needs this step, as createFace() has already set the 2D face. The clone keeps
        // the face in use apart from the flow's own picture.
        if (const auto& head = _photoScene.images.finalFaceBmd)
            App::currentfaceBmp = head->clone();
        if (App::me_info) {
            App::me_info->face = _photoScene.selectedFaceCode;
            // Assigned even when there is no path, so the path of an earlier face does not stay
            // beside the new code.
            App::me_info->realFace = std::move(storedPath);
        }
    }
    // Copied before dispose(), which may clear it, and called afterwards, so that it runs when
    // this flow is already closed.
    auto callback = _photoScene.callBackFunction;
    flow->dispose();
    if (callback)
        callback();
    MainView::removeProgressBar();
}

}  // namespace tovira
