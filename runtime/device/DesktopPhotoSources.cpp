/*
 * Answers photo requests through PhotoSlots: each request gets a ticket, and whatever comes of it
 * is delivered under that ticket. Stills, cancellations and chosen files are settled on the loop
 * thread, while V4L2 frames come from a worker that reaches the loop by posting tasks. Frames
 * shown in the viewfinder and the frame the user takes belong to a numbered session, so a late
 * task from an older one is ignored. Posted tasks hold their own copy of the slots and check that
 * Impl still lives before touching it.
 */
#include "runtime/device/DesktopPhotoSources.h"

#include "runtime/core/Log.h"
#include "runtime/io/FileIO.h"
#include "runtime/media/ImageCodec.h"
#include "runtime/media/ImageOrientation.h"

#include <libv4l2.h>
#include <linux/videodev2.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/select.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace rt {

namespace {

// Gives the text behind the prefix. A bare prefix counts as no match, so "file:" with no path is
// refused by the parsers below.
std::optional<std::string_view> after(std::string_view text, std::string_view prefix)
{
    if (!text.starts_with(prefix) || text.size() == prefix.size())
        return std::nullopt;
    return text.substr(prefix.size());
}

// A signal can interrupt the call before it has done anything, so EINTR means try again and is not
// reported as a device error.
int xioctl(int fd, unsigned long request, void* arg)
{
    int rc = 0;
    do {
        rc = v4l2_ioctl(fd, request, arg);
    } while (rc == -1 && errno == EINTR);
    return rc;
}

// An empty error means success. A probe succeeds without a frame, so test the error there and the
// frame after a grab.
struct CaptureResult {
    std::optional<Image> frame;
    std::string error;
};

// Opens the device, checks that it captures and streams, and with `grab` takes
// a frame after the exposure has settled. With a `preview`, every settled frame
// goes there instead until the capture is cancelled. Runs on a worker.
CaptureResult captureV4l2(const std::filesystem::path& device, bool grab, const std::atomic<bool>& cancelled,
                          const std::function<void(Image)>& preview = {})
{
    constexpr int kBuffers = 4;
    // The sixth frame is the first one used; the five before it give the exposure time to settle.
    constexpr int kDropped = 5;
    CaptureResult out;
    // Non-blocking, so taking a buffer that is not ready returns EAGAIN and the loop below gets
    // back to checking for cancellation.
    const int fd = v4l2_open(device.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        out.error = "cannot open " + device.string() + ": " + std::strerror(errno);
        return out;
    }
    struct Mapping {
        void* start = MAP_FAILED;
        std::size_t length = 0;
    };
    std::vector<Mapping> maps;
    bool streaming = false;
    // Every return after the open goes through here. The order matters: the stream stops before
    // its buffers are unmapped, and the descriptor closes last because both steps need it.
    auto finish = [&](std::string error) {
        if (streaming) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd, VIDIOC_STREAMOFF, &type);
        }
        for (const Mapping& m : maps)
            if (m.start != MAP_FAILED)
                v4l2_munmap(m.start, m.length);
        v4l2_close(fd);
        out.error = std::move(error);
        return out;
    };

    v4l2_capability cap{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &cap) != 0)
        return finish(device.string() + " is not a V4L2 device");
    // With V4L2_CAP_DEVICE_CAPS set, capabilities describes the whole physical device and
    // device_caps just this node. A camera may have a metadata node beside the capturing one, so
    // the node's own flags decide.
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
        return finish(device.string() + " does not capture by streaming");
    // A probe ends here, before it sets a format or asks for buffers.
    if (!grab)
        return finish({});

    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = 1280;
    fmt.fmt.pix.height = 960;
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    // The driver may adjust the request and still report success, so the pixel format is checked
    // again and the size is read back instead of assuming 1280 x 960.
    if (xioctl(fd, VIDIOC_S_FMT, &fmt) != 0 || fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24)
        return finish(device.string() + " gives no RGB24 frames");
    const int w = static_cast<int>(fmt.fmt.pix.width), h = static_cast<int>(fmt.fmt.pix.height);
    // A driver that reports no line length is taken to pack its rows: 1280 pixels then make 3840
    // bytes.
    const std::size_t stride = fmt.fmt.pix.bytesperline ? fmt.fmt.pix.bytesperline : static_cast<std::size_t>(w) * 3;

    v4l2_requestbuffers req{};
    req.count = kBuffers;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // The driver may grant another number than was asked for; the loop below goes by the granted
    // count.
    if (xioctl(fd, VIDIOC_REQBUFS, &req) != 0 || req.count < 1)
        return finish(device.string() + ": no capture buffers");
    for (std::uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (xioctl(fd, VIDIOC_QUERYBUF, &buf) != 0)
            return finish(device.string() + ": cannot query a buffer");
        Mapping m;
        m.length = buf.length;
        m.start = v4l2_mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buf.m.offset);
        // Recorded before the check, so that finish also unmaps this buffer when queueing it
        // fails. A failed mapping is recorded too, and finish skips it.
        maps.push_back(m);
        if (m.start == MAP_FAILED || xioctl(fd, VIDIOC_QBUF, &buf) != 0)
            return finish(device.string() + ": cannot map a buffer");
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd, VIDIOC_STREAMON, &type) != 0)
        return finish(device.string() + " is busy or cannot stream: " + std::strerror(errno));
    streaming = true;

    int frames = 0;
    int idle = 0;
    while (!cancelled) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        // Set anew each round because select on Linux changes it to the time left. The 100 ms also
        // bound how long a cancellation goes unnoticed while no frame arrives.
        timeval tv{0, 100'000};
        const int r = select(fd + 1, &set, nullptr, nullptr, &tv);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return finish(device.string() + ": " + std::strerror(errno));
        if (r == 0) {
            // Two seconds without a frame: the device is not delivering.
            if (++idle > 20)
                return finish(device.string() + " delivers no frames");
            continue;
        }
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd, VIDIOC_DQBUF, &buf) != 0) {
            // The descriptor was reported ready but no buffer is there yet, so wait again.
            if (errno == EAGAIN)
                continue;
            return finish(device.string() + ": cannot read a frame");
        }
        idle = 0;
        // The last row needs no padding behind it: 4 x 2 pixels with a stride of 16 need 16 + 12 =
        // 28 bytes, not 32. A shorter frame is incomplete; its buffer is queued again and the next
        // one awaited.
        if (++frames > kDropped && buf.bytesused >= stride * (h - 1) + static_cast<std::size_t>(w) * 3) {
            Image image(w, h);
            const auto* src = static_cast<const std::uint8_t*>(maps[buf.index].start);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Rows are stepped by the stride, not by the width, because the driver may pad
                    // them.
                    const std::uint8_t* p = src + y * stride + x * 3;
                    std::uint8_t* q = image.pixel(x, y);
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                    q[3] = 255;
                }
            // The pixels are copied by now, so the driver gets its buffer back before the preview
            // runs and a slow preview does not hold it.
            xioctl(fd, VIDIOC_QBUF, &buf);
            if (preview) {
                preview(std::move(image));
                continue;
            }
            // The device is released first; the frame is then added to the result that finish
            // returned.
            auto result = finish({});
            result.frame = std::move(image);
            return result;
        }
        xioctl(fd, VIDIOC_QBUF, &buf);
    }
    return finish("cancelled");
}

}  // namespace

// The exact words are tried before the prefixes. "v4l2:/dev/video2" gives Kind::V4l2 with the path
// /dev/video2; unknown text and a prefix without a path give nothing.
std::optional<CameraSetting> CameraSetting::parse(std::string_view text)
{
    CameraSetting s;
    if (text == "auto")
        s.kind = Kind::Auto;
    else if (text == "pattern")
        s.kind = Kind::Pattern;
    else if (text == "cancel")
        s.kind = Kind::Cancel;
    else if (auto device = after(text, "v4l2:"))
        s = {Kind::V4l2, std::filesystem::path(*device)};
    else if (auto file = after(text, "file:"))
        s = {Kind::File, std::filesystem::path(*file)};
    else
        return std::nullopt;
    return s;
}

// A plain "chooser" leaves the path empty, which makes browse start in the pictures folder;
// "chooser:" with a folder behind it starts there.
std::optional<AlbumSetting> AlbumSetting::parse(std::string_view text)
{
    AlbumSetting s;
    if (text == "chooser")
        s.kind = Kind::Chooser;
    else if (text == "cancel")
        s.kind = Kind::Cancel;
    else if (auto dir = after(text, "chooser:"))
        s = {Kind::Chooser, std::filesystem::path(*dir)};
    else if (auto file = after(text, "file:"))
        s = {Kind::File, std::filesystem::path(*file)};
    else
        return std::nullopt;
    return s;
}

// The state belongs to the loop thread. The worker gets copies of what it needs and shares just
// the cancel flag and the box for the newest frame.
struct DesktopPhotoSources::Impl {
    Loop& loop;
    CameraSetting camera;
    AlbumSetting album;
    bool portrait;
    Chooser chooser;
    std::shared_ptr<Viewfinder> viewfinder;
    PhotoSlots slots;
    std::thread worker;
    std::shared_ptr<std::atomic<bool>> cancelWorker;
    // Callbacks hold this weakly. It expires with Impl, which tells them that their raw pointer to
    // Impl must no longer be used.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // The viewfinder session that is up (frames and ends of older ones are stale).
    std::uint64_t session = 0;
    bool viewing = false;

    Impl(Loop& l, CameraSetting c, AlbumSetting a, bool p, Chooser ch, std::shared_ptr<Viewfinder> v)
        : loop(l), camera(std::move(c)), album(std::move(a)), portrait(p), chooser(std::move(ch)),
          viewfinder(std::move(v))
    {
    }

    // Answers from a posted task, so the requester has its PhotoRequest in hand before the answer
    // comes. The task owns a copy of the slots and needs nothing else from Impl.
    void later(PhotoSlots::Ticket ticket, PhotoAnswer answer)
    {
        loop.post([slots = slots, ticket, a = std::move(answer)]() mutable { slots.deliver(ticket, std::move(a)); });
    }

    // Blocks the loop thread until the worker has let the device go. Before the first worker
    // starts cancelWorker is null, hence the joinable test comes first.
    void stopWorker()
    {
        if (worker.joinable()) {
            *cancelWorker = true;
            worker.join();
        }
    }

    // True just for the session on screen. A frame posted in session 3 is dropped once session 4
    // has opened, or once 3 has been answered.
    bool current(std::uint64_t s) const { return viewing && s == session; }

    // The camera screen goes and the device is let go, without an answer.
    void endCapture()
    {
        // The flag is cleared before the close, so anything the viewfinder calls back from there
        // no longer counts as current.
        if (std::exchange(viewing, false))
            viewfinder->close();
        stopWorker();
    }

    // Shows the viewfinder; its answer is the frame taken, as the sensor gives it.
    void openViewfinder(PhotoSlots::Ticket ticket)
    {
        const std::uint64_t s = ++session;
        // Set before the viewfinder opens, because open may answer at once. The callback then
        // clears the flag, and capture sees that no worker is needed.
        viewing = true;
        std::weak_ptr<bool> weakAlive = alive;
        viewfinder->open([this, weakAlive, s, ticket, slots = slots, portraitScreen = portrait](
                             std::optional<Image> frame) {
            // An answer from an older session must not stop the worker of the present one.
            if (!weakAlive.expired() && current(s)) {
                viewing = false;
                stopWorker();
            }
            slots.deliver(ticket, frame ? PhotoAnswer::frame(asSensor(std::move(*frame), portraitScreen))
                                        : PhotoAnswer::cancelled());
        });
    }

    void startV4l2(PhotoSlots::Ticket ticket, bool preview)
    {
        // The former worker has to be joined before the member is assigned below: assigning to a
        // joinable std::thread ends the process. This also frees the device for the new capture.
        stopWorker();
        // Each worker gets a flag of its own, so resetting it for a new capture cannot revive an
        // old one.
        cancelWorker = std::make_shared<std::atomic<bool>>(false);
        const bool fallBack = camera.kind == CameraSetting::Kind::Auto;
        const std::filesystem::path device = fallBack ? std::filesystem::path("/dev/video0") : camera.path;
        std::weak_ptr<bool> weakAlive = alive;
        // With a preview the viewfinder is already open, so this is the session the frames belong
        // to.
        const std::uint64_t s = session;
        // Only the newest frame waits for the loop; one posted task at a time fetches it.
        struct Newest {
            std::mutex mutex;
            std::optional<Image> frame;
            bool posted = false;
        };
        std::function<void(Image)> sink;
        if (preview)
            sink = [this, weakAlive, s, newest = std::make_shared<Newest>()](Image frame) {
                std::lock_guard lock(newest->mutex);
                newest->frame = std::move(frame);
                // A task is already on its way and will fetch this frame in place of the one it
                // was posted for. A slow loop thus skips frames and does not pile up images.
                if (std::exchange(newest->posted, true))
                    return;
                loop.post([this, weakAlive, s, newest] {
                    std::optional<Image> f;
                    {
                        std::lock_guard inner(newest->mutex);
                        f = std::exchange(newest->frame, std::nullopt);
                        // Cleared under the same lock as the frame is taken, so a frame stored
                        // afterwards posts a task again and none is left waiting unseen.
                        newest->posted = false;
                    }
                    // The session may have ended while the task was queued.
                    if (f && !weakAlive.expired() && current(s))
                        viewfinder->show(std::move(*f));
                });
            };
        // Everything the capture itself uses is copied in; the pointer to Impl serves just to
        // post, and the destructor joins the worker before Impl goes.
        worker = std::thread([this, device, ticket, fallBack, weakAlive, cancel = cancelWorker,
                              portraitScreen = portrait, slots = slots, sink = std::move(sink), preview, s] {
            CaptureResult r = captureV4l2(device, true, *cancel, sink);
            // Read as the capture ends, so the task on the loop can tell a requested stop from a
            // device failure.
            const bool stopped = cancel->load();
            loop.post([this, weakAlive, r = std::move(r), ticket, fallBack, portraitScreen, slots, preview, s,
                       stopped]() mutable {
                // A frame is present just for a capture without preview. Delivering it touches
                // nothing but copies, so it needs no check that Impl lives.
                if (r.frame) {
                    slots.deliver(ticket, PhotoAnswer::frame(asSensor(std::move(*r.frame), portraitScreen)));
                    return;
                }
                // Stopped by the user's answer, an abandoned request or the sources going: no failure of the device.
                if (stopped || weakAlive.expired())
                    return;
                if (preview) {
                    // A preview ends by the user's answer, or here when the device fails.
                    if (!current(s))
                        return;
                    // As in endCapture, the session ends before the viewfinder closes.
                    viewing = false;
                    viewfinder->close();
                }
                Log::write("camera: " + r.error);
                // A camera that cannot deliver gives way to the test card for later requests.
                if (fallBack) {
                    Log::write("camera: using the test card from now on");
                    // A device named in the setting has fallBack false and is tried again at the
                    // next request.
                    camera.kind = CameraSetting::Kind::Pattern;
                }
                slots.deliver(ticket, PhotoAnswer::failed(r.error));
            });
        });
    }
};

// Probes the default camera once, on the calling thread, so that Auto is settled before the first
// request. The other settings are taken as given, and a wrong device or file shows up as a failed
// capture.
DesktopPhotoSources::DesktopPhotoSources(Loop& loop, CameraSetting camera, AlbumSetting album, bool portraitScreen,
                                         Chooser chooser, std::shared_ptr<Viewfinder> viewfinder)
    : impl_(std::make_unique<Impl>(loop, std::move(camera), std::move(album), portraitScreen, std::move(chooser),
                                   std::move(viewfinder)))
{
    if (impl_->camera.kind != CameraSetting::Kind::Auto)
        return;
    std::atomic<bool> never{false};
    const CaptureResult probe = captureV4l2("/dev/video0", false, never);
    if (probe.error.empty()) {
        Log::write("camera: /dev/video0");
    } else {
        Log::write("camera: " + probe.error + "; using the test card");
        impl_->camera.kind = CameraSetting::Kind::Pattern;
    }
}

// Closes an open viewfinder and joins the worker while Impl is still whole, since the worker uses
// its loop until it ends.
DesktopPhotoSources::~DesktopPhotoSources()
{
    *impl_->alive = false;
    impl_->endCapture();
}

// Opens a slot first, then picks the source by the setting. Cancelled, failed and still answers go
// through later or the viewfinder; live frames start the worker.
PhotoRequest DesktopPhotoSources::capture(Answer answer)
{
    PhotoSlots::Ticket ticket;
    // A request the app drops takes the camera screen down at once: the user's later answer would be lost.
    auto dropped = [impl = impl_.get(), alive = std::weak_ptr<bool>(impl_->alive)] {
        if (!alive.expired())
            impl->endCapture();
    };
    PhotoRequest request = impl_->slots.open(PhotoKind::Camera, std::move(answer), &ticket, std::move(dropped));
    if (!request.open())
        return request;
    // A still (the test card or the file) is what the viewfinder shows, or the answer at once without one.
    auto still = [&](Image upright) {
        if (!impl_->viewfinder) {
            impl_->later(ticket, PhotoAnswer::frame(asSensor(std::move(upright), impl_->portrait)));
            return;
        }
        // Opened before the still is shown, as the picture needs a session to appear in.
        impl_->openViewfinder(ticket);
        impl_->viewfinder->show(std::move(upright));
    };
    switch (impl_->camera.kind) {
    case CameraSetting::Kind::Cancel:
        impl_->later(ticket, PhotoAnswer::cancelled());
        break;
    case CameraSetting::Kind::Pattern:
        still(testCard());
        break;
    case CameraSetting::Kind::File: {
        auto bytes = FileIO::readNow(impl_->camera.path);
        std::string why;
        // Decoding fills in the reason when it fails; for an unreadable file the read error below
        // takes its place.
        auto image = bytes ? decodeImage(bytes.value(), kPhotoSourceDecode, &why) : std::nullopt;
        if (!bytes)
            why = bytes.error().message;
        if (image)
            still(std::move(*image));
        else
            impl_->later(ticket, PhotoAnswer::failed(impl_->camera.path.string() + ": " + why));
        break;
    }
    case CameraSetting::Kind::Auto:
    case CameraSetting::Kind::V4l2:
        if (impl_->viewfinder) {
            impl_->openViewfinder(ticket);
            if (!impl_->viewing)
                break;  // it could not be shown and has answered
        }
        // Without a viewfinder the worker grabs a single frame and answers with it; with one it
        // feeds the preview until the user answers.
        impl_->startV4l2(ticket, static_cast<bool>(impl_->viewfinder));
        break;
    }
    return request;
}

PhotoRequest DesktopPhotoSources::browse(Answer answer)
{
    PhotoSlots::Ticket ticket;
    // A pick the app drops takes the chooser down at once: the user's later answer would be lost.
    auto dismiss = std::make_shared<std::function<void()>>();
    // The slot wants its drop hook now, but the function that closes the chooser exists only once
    // the chooser is up. The shared box bridges that: it is empty until then, and the exchange
    // makes the closer run at most once.
    PhotoRequest request = impl_->slots.open(PhotoKind::Roll, std::move(answer), &ticket, [dismiss] {
        if (auto d = std::exchange(*dismiss, {}))
            d();
    });
    if (!request.open())
        return request;
    switch (impl_->album.kind) {
    case AlbumSetting::Kind::Cancel:
        impl_->later(ticket, PhotoAnswer::cancelled());
        break;
    case AlbumSetting::Kind::File:
        impl_->later(ticket, PhotoAnswer::fromFile(impl_->album.path));
        break;
    case AlbumSetting::Kind::Chooser: {
        if (!impl_->chooser) {
            Log::write("no file chooser");
            impl_->later(ticket, PhotoAnswer::cancelled());
            break;
        }
        const std::filesystem::path start = impl_->album.path.empty() ? picturesFolder() : impl_->album.path;
        *dismiss = impl_->chooser(start, [slots = impl_->slots, ticket](std::optional<std::filesystem::path> file) {
            slots.deliver(ticket, file ? PhotoAnswer::fromFile(*file) : PhotoAnswer::cancelled());
        });
        break;
    }
    }
    return request;
}

Image DesktopPhotoSources::testCard()
{
    constexpr int w = 640, h = 480;
    static constexpr std::uint8_t bars[7][3] = {{192, 192, 192}, {192, 192, 0}, {0, 192, 192}, {0, 192, 0},
                                                {192, 0, 192},   {192, 0, 0},   {0, 0, 192}};
    Image card(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Measured from pixel centres, with half axes of 150 and 190 around the middle, so the
            // oval covers columns 170 to 469 on its widest rows.
            const double dx = (x + 0.5 - w / 2.0) / 150.0, dy = (y + 0.5 - h / 2.0) / 190.0;
            const bool oval = dx * dx + dy * dy <= 1.0;
            // Seven bars over 640 columns: x = 91 gives 637 / 640 = 0, x = 92 gives 644 / 640 = 1,
            // and x = 639 gives 6, the last index.
            const std::uint8_t* c = bars[x * 7 / w];
            static constexpr std::uint8_t skin[3] = {0xE0, 0xA8, 0x88};
            const std::uint8_t* p = oval ? skin : c;
            std::uint8_t* q = card.pixel(x, y);
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
            q[3] = 255;
        }
    return card;
}

// On a portrait screen width and height change places: the 640 x 480 test card comes out as 480 x
// 640.
Image DesktopPhotoSources::asSensor(Image upright, bool portraitScreen)
{
    return portraitScreen ? turnCounterClockwise(upright) : upright;
}

std::filesystem::path DesktopPhotoSources::picturesFolder()
{
    std::error_code ec;
    const char* home = std::getenv("HOME");
    // XDG Pictures as the user's dirs file names it, else ~/Pictures.
    if (home) {
        const std::filesystem::path dirs = std::filesystem::path(home) / ".config/user-dirs.dirs";
        if (auto text = FileIO::readNow(dirs)) {
            const std::string s(text.value().begin(), text.value().end());
            const auto at = s.find("XDG_PICTURES_DIR=\"");
            if (at != std::string::npos) {
                // Skips the 18 characters of the searched key, its equals sign and the opening
                // quote.
                const auto from = at + 18;
                const auto to = s.find('"', from);
                // Without a closing quote this takes the rest of the text, which the folder test
                // below then has to accept.
                std::string dir = s.substr(from, to - from);
                // The dirs file writes paths relative to home: "$HOME/Photos" with HOME at
                // /home/me becomes /home/me/Photos.
                if (dir.starts_with("$HOME"))
                    dir = home + dir.substr(5);
                if (std::filesystem::is_directory(dir, ec))
                    return dir;
            }
        }
        if (std::filesystem::is_directory(std::filesystem::path(home) / "Pictures", ec))
            return std::filesystem::path(home) / "Pictures";
        return home;
    }
    return std::filesystem::current_path(ec);
}

}  // namespace rt
