#pragma once

#include "app/views/comp/UIKineticContainer.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace tovira {

class UIPhotoShowGrid;

// The saved-face strip on the photo tab: one cell per saved-face record in
// the order of the list, or, made without a list (nobody signed in), five
// placeholder cells; each cell at 0.8 scale, side by side. A tap on a cell
// (not one that ends a drag) raises the parameter event "faceChanged" with the
// cell's `texture`, `face`, `thumb`, `id` and `uid` (a placeholder gives ""
// and 0), then, on a strip made from a list, makes that cell the only
// selected one. Taps count in delete mode too. Does not bubble.
// Threads: the loop thread only.
class UIPhotoShowContainer : public UIKineticContainer {
public:
    static constexpr double kCellScale = 0.8;
    static constexpr int kPlaceholders = 5;

    // The moving flag of the kind.
    static inline bool isMoving = false;

    UIPhotoShowContainer();
    explicit UIPhotoShowContainer(nlohmann::json records);
    ~UIPhotoShowContainer() override;

    bool deleteMode() const { return deleteMode_; }
    // Also every cell's isDeleteMode.
    void setDeleteMode(bool on);

    // The cells, in order (empty until the strip is built).
    const std::vector<std::shared_ptr<UIPhotoShowGrid>>& cells() const { return cells_; }
    // The index of the first selected cell, -1 for none.
    int selectedIndex() const;

protected:
    void createItems(rt::Sprite& row) override;

private:
    void onCell(std::size_t index);

    std::optional<nlohmann::json> records_;
    bool deleteMode_ = false;
    std::vector<std::shared_ptr<UIPhotoShowGrid>> cells_;
    std::vector<rt::ScopedConnection> taps_;
};

}  // namespace tovira
