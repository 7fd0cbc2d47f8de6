#pragma once

#include "app/vo/MotionVO.h"

#include <memory>
#include <string>

namespace tovira {

class BackVo {
public:
    BackVo() = delete;

    // A new record whose id is the code, unchanged.
    static std::shared_ptr<MotionVO> backToMotionVO(std::string motionCode);
};

}  // namespace tovira
