/*
 * Turns the drawn text page into a working editor: it finds the named parts in the art, rearranges
 * the text field and adds colour swatches. Taps on the text and colour buttons are passed to the
 * main screen, whose results are expected back through the setters. Text and direction changes and
 * deletion are raised as events, while colour setters only update the shared values and the
 * swatches. Each new editor starts from the shared direction and colours.
 */
#include "app/views/caption/UITextEditor.h"

#include "app/ambrook/events/ParamEvent.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "app/views/comp/Theme.h"
#include "app/views/comp/UIToggleSwitch.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

#include <stdexcept>

namespace tovira {

namespace {

// Fails at once with the part's name when the art has no child of that name and type, so callers
// can use the reference unchecked.
template <class T>
T& artChild(const rt::MovieClip& art, const char* name)
{
    auto* found = art.child<T>(name);
    if (!found)
        throw std::runtime_error(std::string("UITextEditor: the art has no \"") + name + "\"");
    return *found;
}

}  // namespace

// Changes only the shared values; an editor already open keeps its painted swatches and switch
// position.
void UITextEditor::reset()
{
    direct = HORIZONTAL;
    fillColor = 0x000000;
    lineColor = 0xFFFFFF;
}

void UITextEditor::showTextOrHint(rt::TextField& field, const std::string& text)
{
    field.setText(text.empty() ? kHint : text);
    field.setTextColor(text.empty() ? kHintColor : 0x000000);
}

UITextEditor::UITextEditor(const std::string& text) : art_(Theme::symbol("TextEditor"))
{
    setName("UITextEditor");
    const int frame = Theme::frame();
    art_->setName("TextEditor");
    art_->gotoAndStop(frame);
    addChild(art_);
    for (const char* button : {"colorBtn1", "colorBtn2", "deleteBtn"}) {
        auto& b = artChild<rt::MovieClip>(*art_, button);
        b.gotoAndStop(frame);
        b.setMouseChildren(false);
    }

    auto& field = artChild<rt::TextField>(*art_, "txtInput");
    // Takes shared ownership before the field leaves the art, which may hold its only other
    // reference.
    input_ = std::static_pointer_cast<rt::TextField>(field.shared_from_this());
    // The field lies over the text area: inside it, a tap on the text is the area's.
    auto& area = artChild<rt::MovieClip>(*art_, "txtArea");
    area.setMouseChildren(false);
    art_->removeChild(input_.get());
    // Converts to the area's coordinates: a field at x 130 with the area at x 100 moves to 30 and
    // stays in place on screen, provided the area is not scaled.
    input_->setX(input_->x() - area.x());
    input_->setY(input_->y() - area.y());
    area.addChild(input_);
    input_->setMaxChars(kMaxChars);
    // On a phone the field only shows; typing happens in the entry panel.
    input_->setSelectable(false);
    input_->setMouseEnabled(false);
    showTextOrHint(*input_, text);

    toggle_ = UIToggleSwitch::makeCaptionDirection(*art_, [this](UIToggleSwitch&, int position) {
        // Stored before the event, so a listener that lays out the caption reads the new
        // direction.
        direct = position;
        raise("txtDirectChanged");
    });
    toggle_->setToggle(direct);

    fillSwatch_ = makeSwatch("fillSwatch", "colorBtn1");
    lineSwatch_ = makeSwatch("lineSwatch", "colorBtn2");
    paint(*fillSwatch_, fillColor);
    paint(*lineSwatch_, lineColor);

    // The main screen is looked up at each tap, and a tap without one does nothing.
    listening_.emplace_back(area.on("click", [](rt::Event&) {
        if (auto main = MainView::uiMain())
            main->showTxtEnter();
    }));
    listening_.emplace_back(artChild<rt::MovieClip>(*art_, "colorBtn1").on("click", [](rt::Event&) {
        if (auto main = MainView::uiMain())
            main->changeTxtColor(1);
    }));
    listening_.emplace_back(artChild<rt::MovieClip>(*art_, "colorBtn2").on("click", [](rt::Event&) {
        if (auto main = MainView::uiMain())
            main->changeTxtColor(2);
    }));
    listening_.emplace_back(
        artChild<rt::MovieClip>(*art_, "deleteBtn").on("click", [this](rt::Event&) { onDelete(); }));
}

UITextEditor::~UITextEditor() = default;

std::shared_ptr<rt::Sprite> UITextEditor::makeSwatch(const char* name, const char* button)
{
    const auto& b = artChild<rt::MovieClip>(*art_, button);
    auto swatch = std::make_shared<rt::Sprite>();
    swatch->setName(name);
    swatch->setMouseEnabled(false);
    // Sits `kSwatchInset` from the button's right edge: a button at x 100, 200 wide, gives 100 +
    // 200 - 20 - 30 = 250. The swatch is a child of the editor, so this relies on the art staying
    // at the editor's origin.
    swatch->setX(b.x() + b.width() - kSwatchInset - kSwatchSize);
    swatch->setY(b.y() + (b.height() - kSwatchSize) / 2);
    addChild(swatch);
    return swatch;
}

void UITextEditor::paint(rt::Sprite& swatch, std::uint32_t rgb)
{
    // Without clearing, each repaint would add another square to the drawing.
    swatch.graphics().clear();
    swatch.graphics().beginFill(rgb);
    swatch.graphics().drawRect(0, 0, kSwatchSize, kSwatchSize);
    swatch.graphics().endFill();
}

void UITextEditor::setTxt(const std::string& text)
{
    input_->setText(text);
    // The field may still be grey from the hint.
    input_->setTextColor(0x000000);
    commit();
}

void UITextEditor::setFillColor(std::uint32_t rgb)
{
    // Drops the bits above 24, so 0xFF102030 becomes 0x102030.
    fillColor = rgb & 0xFFFFFF;
    paint(*fillSwatch_, fillColor);
}

void UITextEditor::setLineColor(std::uint32_t rgb)
{
    lineColor = rgb & 0xFFFFFF;
    paint(*lineSwatch_, lineColor);
}

void UITextEditor::commit()
{
    // An empty field leaves the caption as it is.
    if (input_->text().empty())
        return;
    auto keep = shared_from_this();
    ParamEvent e("txtChange", nlohmann::json{{"text", input_->text()}});
    dispatchEvent(e);
}

void UITextEditor::onDelete()
{
    // Bypasses `commit`, so deleting raises no "txtChange".
    input_->setText("");
    raise("txtDelete");
}

void UITextEditor::raise(const char* type)
{
    // Needs a shared owner, so this cannot be called before construction has finished.
    auto keep = shared_from_this();
    rt::Event e(type);
    dispatchEvent(e);
}

}  // namespace tovira
