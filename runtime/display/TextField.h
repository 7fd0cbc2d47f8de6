#pragma once

#include "runtime/display/DisplayObject.h"
#include "runtime/display/TextFormat.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _PangoLayout PangoLayout;

namespace rt {

enum class TextFieldType { Dynamic, Input };
enum class AutoSize { None, Left };

// A box of text laid out by pango. The text sits 2 units inside the box on each
// side (the gutter); with AutoSize::Left the box follows the text, growing to
// the right (or, with wordWrap, downwards). Indices and lengths count code points.
// Input fields take the focus on a press, edit at the caret with typing
// (refused past maxChars) and raise "change" after every user edit.
// textWidth / textHeight are pango's logical extents.
class TextField : public DisplayObject {
public:
    TextField();
    ~TextField() override;

    const std::string& text() const { return text_; }
    void setText(std::string utf8);  // resets the ranges to the default format
    void appendText(std::string_view utf8);
    int length() const;

    TextFieldType type() const { return type_; }
    void setType(TextFieldType t);
    AutoSize autoSize() const { return autoSize_; }
    void setAutoSize(AutoSize a);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool v);
    bool multiline() const { return multiline_; }
    void setMultiline(bool v) { multiline_ = v; }
    bool selectable() const { return selectable_; }
    void setSelectable(bool v) { selectable_ = v; }
    bool displayAsPassword() const { return password_; }
    void setDisplayAsPassword(bool v);
    bool embedFonts() const { return embedFonts_; }
    void setEmbedFonts(bool v) { embedFonts_ = v; }
    // Most code points the user may type (0 = no limit); text set by code is not cut.
    int maxChars() const { return maxChars_; }
    void setMaxChars(int n) { maxChars_ = n < 0 ? 0 : n; }

    const TextFormat& defaultTextFormat() const { return defaultFormat_; }
    void setDefaultTextFormat(const TextFormat& f);
    // Applies to [begin, end) of the present text; -1 for both = all of it.
    void setTextFormat(const TextFormat& f, int begin = -1, int end = -1);
    // The effective format of the character at index.
    TextFormat formatAt(int index) const;
    std::uint32_t textColor() const;
    void setTextColor(std::uint32_t rgb);

    double textWidth() const;
    double textHeight() const;
    // The box (not a scale).
    void setWidth(double w) override;
    void setHeight(double h) override;
    double boxWidth() const { return boxW_; }
    double boxHeight() const { return boxH_; }

    void setSelection(int begin, int end);
    int caretIndex() const { return caret_; }
    int selectionBeginIndex() const { return selBegin_; }
    int selectionEndIndex() const { return selEnd_; }

    // User editing, as the stage applies it; each raises "change" when it edits.
    bool insertText(std::string_view utf8);
    void deleteBackward();
    void deleteForward();
    void moveCaret(int delta);
    void moveCaretTo(int index);
    // The caret index nearest a point in local space.
    int indexAtPoint(Point local) const;
    bool hasFocus() const { return focused_; }

    void paintContent(cairo_t* cr, double alpha) const override;

protected:
    bool interactive() const override { return true; }
    bool hitContent(Point local) const override;
    Rect contentBounds() const override { return {0, 0, boxW_, boxH_}; }

private:
    friend class Stage;
    struct Run {
        int begin;
        int end;
        TextFormat format;
    };

    PangoLayout* layout() const;
    void changed();
    void applyAutoSize();
    std::string shownText() const;
    // Where the text block starts in the box (gutter plus alignment).
    double textLeft() const;
    void replaceRange(int begin, int end, std::string_view utf8);
    void setFocused(bool f);
    // The IME's text being composed, shown underlined at the caret; not part of text().
    void setComposition(std::string utf8);

    std::string text_;
    std::string composition_;
    TextFieldType type_ = TextFieldType::Dynamic;
    AutoSize autoSize_ = AutoSize::None;
    bool wordWrap_ = false;
    bool multiline_ = false;
    bool selectable_ = true;
    bool password_ = false;
    bool embedFonts_ = false;
    int maxChars_ = 0;
    TextFormat defaultFormat_;
    std::vector<Run> runs_;
    double boxW_ = 100;
    double boxH_ = 100;
    int caret_ = 0;
    int selBegin_ = 0;
    int selEnd_ = 0;
    bool focused_ = false;
    mutable PangoLayout* layout_ = nullptr;
    mutable bool layoutStale_ = true;
    mutable unsigned fontGeneration_ = 0;
};

}  // namespace rt
