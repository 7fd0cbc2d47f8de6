/*
 * Returns the static sign-in profile to its unset state.
 */
#include "app/data/PersonalData.h"

namespace tovira {

void PersonalData::reset()
{
    sex.reset();
    initDress = nullptr;
}

}  // namespace tovira
