#pragma once

#include "app/views/comp/UIKineticContainer.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace rt {
class MovieClip;
}

namespace tovira {

class UIShopGrid;

// The catalogue strip: one cell per catalogue item in the catalogue's order,
// each at 0.8 scale side by side, then the coming-soon cell (named
// "comingSoon"), which takes no taps. A tap on an item cell (not one that ends
// a drag) makes that cell the only selected one and raises the parameter event
// "gridSelected" with the item's `bigtype`, `code` (its name) and, as `word`,
// its title. Does not bubble.
// Threads: the loop thread only.
class UIShopGridContainer : public UIKineticContainer {
public:
    static constexpr double kCellScale = 0.8;

    // The moving flag of the kind.
    static inline bool isMoving = false;

    explicit UIShopGridContainer(nlohmann::json arr, int selectedIndex = -1, bool isShowLabel = true);
    ~UIShopGridContainer() override;

    void unSelectAll();

    // The item cells, in order (empty until the strip is built).
    const std::vector<std::shared_ptr<UIShopGrid>>& cells() const { return cells_; }
    // The index of the first selected cell, -1 for none.
    int selectedIndex() const;

protected:
    void createItems(rt::Sprite& row) override;

private:
    void onCell(std::size_t index);

    nlohmann::json arr_;
    int selectedIndex_;
    bool isShowLabel_;
    std::vector<std::shared_ptr<UIShopGrid>> cells_;
    std::vector<rt::ScopedConnection> taps_;
};

}  // namespace tovira
