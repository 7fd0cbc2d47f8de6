/*
 * Builds the camera's perspective projection and its view matrix.
 */
#include "runtime/scene3d/Camera.h"

#include <cmath>

namespace rt {

Camera::Camera(std::string name, float fieldOfViewDeg, float nearPlane, float farPlane)
    : Node(std::move(name)), fov_(fieldOfViewDeg), near_(nearPlane), far_(farPlane)
{
}

glm::mat4 Camera::projection() const
{
    // At 45° sx is 2: x = 5 at z = 10 gives 10 / 10 = 1, the edge.
    const float sx = 2.0f / std::tan(glm::radians(fov_));
    const float sy = sx * aspect_;
    glm::mat4 p(0.0f);
    p[0][0] = sx;
    p[1][1] = sy;
    // Depth near_ maps to -1 and far_ to 1.
    p[2][2] = (far_ + near_) / (far_ - near_);
    p[2][3] = 1.0f;
    p[3][2] = -2.0f * far_ * near_ / (far_ - near_);
    return p;
}

glm::mat4 Camera::view() const
{
    return glm::inverse(worldMatrix());
}

}  // namespace rt
