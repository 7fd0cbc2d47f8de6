/*
 * Supplies the shoe-specific steps that DressHandle calls. When the change is marked noShoes, the
 * bare body "suit_0000" is queued with the shoes and goes on before them, so the dress records
 * both.
 */
#include "app/main/figure/ShoeHandle.h"

#include "app/App.h"
#include "app/main/figure/CommonHandle.h"
#include "runtime/scene3d/Node.h"

namespace tovira {

ShoeHandle::ShoeHandle() : DressHandle("ShoeHandle") {}

std::string ShoeHandle::slotOf(const std::string&) const
{
    return "shoe";
}

bool ShoeHandle::pictureOnly(const Change& change) const
{
    // Only a variant whose model name equals the worn node's name can keep the mesh and change its
    // picture.
    const auto worn = App::bodys["shoe"];
    return worn && change.variant && worn->name() == change.model;
}

void ShoeHandle::queueOthers(const Change& change, const std::string& filePath)
{
    if (change.noShoes)
        CommonHandle::loadm3d(CommonHandle::sexLetter() + "suit_0000", filePath);
}

void ShoeHandle::swap(const Change& change, const std::shared_ptr<rt::Node>& model)
{
    const std::string s = CommonHandle::sexLetter();
    if (change.noShoes) {
        CommonHandle::putOn("suit", CommonHandle::cached(s + "suit_0000"));
        App::me_info->suit = s + "suit_0000";
    }
    CommonHandle::putOn("shoe", model);
    App::me_info->shoe = change.code;
}

}  // namespace tovira
