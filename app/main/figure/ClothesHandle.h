#pragma once

#include "app/main/figure/DressHandle.h"

namespace tovira {

// Puts on a top ("yifu") or trousers ("kuzi"), the slot being the code's
// characters 2 to 5, by the steps of DressHandle. Over a suit the other
// slot's bare part comes too (and the bare feet when the suit included
// shoes), and the worn dress holds "0" for the suit afterwards. A variant of
// the model worn in the slot, with no suit on, only changes its picture.
//
// Made by FigureHandle; loop thread only.
class ClothesHandle : public DressHandle {
public:
    ClothesHandle();

private:
    std::string slotOf(const std::string& code) const override;
    bool pictureOnly(const Change& change) const override;
    void queueOthers(const Change& change, const std::string& filePath) override;
    void swap(const Change& change, const std::shared_ptr<rt::Node>& model) override;
};

}  // namespace tovira
