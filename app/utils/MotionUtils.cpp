/*
 * Drives the companion model from a render listener, which the constructor registers only if the
 * scene exists by then. sync() makes sure the companion is in Array_char before applyEffects()
 * relies on it. It moves the companion to the clock's frame before copying the camera, so the view
 * belongs to the frame just set. traced_ carries over between frames to keep the log short.
 */
#include "app/utils/MotionUtils.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Scene.h"

#include <cmath>
#include <vector>

namespace tovira {

namespace {

// Empty fields are kept so that positions in two lists still match: "a,,b" gives three entries,
// and an empty text gives one empty entry.
std::vector<std::string> splitComma(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        const auto comma = text.find(',', from);
        out.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            return out;
        from = comma + 1;
    }
}

}  // namespace

MotionUtils::MotionUtils()
{
    if (App::scene)
        render_ = App::scene->onRender([this] { sync(); });
}

void MotionUtils::sync()
{
    if (!App::motionSynchroEnabled || !App::motionNow || !App::mesh)
        return;
    const std::string& motion = App::motionNow->id;
    auto it = App::Array_char.find(motion + "_v");
    if (it == App::Array_char.end() || !it->second)
        return;
    rt::Node& companion = *it->second;
    const double frame = App::mesh->currentFrame();
    // Engine frames are whole numbers; only those have configuration entries.
    if (frame == std::floor(frame))
        applyEffects(motion, static_cast<int>(frame));
    companion.gotoAndStop(frame);
    if (!App::bodyRotationEnabled && App::scene && App::scene->camera())
        if (rt::Node* cam = companion.find("cam_1"))
            App::scene->camera()->copyTransformFrom(*cam, rt::Space::World);
}

void MotionUtils::applyEffects(const std::string& motion, int frame)
{
    if (!App::motionEffectInfos)
        return;
    auto frames = App::motionEffectInfos->find(motion);
    if (frames == App::motionEffectInfos->end())
        return;
    auto entry = frames->second.find(frame);
    if (entry == frames->second.end())
        return;
    // at() throws on a missing key; sync() has already checked that this one is there.
    rt::Node& companion = *App::Array_char.at(motion + "_v");
    const auto targets = splitComma(entry->second.matName);
    const auto pictures = splitComma(entry->second.picture);
    // Lists of unequal length count as skipped even when each pair they do form is applied.
    bool skipped = targets.size() != pictures.size();
    for (std::size_t i = 0; i < targets.size() && i < pictures.size(); ++i) {
        auto target = companion.findMaterial(targets[i]);
        auto source = companion.findMaterial(pictures[i]);
        if (!target || !source || source->layers().empty()) {
            skipped = true;
            continue;
        }
        target->setLayer(0, source->layers().front());
        target->rebuild();
    }
    // emplace() reports true only the first time a pair goes in, so a looping motion does not log
    // the same frame again.
    if (skipped && traced_.emplace(motion, frame).second)
        JDebuger::trace("MotionUtils: " + motion + " frame " + std::to_string(frame) + ": materials \"" +
                        entry->second.matName + "\" and pictures \"" + entry->second.picture +
                        "\" do not all pair up in the companion model");
}

}  // namespace tovira
