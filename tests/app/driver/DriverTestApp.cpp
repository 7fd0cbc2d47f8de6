// The product's start-up with a small root of its own, for the driver's tests:
// a button, a cover, text fields, a draggable box, gestures, focus events, two
// downloads whose completion order shows, and exit codes on keys.
#include "app/App.h"
#include "app/AppMain.h"
#include "app/ambrook/ui/Toast.h"

#include "runtime/core/Loop.h"
#include "runtime/display/GestureEvent.h"
#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/io/HttpClient.h"

#include <memory>
#include <string>

namespace {

std::shared_ptr<rt::Sprite> box(const char* name, double x, double y, double w, double h, std::uint32_t rgb,
                                double alpha = 1)
{
    auto s = std::make_shared<rt::Sprite>();
    s->setName(name);
    s->graphics().beginFill(rgb, alpha);
    // The rectangle starts at the sprite's own origin and x and y place it in its parent, so x()
    // and y() read later as the box's top left corner.
    s->graphics().drawRect(0, 0, w, h);
    s->setX(x);
    s->setY(y);
    return s;
}

std::shared_ptr<rt::TextField> field(const char* name, double x, double y)
{
    auto f = std::make_shared<rt::TextField>();
    f->setName(name);
    f->setX(x);
    f->setY(y);
    f->setWidth(400);
    f->setHeight(40);
    return f;
}

// Holds named widgets and wires them so that each input leaves a visible trace: a text, a moved
// box, a cover switched on or off, or an exit code. The constructor connects what belongs to the
// root and its children; onStage() connects what belongs to the stage, which the root cannot reach
// until it has been added. App::loop must exist before a root is made, since the constructor sets
// a timer on it.
class DriverTestRoot : public rt::Sprite {
public:
    DriverTestRoot()
    {
        setName("DriverTestRoot");
        auto ok = box("okBtn", 100, 100, 200, 80, 0xFF0000);
        auto drag = box("dragBox", 400, 100, 80, 80, 0x0000FF);
        auto fetch = box("fetchBtn", 100, 600, 200, 80, 0x00FF00);
        status_ = field("status", 100, 200);
        auto name = field("nameInput", 100, 300);
        name->setType(rt::TextFieldType::Input);
        auto pass = field("passInput", 100, 360);
        pass->setDisplayAsPassword(true);
        pass->setText("secret");
        order_ = field("order", 100, 700);
        auto timerText = field("timerText", 100, 800);
        auto hidden = box("hiddenBox", 0, 0, 10, 10, 0x000000);
        hidden->setVisible(false);
        cover_ = box("progressBar", 0, 0, 640, 960, 0x000000, 0.5);
        cover_->setVisible(false);
        // cover_ comes last in the list and so follows the other widgets in child order.
        for (auto child : std::initializer_list<std::shared_ptr<rt::DisplayObject>>{
                 ok, drag, fetch, status_, name, pass, order_, timerText, hidden, cover_})
            addChild(child);

        connections_.push_back(ok->on("click", [this](rt::Event&) {
            status_->setText("taps " + std::to_string(++taps_));
            tovira::Toast("tapped", *this, 640, 960, 0, 500);
        }));
        // The lambda takes a plain pointer, because the box already lives as a child of this root
        // and the handler is stored in the root's own connections_.
        connections_.push_back(drag->on("mouseDown", [d = drag.get()](rt::Event&) { d->startDrag(); }));
        connections_.push_back(drag->on("mouseUp", [this, d = drag.get()](rt::Event&) {
            d->stopDrag();
            // The casts drop the fraction, so a box left at 412.9, 130.2 is reported as "dragBox
            // at 412,130".
            status_->setText("dragBox at " + std::to_string(static_cast<int>(d->x())) + ","
                             + std::to_string(static_cast<int>(d->y())));
        }));
        connections_.push_back(fetch->on("click", [this](rt::Event&) { download(); }));
        connections_.push_back(on("gestureZoom", [this](rt::Event& e) {
            // std::to_string writes six decimals; cutting to four characters turns 1.5 from
            // "1.500000" into "1.50", and 10.25 into "10.2".
            status_->setText("zoom " + std::to_string(static_cast<rt::GestureEvent&>(e).scaleX()).substr(0, 4));
        }));
        connections_.push_back(on("gestureRotate", [this](rt::Event& e) {
            status_->setText("rotate " + std::to_string(static_cast<int>(static_cast<rt::GestureEvent&>(e).rotation())));
        }));
        connections_.push_back(on("addedToStage", [this](rt::Event&) { onStage(); }));
        // Half a second after construction the text turns to "ready", which gives a test something
        // to wait for. The callback holds a plain pointer to the field, so it must not run once
        // the root is gone.
        timer_ = tovira::App::loop->setTimeout(500, [t = timerText.get()] { t->setText("ready"); });
    }

    // Cancels before the base class lets go of the children, among them the field that the timer's
    // callback points to.
    ~DriverTestRoot() override { timer_.cancel(); }

private:
    // Runs from "addedToStage", when stage() can be dereferenced.
    void onStage()
    {
        rt::Stage& s = *stage();
        connections_.push_back(s.on("keyDown", [this](rt::Event& e) {
            const int code = static_cast<rt::KeyboardEvent&>(e).keyCode();
            // Menu flips the cover, so a second press uncovers the widgets again; Search ends the
            // loop with exit code 5.
            if (code == rt::keys::Menu)
                cover_->setVisible(!cover_->visible());
            else if (code == rt::keys::Search)
                tovira::App::loop->requestExit(5);
        }));
        connections_.push_back(s.on("activate", [this](rt::Event&) { status_->setText("active"); }));
        connections_.push_back(s.on("deactivate", [this](rt::Event&) { status_->setText("inactive"); }));
    }

    // Two downloads issued back to back; their completions write their names in
    // the order they run.
    void download()
    {
        order_->setText("");
        for (const char* file : {"first.txt", "second.txt"}) {
            rt::HttpCallbacks cb;
            // Capturing the bare pointer is enough, since both names are string literals and
            // outlive the request. If the second download ends first, the field reads "second.txt
            // first.txt".
            cb.onComplete = [this, file](const rt::HttpResponse&) {
                order_->setText(order_->text().empty() ? std::string(file) : order_->text() + " " + file);
            };
            transfers_.push_back(tovira::App::http->send(rt::HttpRequest::get(tovira::App::WEB_PATH + file), cb));
        }
    }

    std::shared_ptr<rt::TextField> status_;
    std::shared_ptr<rt::TextField> order_;
    std::shared_ptr<rt::Sprite> cover_;
    int taps_ = 0;
    rt::TimerHandle timer_;
    // Members are destroyed in reverse order, so the transfers and connections go before the text
    // fields and the cover that their callbacks use. Keep them declared below those.
    std::vector<rt::ScopedConnection> connections_;
    std::vector<rt::HttpTransfer> transfers_;
};

}  // namespace

int main(int argc, char** argv)
{
    // The root is handed over as a factory because its constructor uses App::loop, which an object
    // built here would need before runApp has started.
    return tovira::runApp(argc, argv, [] { return std::make_shared<DriverTestRoot>(); });
}
