/*
 * Wraps a motion code in a newly allocated record per call.
 */
#include "app/vo/BackVo.h"

namespace tovira {

std::shared_ptr<MotionVO> BackVo::backToMotionVO(std::string motionCode)
{
    auto vo = std::make_shared<MotionVO>();
    vo->id = std::move(motionCode);
    return vo;
}

}  // namespace tovira
