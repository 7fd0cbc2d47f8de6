#pragma once

#include "app/views/comp/UIKineticContainer.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace tovira {

class UIToviraGrid;

// The saved-GIF strip on the GIF tab: one 114 x 152 cell per saved-GIF record
// in the order of the list, 10 units apart. A tap on a cell (not one that ends
// a drag) raises the parameter event "gridSelected" with the cell's `imgUrl`,
// `id` and `uid`, in delete mode too; GIF cells have no selected state. Does
// not bubble.
// Threads: the loop thread only.
class UIToviraContainer : public UIKineticContainer {
public:
    static constexpr double kGap = 10;

    // The moving flag of the kind.
    static inline bool isMoving = false;

    explicit UIToviraContainer(nlohmann::json records);
    ~UIToviraContainer() override;

    bool deleteMode() const { return deleteMode_; }
    // Also every cell's isDeleteMode.
    void setDeleteMode(bool on);

    // The cells, in order (empty until the strip is built).
    const std::vector<std::shared_ptr<UIToviraGrid>>& cells() const { return cells_; }

protected:
    void createItems(rt::Sprite& row) override;

private:
    void onCell(std::size_t index);

    nlohmann::json records_;
    bool deleteMode_ = false;
    std::vector<std::shared_ptr<UIToviraGrid>> cells_;
    std::vector<rt::ScopedConnection> taps_;
};

}  // namespace tovira
