/*
 * Builds the personal-information form from a table, top to bottom, in the constructor. Each input
 * line copies its content into one of the screen's strings at every "change", and the accessors
 * read those strings, not the lines. No handler is connected to the two buttons here.
 */
#include "app/views/account/UIEmailEdit.h"

#include "app/ambrook/display/GameView.h"
#include "app/views/account/UILoginButton.h"
#include "app/views/comp/TitleText.h"
#include "app/views/comp/UIOptionBtn.h"
#include "app/views/comp/UITextInput.h"

#include "runtime/display/MovieClip.h"

namespace tovira {

namespace {

constexpr double kFirstY = 160;
constexpr double kGap = 10;

}  // namespace

UIEmailEdit::UIEmailEdit()
{
    setName("UIEmailEdit");
    const double w = GameView::game_width;
    addChild(std::make_shared<UIMenuBack>("个人信息编辑"));

    struct Item {
        const char* name;
        const char* title;  // null: a button with `caption`
        bool masked;
        int maxChars;
        std::string* value;
        const char* caption;
    };
    // The order of the entries is the order on the screen. The value pointers lead to members of
    // this screen, so they outlive this local table.
    const Item items[] = {
        {"email", "新邮箱：", false, 100, &email_, nullptr},
        {"pw", "登陆密码：", true, 16, &pw_, nullptr},
        {"emailBtn", nullptr, false, 0, nullptr, "修改邮箱确认"},
        {"oldPw", "原始密码：", true, 16, &oldPw_, nullptr},
        {"newPw1", "新密码：", true, 16, &newPw1_, nullptr},
        {"newPw2", "新密码确认：", true, 16, &newPw2_, nullptr},
        {"passwordBtn", nullptr, false, 0, nullptr, "修改密码确认"},
    };
    double y = kFirstY;
    for (const Item& item : items) {
        if (!item.title) {
            auto button = std::make_shared<UILoginButton>(item.caption);
            button->setName(item.name);
            button->setX((w - button->width()) / 2);
            button->setY(y);
            y += button->height() + kGap;
            addChild(button);
            continue;
        }
        auto line = std::make_shared<UITextInput>(std::make_shared<TitleText>(item.title), "", item.masked, item.maxChars);
        line->setName(item.name);
        // Centred by the background's width, not the width of the whole line.
        line->setX((w - line->background().width()) / 2);
        line->setY(y);
        y += line->height() + kGap;
        UITextInput* raw = line.get();
        // The handler takes copies of the pointers, since the table is gone when it runs. It holds
        // the line by a plain pointer, because a shared one stored in the line's own listener
        // would keep the line alive.
        connections_.emplace_back(line->on("change", [raw, value = item.value](rt::Event&) { *value = raw->content(); }));
        addChild(line);
    }
    addChild(back_.button);
}

UIEmailEdit::~UIEmailEdit() = default;

}  // namespace tovira
