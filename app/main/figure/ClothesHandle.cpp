/*
 * Supplies the slot rules that DressHandle calls in order: slotOf, pictureOnly, queueOthers, and
 * swap once the models are in. queueOthers and swap build the same part names separately, one to
 * load them and one to find them in the cache. Change those names in both places, or swap finds no
 * model.
 */
#include "app/main/figure/ClothesHandle.h"

#include "app/App.h"
#include "app/main/figure/CommonHandle.h"
#include "runtime/scene3d/Node.h"

namespace tovira {

namespace {

std::string otherSlot(const std::string& slot)
{
    return slot == "yifu" ? "kuzi" : "yifu";
}

}  // namespace

ClothesHandle::ClothesHandle() : DressHandle("ClothesHandle") {}

std::string ClothesHandle::slotOf(const std::string& code) const
{
    // "fyifu_0012" gives "yifu". FigureHandle lets through only codes of five characters or more,
    // so the four are there.
    return code.substr(1, 4);
}

bool ClothesHandle::pictureOnly(const Change& change) const
{
    const auto part = App::bodys[change.slot];
    return !change.overSuit && change.variant && part && part->name() == change.model;
}

void ClothesHandle::queueOthers(const Change& change, const std::string& filePath)
{
    if (!change.overSuit)
        return;
    const std::string s = CommonHandle::sexLetter();
    CommonHandle::loadm3d(s + otherSlot(change.slot) + "_0000", filePath);
    if (change.noShoes)
        CommonHandle::loadm3d(s + "shoe_0000", filePath);
}

void ClothesHandle::swap(const Change& change, const std::shared_ptr<rt::Node>& model)
{
    const std::string s = CommonHandle::sexLetter();
    const std::string other = otherSlot(change.slot);
    RoleVO& info = *App::me_info;
    // With the letter "f" and the slot "yifu", "fkuzi_0000" fills the place the suit leaves empty.
    if (change.overSuit) {
        const std::string bareOther = s + other + "_0000";
        CommonHandle::removePart("suit");
        CommonHandle::putOn(other, CommonHandle::cached(bareOther));
        CommonHandle::putOn(change.slot, model);
        if (change.noShoes) {
            CommonHandle::putOn("shoe", CommonHandle::cached(s + "shoe_0000"));
            info.shoe = s + "shoe_0000";
        }
        *CommonHandle::slot(other) = bareOther;
    } else {
        CommonHandle::putOn(change.slot, model);
    }
    *CommonHandle::slot(change.slot) = change.code;
    info.suit = "0";
}

}  // namespace tovira
