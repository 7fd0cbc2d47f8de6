#pragma once

#include <memory>
#include <string>

namespace tovira {

// Puts a stored face (a picture the user made and uploaded) on the avatar, or
// takes it off: the applied face's picture chosen again brings the built-in
// face back (not saved; in 2D face mode scaled to 0.8 first). Any other
// picture is fetched under the shared overlay (50 to 100 %) from the address
// itself when it begins with "http", else from the asset server, applied
// through FaceHandle and saved. A stored face without a picture is ignored. A
// picture that cannot be had removes the overlay, says so, and the worn dress
// keeps the face it had.
//
// The shop makes one for every tap and need not keep it: a download in flight
// keeps what it needs alive until it ends. Loop thread only.
class RealfaceHandle {
public:
    RealfaceHandle();
    ~RealfaceHandle();

    // `faceCode` is the stored face's style; it changes nothing.
    void setRealFace(const std::string& url, const std::string& faceCode);

    // The path of the download in progress ("" when none).
    const std::string& url() const;

private:
    struct Download;
    std::shared_ptr<Download> download_;
};

}  // namespace tovira
