#include "app/main/status/EnterPhotoHandle.h"

#include "app/App.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"

namespace tovira {

EnterPhotoHandle::EnterPhotoHandle(MainScene& mainScene) : mainScene_(mainScene) {}

void EnterPhotoHandle::init()
{
    if (auto main = MainView::uiMain())
        show_ = main->on("Show", [this](rt::Event&) { show(); });
}

void EnterPhotoHandle::show()
{
    App::trace("EnterPhotoHandle: \"Show\" heard; the photo flow is not built yet, the avatar stays as it is");
}

}  // namespace tovira
