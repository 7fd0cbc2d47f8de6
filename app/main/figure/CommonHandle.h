#pragma once

#include "app/main/load/AvatarLoad.h"
#include "runtime/core/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class BitmapData;
class Node;
}  // namespace rt

namespace tovira {

class AssetFetch;
class QueueLoader;

// What every dressing handler shares: the download queue set-up, the model
// swaps that keep every worn part on the current motion, the
// re-synchronisation after a swap and the one way a failed download ends.
// Static members only; loop thread only.
class CommonHandle {
public:
    CommonHandle() = delete;

    static constexpr double kRestartDelayMs = 50;
    // What the user is told when a download fails: the avatar load's words.
    static inline const char* const kFailedText = AvatarLoad::kFailedText;
    static constexpr double kFailedToastMs = AvatarLoad::kFailedToastMs;

    // Whether the queue that init() made has been given a file.
    static inline bool isNeedLoadf3d = false;

    // A new, empty download queue becomes App::loader.
    static void init();
    // Queues "assets/<sex>/<filePath>/<filename>.m3d" (no alias) on App::loader
    // when Array_char has no model under `filename`.
    static void loadm3d(const std::string& filename, const std::string& filePath);
    // Every finished file of the queue into Array_char (the avatar load's
    // set-up of meshes and skin), then the queue is cleared.
    static void takeIn(QueueLoader& queue);
    // Runs App::loader: each progress gives `onPercent` the queue's overall
    // percent; at the end its files are taken in and `done` runs; a file the
    // loader gives up on ends it through loadFailed. The caller keeps the
    // connections for as long as it wants to hear back.
    static std::vector<rt::ScopedConnection> download(std::function<void(int percent)> onPercent,
                                                      std::function<void()> done);

    // Every part plays the rest of the current pass once, from the clock's
    // frame ("temp"), and kRestartDelayMs after the clock has played it to its
    // end every part starts the motion from its first frame. Only one such
    // wait exists: a new call replaces the earlier one. Without the motion's
    // label on the clock the parts start the motion at once.
    static void play_motionTemp();

    // The model cached under `name` (null when there is none).
    static std::shared_ptr<rt::Node> cached(const std::string& name);
    // The current motion's keyframes onto `model` (nothing without a motion).
    static void appendMotion(rt::Node& model);
    // Takes the part of `key` off: its keyframes go, it leaves the scene and
    // the key is emptied.
    static void removePart(const std::string& key);
    // `model` becomes the part of `key` in the scene. When it already is that
    // part it stays in the scene and gets the current motion again from frame
    // 0; otherwise the worn part is taken off and `model`, given the motion,
    // goes in.
    static void putOn(const std::string& key, const std::shared_ptr<rt::Node>& model);

    // The picture of a texture variant ("assets/<sex>/texture/<code>.png",
    // the package first), its progress shown from `fromPercent` to 100; a
    // picture the fetch gives up on ends through loadFailed.
    static std::unique_ptr<AssetFetch> fetchVariant(const std::string& code, double fromPercent,
                                                    std::function<void(std::shared_ptr<rt::BitmapData>)> onPicture);
    // The picture on `part`'s material named `model`, under its node of that name.
    static void putPicture(rt::Node& part, const std::string& model, const rt::BitmapData& picture,
                           const std::string& pictureName);
    // The end of a change of picture only: the worn part of `slot` shows it,
    // the overlay goes, the parts play on where they stopped and the code is
    // worn and saved.
    static void pictureChanged(const std::string& slot, const std::string& code, const std::string& model,
                               const rt::BitmapData& picture);

    // The worn dress's field of that slot ("hair", "yifu", "glasses", ...).
    static std::optional<std::string>* slot(const std::string& name);
    static std::string sexLetter();

    // Every worn part continues where it stopped, each in its own play mode.
    static void resumeParts();
    // A download that the loader gave up on: the overlay goes, the parts play
    // on where they stopped, the user is told, and a trace says why. The worn
    // dress is left as it was.
    static void loadFailed(const std::string& why);
    // The main screen's saveDressHandler (nothing before the main screen exists).
    static void saveDress();
};

}  // namespace tovira
