/*
 * Gathers the state of the photo screen and the 3D camera into one JSON object. It only reads, and
 * it can be called with the screen closed or without a scene. What cannot be read then is reported
 * as null or left out.
 */
#include "app/photo/PhotoProbe.h"

#include "app/App.h"
#include "app/views/comp/UIOptionBtn.h"
#include "app/views/comp/UISliderBar.h"
#include "app/views/comp/UIToggleSwitch.h"
#include "app/views/photo/PhotoView.h"
#include "app/views/photo/UIPhoto.h"
#include "app/views/photo/UIPhotoColorAdjustPage.h"
#include "app/views/photo/UIPhotoSizeAdjustPage.h"
#include "app/views/photo/UIPhotoStartPage.h"
#include "app/vo/MotionVO.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/Sprite.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/Scene.h"

#include <cmath>

namespace tovira {

nlohmann::json photoProbe()
{
    nlohmann::json j;
    j["faceMode"] = App::faceMode;
    j["faceIndex"] = UIPhoto::faceIndex;
    j["scaleValues"] = UISliderBar::scaleValues;
    const auto ui = PhotoView::uiPhoto();
    j["open"] = ui != nullptr;
    // These keys are set to null first, so they are present even when the screen is closed. The
    // keys back, home and toggle are written only while it is open.
    j["page"] = nullptr;
    j["photoLayer"] = nullptr;
    j["frameLayer"] = nullptr;
    if (ui) {
        // The first visible page in this order gives the name; with none visible, page stays null.
        if (ui->startPage->visible())
            j["page"] = "start";
        else if (ui->sizePage->visible())
            j["page"] = "shape";
        else if (ui->colorPage->visible())
            j["page"] = "color";
        j["back"] = ui->back->visible();
        j["home"] = ui->homeBtn().visible();
        j["toggle"] = ui->startPage->faceModeToggle().toggleIndex();
        // The index is the child's place in the drawing order, so the layer with the lower number
        // lies underneath.
        for (int i = 0; i < ui->numChildren(); ++i) {
            const rt::DisplayObject* child = ui->childAt(i);
            if (child->name() == "photoLayer") {
                j["photoLayer"] = {{"index", i},         {"x", child->x()},           {"y", child->y()},
                                   {"scaleX", child->scaleX()}, {"scaleY", child->scaleY()},
                                   {"rotation", child->rotation()}, {"width", child->width()},
                                   {"height", child->height()}, {"shown", child->visible()}};
            } else if (child->name() == "frameLayer") {
                // Created as an array, so a frame layer without children gives an empty list and
                // not null.
                nlohmann::json parts = nlohmann::json::array();
                if (const auto* frame = dynamic_cast<const rt::DisplayObjectContainer*>(child))
                    for (int k = 0; k < frame->numChildren(); ++k)
                        parts.push_back(frame->childAt(k)->name());
                j["frameLayer"] = {{"index", i}, {"x", child->x()}, {"y", child->y()}, {"parts", parts},
                                   {"shown", child->visible()}};
            }
        }
    }
    j["camera"] = nullptr;
    j["cameraAtIdle"] = nullptr;
    if (App::scene && App::scene->camera()) {
        const glm::mat4 m = App::scene->camera()->worldMatrix();
        // glm stores matrices by column, and the fourth column holds the position.
        j["camera"] = {m[3].x, m[3].y, m[3].z};
        if (App::motionNow) {
            auto it = App::Array_char.find(App::motionNow->id + "_v");
            // If the motion's entry or its cam_1 node is not found, cameraAtIdle stays null, which
            // differs from false.
            const rt::Node* cam = it != App::Array_char.end() && it->second ? it->second->find("cam_1") : nullptr;
            if (cam) {
                const glm::mat4 c = cam->worldMatrix();
                // Takes the largest difference over the 16 elements, so direction counts as well
                // as position. A largest difference of 0.0005 gives true and 0.02 gives false,
                // which leaves room for rounding.
                double worst = 0;
                for (int col = 0; col < 4; ++col)
                    for (int row = 0; row < 4; ++row)
                        worst = std::max(worst, double(std::abs(c[col][row] - m[col][row])));
                j["cameraAtIdle"] = worst < 1e-3;
            }
        }
    }
    return j;
}

}  // namespace tovira
