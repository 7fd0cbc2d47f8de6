#pragma once

#include "runtime/scene3d/Node.h"

namespace rt {

// A perspective camera looking along its local +Z with +Y up. A field of view
// A means the view is d x tan(A) wide at distance d; its height is that width
// divided by the aspect ratio (viewport width / height), which the scene sets
// from its live viewport before every drawing.
class Camera final : public Node {
public:
    Camera(std::string name, float fieldOfViewDeg, float nearPlane, float farPlane);

    NodeKind kind() const override { return NodeKind::Camera; }
    float fieldOfView() const { return fov_; }
    float nearPlane() const { return near_; }
    float farPlane() const { return far_; }
    void setFarPlane(float farPlane) { far_ = farPlane; }
    float aspect() const { return aspect_; }
    void setAspect(float aspect) { aspect_ = aspect; }

    // Maps view space (left-handed, +Z forward) to clip space.
    glm::mat4 projection() const;
    // The inverse of the world matrix.
    glm::mat4 view() const;

private:
    float fov_;
    float near_;
    float far_;
    float aspect_ = 1.0f;
};

}  // namespace rt
