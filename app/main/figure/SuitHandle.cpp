/*
 * Puts a suit on the avatar and keeps the shoe, upper and lower slots consistent with it. handle()
 * works out the code and loads what is missing, schedule() waits, and swap() changes App::bodys
 * and the worn dress together, then saves. The suit number decides about shoes in both handle()
 * and swap(), so the two tests against kShoesFrom have to agree.
 */
#include "app/main/figure/SuitHandle.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "app/main/figure/CommonHandle.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "runtime/scene3d/Node.h"

#include <algorithm>
#include <cctype>

namespace tovira {

int SuitHandle::suitNumber(const std::string& code)
{
    // A code ending in "0012" gives 12 and one ending in "5001" gives 5001. Exactly four digits
    // reach stoi, so it can neither throw nor overflow.
    if (code.size() < 4)
        return -1;
    const std::string digits = code.substr(code.size() - 4);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return -1;
    return std::stoi(digits);
}

void SuitHandle::handle(const std::string& chosen, const std::string& filePath)
{
    // Rejected before anything is cancelled, so a bad code leaves a change in progress and the
    // motion alone.
    if (suitNumber(chosen) < 0) {
        JDebuger::trace("SuitHandle: ignoring " + chosen);
        return;
    }
    timer_.cancel();
    queue_.clear();
    AvatarUtils::stopMotion();
    const std::string s = CommonHandle::sexLetter();
    // Choosing the worn suit takes it off, which means wearing the bare body, number 0.
    const std::string code = App::me_info->suit == chosen ? s + "suit_0000" : chosen;
    code_ = code;
    filePath_ = filePath;
    CommonHandle::init();
    CommonHandle::loadm3d(code, filePath);
    // Suit 12 with no shoes on also needs the bare feet, which swap() takes from the cache; suit
    // 5001 brings its own.
    if (suitNumber(code) < kShoesFrom && !App::bodys["shoe"])
        CommonHandle::loadm3d(s + "shoe_0000", filePath);
    if (!CommonHandle::isNeedLoadf3d) {
        delay_ = kCachedDelayMs;
        schedule(code);
        return;
    }
    MainView::addProgressBar();
    delay_ = kDownloadDelayMs;
    auto self = shared_from_this();
    queue_ = CommonHandle::download([](int percent) { MainView::progressValue(percent); },
                                    [self, code] { self->schedule(code); });
}

void SuitHandle::schedule(const std::string& code)
{
    queue_.clear();
    auto self = shared_from_this();
    if (!App::loop) {
        swap(code);
        return;
    }
    timer_ = App::loop->setTimeout(delay_, [self, code] { self->swap(code); });
}

void SuitHandle::swap(const std::string& code)
{
    const std::string s = CommonHandle::sexLetter();
    auto model = CommonHandle::cached(code);
    if (!model) {
        CommonHandle::loadFailed("no model " + code);
        return;
    }
    const bool includesShoes = suitNumber(code) >= kShoesFrom;
    RoleVO& info = *App::me_info;
    // Has to be asked before the new suit goes on: an empty suit slot means separate upper and
    // lower parts may be worn, and they come off.
    if (!App::bodys["suit"]) {
        CommonHandle::removePart("yifu");
        CommonHandle::removePart("kuzi");
    }
    // Shoes change in two of the four cases: worn shoes come off for suit 5001 and up, and bare
    // feet go on for a lower number when none are worn. Otherwise the shoes stay.
    if (App::bodys["shoe"] && includesShoes) {
        CommonHandle::removePart("shoe");
        info.shoe = "0";
    } else if (!App::bodys["shoe"] && !includesShoes) {
        CommonHandle::putOn("shoe", CommonHandle::cached(s + "shoe_0000"));
        info.shoe = s + "shoe_0000";
    }
    CommonHandle::putOn("suit", model);
    CommonHandle::play_motionTemp();
    // Both are set to "0" along with the new suit, so the saved dress does not name a suit and
    // separate clothes at once.
    info.yifu = "0";
    info.kuzi = "0";
    info.suit = code;
    MainView::removeProgressBar();
    CommonHandle::saveDress();
    if (UIMain::recordFlag("isGuide"))
        MainView::showGuide(4);
}

}  // namespace tovira
