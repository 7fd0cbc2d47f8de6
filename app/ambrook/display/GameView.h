#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace rt {
class Stage;
}

namespace tovira {

class DataBaseOperator;

// The root display shell: the root view of the application extends it. It owns
// the design size every screen is laid out in, fits that design area to the
// screen when it is put on the stage, and carries the glue by which the root
// view opens and writes the local record.
// Threads: the loop thread only.
class GameView : public rt::Sprite {
public:
    // Design size: the stage's own size when the shell was put on the stage.
    static inline int game_width = 0;
    static inline int game_height = 0;
    // Set by the root view at construction; every screen assumes true.
    static inline bool isAndroid = false;

    // The screen fit of a sw x sh pixel screen for a gw x gh design area:
    // the uniform scale and the margins in design units.
    struct ScreenFit {
        double scale = 1;
        double offsetX = 0;
        double offsetY = 0;
    };
    static ScreenFit fitScreen(double sw, double sh, double gw, double gh);

    GameView();
    ~GameView() override;

protected:
    // Opens the local record store "<stem>.db" with the given columns; once its
    // one row exists and is loaded, dataReady() is called (once).
    void userdataConfig(std::string stem, std::vector<std::string> names, std::vector<std::string> types,
                        std::vector<nlohmann::json> defaults);
    // The hook the root view overrides to go on with start-up.
    virtual void dataReady() {}
    // Writes row 0 back, then lists its columns (not the password) on the
    // diagnostic output, one "name:value" line each.
    void dbUpdata();

    std::shared_ptr<DataBaseOperator> db;

private:
    // Runs when the shell is first put on a stage, before anything is laid out.
    void fitToStage(rt::Stage& stage);
    void onFirstSelect();

    std::vector<std::string> columns_;
    bool fitted_ = false;
    rt::ScopedConnection addedToStage_;
    rt::ScopedConnection allSelected_;
};

}  // namespace tovira
