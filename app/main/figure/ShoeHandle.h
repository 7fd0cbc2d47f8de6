#pragma once

#include "app/main/figure/DressHandle.h"

namespace tovira {

// Puts on shoes by the steps of DressHandle. Over a suit that includes shoes
// the bare body replaces the suit. A variant of the worn shoes' model only
// changes their picture.
//
// Made by FigureHandle; loop thread only.
class ShoeHandle : public DressHandle {
public:
    ShoeHandle();

private:
    std::string slotOf(const std::string& code) const override;
    bool pictureOnly(const Change& change) const override;
    void queueOthers(const Change& change, const std::string& filePath) override;
    void swap(const Change& change, const std::shared_ptr<rt::Node>& model) override;
};

}  // namespace tovira
