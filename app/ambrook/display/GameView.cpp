/*
 * Fits the design area to the screen when the view is put on the stage, and publishes the scale
 * and margins through App. It also drives the first load of the record: userdataConfig() opens the
 * store and waits for a select, then onFirstSelect() either goes on to dataReady() or inserts the
 * defaults and waits for the read-back. dbUpdata() does nothing until userdataConfig() has made
 * the store.
 */
#include "app/ambrook/display/GameView.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/core/JDebuger.h"

#include "runtime/display/Stage.h"

namespace tovira {

GameView::ScreenFit GameView::fitScreen(double sw, double sh, double gw, double gh)
{
    ScreenFit fit;
    // The smaller ratio wins, so the whole design area stays visible and the other axis gets the
    // margin. A 1080 x 2160 screen with a 640 x 960 design gives 1.6875 against 2.25: scale
    // 1.6875, offsetY (1280 - 960) / 2 = 160.
    if (sw / gw < sh / gh) {
        fit.scale = sw / gw;
        fit.offsetY = (sh / fit.scale - gh) / 2;
    } else {
        fit.scale = sh / gh;
        fit.offsetX = (sw / fit.scale - gw) / 2;
    }
    return fit;
}

GameView::GameView()
{
    // Connected first, so the fit runs before the root view's own start-up listener.
    addedToStage_ = on("addedToStage", [this](rt::Event&) {
        if (rt::Stage* s = stage())
            fitToStage(*s);
    });
}

GameView::~GameView() = default;

void GameView::fitToStage(rt::Stage& s)
{
    // The design size is fixed once, also across later rotations.
    if (fitted_)
        return;
    fitted_ = true;
    game_width = static_cast<int>(s.stageWidth());
    game_height = static_cast<int>(s.stageHeight());
    const int sw = s.screenWidth();
    const int sh = s.screenHeight();
    const ScreenFit fit = fitScreen(sw, sh, game_width, game_height);
    App::SCENE_SCALE = fit.scale;
    App::OFFSETX = fit.offsetX;
    App::OFFSETY = fit.offsetY;
    App::SCENE_WIDTH = sw;
    App::SCENE_HEIGHT = sh;
}

void GameView::userdataConfig(std::string stem, std::vector<std::string> names, std::vector<std::string> types,
                              std::vector<nlohmann::json> defaults)
{
    // Copied before names is moved into the store below.
    columns_ = names;
    allSelected_.disconnect();
    db = std::make_shared<DataBaseOperator>(std::move(stem), std::move(names), std::move(types), std::move(defaults));
    allSelected_ = db->on(DataBaseOperator::ALL_SELECTED, [this](rt::Event&) { onFirstSelect(); });
}

void GameView::onFirstSelect()
{
    // Each later write raises the same event through its read-back, so the listener must go or
    // start-up would run again.
    allSelected_.disconnect();
    const auto& rows = DataBaseOperator::recordDatas;
    if (rows && !rows->empty()) {
        dataReady();
        return;
    }
    // First run: one row of defaults, then its own select brings it in.
    allSelected_ = db->on(DataBaseOperator::ALL_SELECTED, [this](rt::Event&) {
        allSelected_.disconnect();
        dataReady();
    });
    // Called after the new listener is in place, so the read-back finds it.
    db->insert();
}

void GameView::dbUpdata()
{
    if (!db)
        return;
    db->updata();
    // The write is only queued at this point, so the lines show the values being sent, not what
    // was read back.
    const auto& rows = DataBaseOperator::recordDatas;
    if (!rows || rows->empty())
        return;
    const nlohmann::json& row = rows->front();
    std::vector<std::string> shown = {"Id"};
    shown.insert(shown.end(), columns_.begin(), columns_.end());
    for (const std::string& name : shown) {
        // The password never reaches any log.
        if (name == "password" || !row.contains(name))
            continue;
        App::trace(name + ":" + JDebuger::textOf(row.at(name)));
    }
}

}  // namespace tovira
