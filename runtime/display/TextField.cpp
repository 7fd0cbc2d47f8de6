/*
 * Lays out formatted text with pango, paints it with cairo and applies the user's edits. text_ is
 * UTF-8, while caret, selection and format runs count code points, so byteOffset() converts
 * wherever pango or the string needs bytes. The setters here that affect the layout end in
 * changed(), which marks the cached layout stale and measures an auto-sized box again; layout()
 * rebuilds on the next use. An IME composition stays out of text_ and is merged in by shownText(),
 * which layout, hit testing and caret painting share.
 */
#include "runtime/display/TextField.h"

#include "runtime/display/FontSetup.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <set>

namespace rt {

namespace {

// Margin between the box and the text on each side, so an auto-sized box is the text's size plus
// 4.
constexpr double kGutter = 2;

// Bytes of the form 10xxxxxx continue a UTF-8 sequence and aren't counted: C3 A9 is two bytes but
// one code point.
int codePointCount(std::string_view s)
{
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// Byte offset of code point `index` (clamped to the end).
std::size_t byteOffset(std::string_view s, int index)
{
    // For the bytes 61 C3 A9 62, index 2 gives offset 3. An index past the last code point, or a
    // negative one, finds no match and gives the size.
    int n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == index)
                return i;
            ++n;
        }
    }
    return s.size();
}

// The first `count` code points of s.
std::string_view firstCodePoints(std::string_view s, int count) { return s.substr(0, byteOffset(s, count)); }

// The bottom layer of formatAt(). It sets the fields that callers there dereference without a
// check.
const TextFormat& baseFormat()
{
    static const TextFormat base{"Times New Roman", 12.0, 0x000000u, false, TextAlign::Left, 0.0};
    return base;
}

// Pango counts attribute ranges in bytes, with the end excluded. The attribute is returned so the
// call can be nested in the insert, which takes ownership.
PangoAttribute* ranged(PangoAttribute* a, std::size_t begin, std::size_t end)
{
    a->start_index = static_cast<guint>(begin);
    a->end_index = static_cast<guint>(end);
    return a;
}

}  // namespace

TextField::TextField() = default;

TextField::~TextField()
{
    if (layout_)
        g_object_unref(layout_);
}

void TextField::setText(std::string utf8)
{
    text_ = std::move(utf8);
    // Runs hold positions in the old text, so the new text starts in the default format.
    runs_.clear();
    const int n = length();
    caret_ = std::min(caret_, n);
    selBegin_ = std::min(selBegin_, n);
    selEnd_ = std::min(selEnd_, n);
    changed();
}

void TextField::appendText(std::string_view utf8)
{
    // Runs never reach past the old length, so the added text shows in the default format. Caret
    // and selection stay where they are.
    text_ += utf8;
    changed();
}

int TextField::length() const { return codePointCount(text_); }

void TextField::setType(TextFieldType t)
{
    type_ = t;
    // The type decides on editing and caret painting but not on the layout, so a repaint is
    // enough.
    invalidate();
}

void TextField::setAutoSize(AutoSize a)
{
    autoSize_ = a;
    changed();
}

void TextField::setWordWrap(bool v)
{
    wordWrap_ = v;
    changed();
}

void TextField::setDisplayAsPassword(bool v)
{
    password_ = v;
    changed();
}

void TextField::setDefaultTextFormat(const TextFormat& f)
{
    defaultFormat_ = f;
    changed();
}

void TextField::setTextFormat(const TextFormat& f, int begin, int end)
{
    const int n = length();
    // A negative begin means the whole text, and a negative end means one character: 3 and -1
    // format the range 3 to 4. The clamps then keep 0 <= begin <= end <= n.
    if (begin < 0) {
        begin = 0;
        end = n;
    } else if (end < 0) {
        end = begin + 1;
    }
    begin = std::clamp(begin, 0, n);
    end = std::clamp(end, begin, n);
    if (begin == 0 && end == n && n == 0) {
        // Nothing to format yet: what is set applies to the whole (future) text, as
        // the common display-list model does for an empty field.
        defaultFormat_ = defaultFormat_.overlaidWith(f);
    } else if (begin < end) {
        // Runs may overlap and their order matters, because formatAt() lays later ones over
        // earlier ones.
        runs_.push_back({begin, end, f});
    }
    changed();
}

// Overlays the base format, the default format and then each run covering the index. With a bold
// run 0 to 5 and a later red run 2 to 4, index 3 is both and index 4 only bold.
TextFormat TextField::formatAt(int index) const
{
    TextFormat f = baseFormat().overlaidWith(defaultFormat_);
    for (const Run& r : runs_)
        if (index >= r.begin && index < r.end)
            f = f.overlaidWith(r.format);
    return f;
}

std::uint32_t TextField::textColor() const { return *formatAt(0).color; }

void TextField::setTextColor(std::uint32_t rgb)
{
    defaultFormat_.color = rgb & 0xFFFFFF;
    // Runs go over the default format, so one with its own colour would otherwise keep it.
    for (Run& r : runs_)
        r.format.color = rgb & 0xFFFFFF;
    changed();
}

std::string TextField::shownText() const
{
    // One mask character per code point keeps the indices of the masked text equal to those of
    // text_.
    std::string shown = password_ ? std::string(static_cast<std::size_t>(length()), '*') : text_;
    if (composition_.empty())
        return shown;
    // A password being composed is as secret as one typed: one mask per code point.
    const std::string composing =
        password_ ? std::string(static_cast<std::size_t>(codePointCount(composition_)), '*') : composition_;
    // The offset is taken in the shown string, because a masked text has other byte offsets than
    // text_.
    shown.insert(byteOffset(shown, caret_), composing);
    return shown;
}

void TextField::setComposition(std::string utf8)
{
    // Input methods may report the same composition again; this saves a new layout.
    if (utf8 == composition_)
        return;
    composition_ = std::move(utf8);
    changed();
}

// Returns the cached layout, still owned by the field, and rebuilds it if it is stale. Callers
// must not keep the pointer, since a new font generation replaces the object.
PangoLayout* TextField::layout() const
{
    PangoContext* ctx = FontSetup::context();
    if (layout_ && fontGeneration_ != FontSetup::generation()) {
        g_object_unref(layout_);
        layout_ = nullptr;
    }
    if (!layout_) {
        layout_ = pango_layout_new(ctx);
        fontGeneration_ = FontSetup::generation();
        layoutStale_ = true;
    }
    if (!layoutStale_)
        return layout_;
    layoutStale_ = false;

    const std::string shown = shownText();
    pango_layout_set_text(layout_, shown.data(), static_cast<int>(shown.size()));

    // Segments of the text where the effective format is constant; an IME
    // composition shows at the caret, so the caret is a cut too.
    const int n = length();
    const int compLen = codePointCount(composition_);
    // Cuts are positions in text_, without the composition; the set sorts them and drops
    // duplicates. Length 10 with a run 2 to 5 gives 0, 2, 5, 10, so three segments.
    std::set<int> cuts{0, n};
    if (compLen > 0)
        cuts.insert(std::clamp(caret_, 0, n));
    for (const Run& r : runs_) {
        cuts.insert(std::clamp(r.begin, 0, n));
        cuts.insert(std::clamp(r.end, 0, n));
    }
    // Maps a position in text_ to the shown text. With the caret at 3 and two composing code
    // points, 2 stays 2 and 3 becomes 5.
    auto shownIndex = [&](int i) { return compLen > 0 && i >= caret_ ? i + compLen : i; };
    // Base font, alignment and leading are set once for the whole layout, and the first
    // character's format supplies them.
    const TextFormat first = formatAt(0);
    PangoFontDescription* base = pango_font_description_new();
    pango_font_description_set_family(base, FontSetup::familyFor(*first.font).c_str());
    // Pango units are 1024 to one, so size 12 becomes 12288. An absolute size isn't scaled by the
    // font resolution.
    pango_font_description_set_absolute_size(base, *first.size * PANGO_SCALE);
    pango_font_description_set_weight(base, *first.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout_, base);
    pango_font_description_free(base);

    PangoAttrList* attrs = pango_attr_list_new();
    for (auto it = cuts.begin(); it != cuts.end() && std::next(it) != cuts.end(); ++it) {
        const int b = *it, e = *std::next(it);
        if (b >= e)
            continue;
        // No run starts or ends between two cuts, so the format at the first index holds for the
        // segment.
        const TextFormat f = formatAt(b);
        // The caret is a cut while composing, so the composition never falls inside a segment and
        // the length e - b holds in the shown text too.
        const std::size_t bb = byteOffset(shown, shownIndex(b)), be = byteOffset(shown, shownIndex(b) + (e - b));
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, FontSetup::familyFor(*f.font).c_str());
        pango_font_description_set_absolute_size(d, *f.size * PANGO_SCALE);
        pango_font_description_set_weight(d, *f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_attr_list_insert(attrs, ranged(pango_attr_font_desc_new(d), bb, be));
        pango_font_description_free(d);
        const std::uint32_t c = *f.color;
        // Pango colours have 16 bits a channel; times 257 maps 0 to 0 and 255 to 65535.
        pango_attr_list_insert(attrs, ranged(pango_attr_foreground_new(static_cast<guint16>(((c >> 16) & 255) * 257),
                                                                       static_cast<guint16>(((c >> 8) & 255) * 257),
                                                                       static_cast<guint16>((c & 255) * 257)),
                                             bb, be));
    }
    if (compLen > 0) {
        const std::size_t cb = byteOffset(shown, caret_), ce = byteOffset(shown, caret_ + compLen);
        // The composition takes the format of the character before the caret, or of index 0 at the
        // start. The loop above leaves its range out.
        const TextFormat f = formatAt(std::max(0, caret_ - 1));
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, FontSetup::familyFor(*f.font).c_str());
        pango_font_description_set_absolute_size(d, *f.size * PANGO_SCALE);
        pango_attr_list_insert(attrs, ranged(pango_attr_font_desc_new(d), cb, ce));
        pango_font_description_free(d);
        const std::uint32_t c = *f.color;
        pango_attr_list_insert(attrs, ranged(pango_attr_foreground_new(static_cast<guint16>(((c >> 16) & 255) * 257),
                                                                       static_cast<guint16>(((c >> 8) & 255) * 257),
                                                                       static_cast<guint16>((c & 255) * 257)),
                                             cb, ce));
        // The underline tells text still being composed from text already entered.
        pango_attr_list_insert(attrs, ranged(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), cb, ce));
    }
    pango_layout_set_attributes(layout_, attrs);
    pango_attr_list_unref(attrs);

    switch (*first.align) {
    case TextAlign::Left:
        pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT);
        break;
    case TextAlign::Center:
        pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER);
        break;
    case TextAlign::Right:
        pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT);
        break;
    }
    pango_layout_set_spacing(layout_, static_cast<int>(*first.leading * PANGO_SCALE));
    if (wordWrap_) {
        // A box 100 wide leaves 96 for the text. The minimum of 1 keeps a tiny box from giving a
        // negative width, which pango reads as no wrapping.
        pango_layout_set_width(layout_, static_cast<int>(std::max(1.0, boxW_ - 2 * kGutter) * PANGO_SCALE));
        // Breaks between words, and inside a word only when it doesn't fit on a line.
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    } else {
        pango_layout_set_width(layout_, -1);
    }
    return layout_;
}

double TextField::textWidth() const
{
    PangoRectangle logical;
    pango_layout_get_extents(layout(), nullptr, &logical);
    if (text_.empty())
        return 0;
    return double(logical.width) / PANGO_SCALE;
}

double TextField::textHeight() const
{
    // An empty layout still has the height of one line, so an auto-sized empty field doesn't
    // collapse.
    PangoRectangle logical;
    pango_layout_get_extents(layout(), nullptr, &logical);
    return double(logical.height) / PANGO_SCALE;
}

void TextField::setWidth(double w)
{
    if (w == boxW_)
        return;
    // With auto-size on and wrapping off, changed() replaces this width with the measured one;
    // with wrapping on it stays and the height follows.
    boxW_ = std::max(0.0, w);
    changed();
}

void TextField::setHeight(double h)
{
    if (h == boxH_)
        return;
    boxH_ = std::max(0.0, h);
    changed();
}

void TextField::changed()
{
    // Must come first, because applyAutoSize() measures through layout() and would otherwise get
    // the old text's size.
    layoutStale_ = true;
    applyAutoSize();
    invalidate();
}

void TextField::applyAutoSize()
{
    if (autoSize_ == AutoSize::None)
        return;
    // Without wrapping the layout doesn't depend on boxW_, so setting it here doesn't make the
    // layout just measured stale. With wrapping the width is given and only the height is derived.
    if (!wordWrap_)
        boxW_ = textWidth() + 2 * kGutter;
    boxH_ = textHeight() + 2 * kGutter;
}

void TextField::setSelection(int begin, int end)
{
    const int n = length();
    selBegin_ = std::clamp(std::min(begin, end), 0, n);
    selEnd_ = std::clamp(std::max(begin, end), 0, n);
    // The caret goes to the end argument even when it is the smaller one: 5 and 2 select 2 to 5
    // with the caret at 2.
    caret_ = std::clamp(end, 0, n);
    invalidate();
}

// Replaces the code points b to e, which must satisfy 0 <= b <= e <= length(), and carries the
// runs along. The public edit methods work out the range and raise "change" themselves.
void TextField::replaceRange(int b, int e, std::string_view utf8)
{
    const int n = codePointCount(utf8);
    const std::size_t bb = byteOffset(text_, b), be = byteOffset(text_, e);
    text_.replace(bb, be - bb, utf8);
    for (Run& r : runs_) {
        // New text takes the format of the character before it.
        const bool coversBefore = r.begin < b && r.end >= b;
        // A start before b stays, one inside the replaced range moves behind the new text, and a
        // later one shifts by the change in length. Replacing 3 to 5 by one code point turns run 2
        // to 6 into 2 to 5, and run 4 to 8 into 4 to 7.
        const int nb = r.begin < b ? r.begin : (r.begin < e ? b + n : r.begin - (e - b) + n);
        int ne;
        if (r.end > e)
            ne = r.end - (e - b) + n;
        else if (coversBefore)
            ne = b + n;
        else
            ne = std::min(r.end, b);
        r.begin = nb;
        r.end = ne;
    }
    // A run that lay wholly inside the replaced text now ends at or before its start.
    std::erase_if(runs_, [](const Run& r) { return r.begin >= r.end; });
    caret_ = selBegin_ = selEnd_ = b + n;
    changed();
}

bool TextField::insertText(std::string_view utf8)
{
    if (type_ != TextFieldType::Input)
        return false;
    std::string clean;
    // Going byte by byte is fine here, since bytes of multi-byte UTF-8 sequences never equal a
    // line break. A single-line field drops both kinds of break.
    for (char c : utf8) {
        if (c == '\r')
            c = '\n';
        if (c == '\n' && !multiline_)
            continue;
        clean += c;
    }
    int b = std::min(selBegin_, selEnd_), e = std::max(selBegin_, selEnd_);
    if (b == e)
        b = e = caret_;
    int count = codePointCount(clean);
    if (maxChars_ > 0) {
        // The selection counts as free room because it gets replaced: limit 10, length 9 and three
        // selected leave 10 - (9 - 3) = 4.
        const int room = maxChars_ - (length() - (e - b));
        count = std::min(count, std::max(0, room));
    }
    // Arriving text ends the composition. It is cleared before replaceRange(), whose layout would
    // otherwise still show it.
    composition_.clear();
    // Nothing fits or nothing was left after filtering: selected text stays and no "change" is
    // raised, but the cleared composition must still vanish from the screen.
    if (count == 0) {
        layoutStale_ = true;
        invalidate();
        return false;
    }
    replaceRange(b, e, firstCodePoints(clean, count));
    // Raised last, so listeners see the new text, runs and caret. setText() doesn't raise it.
    Event change("change", Bubbles::Yes);
    dispatchEvent(change);
    return true;
}

void TextField::deleteBackward()
{
    if (type_ != TextFieldType::Input)
        return;
    int b = selBegin_, e = selEnd_;
    // A selection is deleted as a whole; otherwise the code point before the caret goes, and at 0
    // nothing happens.
    if (b == e) {
        if (caret_ == 0)
            return;
        b = caret_ - 1;
        e = caret_;
    }
    replaceRange(b, e, {});
    Event change("change", Bubbles::Yes);
    dispatchEvent(change);
}

void TextField::deleteForward()
{
    if (type_ != TextFieldType::Input)
        return;
    int b = selBegin_, e = selEnd_;
    // As in deleteBackward(), but for the code point after the caret, which stays in place.
    if (b == e) {
        if (caret_ >= length())
            return;
        b = caret_;
        e = caret_ + 1;
    }
    replaceRange(b, e, {});
    Event change("change", Bubbles::Yes);
    dispatchEvent(change);
}

void TextField::moveCaret(int delta) { moveCaretTo(caret_ + delta); }

void TextField::moveCaretTo(int index)
{
    // Also collapses the selection. Clamping here lets moveCaret() pass positions beyond either
    // end.
    caret_ = selBegin_ = selEnd_ = std::clamp(index, 0, length());
    invalidate();
}

// Left edge of the layout inside the box. A box of 100 with text 40 wide has room 56, so centred
// text starts at 30 and right-aligned text at 58. Wrapped text starts at the gutter, as pango
// aligns it within the layout width.
double TextField::textLeft() const
{
    double dx = kGutter;
    if (!wordWrap_) {
        // Without wrapping pango aligns lines against each other only: place the
        // block in the box.
        const double room = boxW_ - 2 * kGutter - textWidth();
        const TextAlign a = *formatAt(0).align;
        if (a == TextAlign::Center)
            dx += room / 2;
        else if (a == TextAlign::Right)
            dx += room;
    }
    return dx;
}

int TextField::indexAtPoint(Point local) const
{
    PangoLayout* l = layout();
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(l, static_cast<int>((local.x - textLeft()) * PANGO_SCALE),
                             static_cast<int>((local.y - kGutter) * PANGO_SCALE), &index, &trailing);
    const std::string shown = shownText();
    // Pango gives the byte where the character starts; trailing is above 0 in its far half, so the
    // caret lands on the nearer side.
    return std::min(length(), codePointCount(std::string_view(shown).substr(0, static_cast<std::size_t>(index))) +
                                  trailing);
}

void TextField::setFocused(bool f)
{
    if (f != focused_) {
        focused_ = f;
        // Losing the focus discards an unfinished composition. It was part of the layout, hence
        // changed() and not just a repaint.
        if (!f)
            composition_.clear();
        changed();
    }
}

bool TextField::hitContent(Point local) const
{
    // The whole box takes hits, with or without text under the point; the right and bottom edges
    // are outside.
    return local.x >= 0 && local.y >= 0 && local.x < boxW_ && local.y < boxH_;
}

void TextField::paintContent(cairo_t* cr, double alpha) const
{
    PangoLayout* l = layout();
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, boxW_, boxH_);
    cairo_clip(cr);
    const double dx = textLeft();
    // Text and caret are drawn opaque into a group that is then blended once, so they don't show
    // through each other.
    if (alpha < 1)
        cairo_push_group(cr);
    cairo_move_to(cr, dx, kGutter);
    pango_cairo_show_layout(cr, l);
    if (focused_ && type_ == TextFieldType::Input) {
        PangoRectangle pos;
        const std::string shown = shownText();
        // While composing, the caret is drawn behind the composition, though caret_ still marks
        // its start.
        pango_layout_get_cursor_pos(l, static_cast<int>(byteOffset(shown, caret_ + codePointCount(composition_))),
                                    &pos, nullptr);
        const std::uint32_t c = *formatAt(std::max(0, caret_ - 1)).color;
        cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
        cairo_set_line_width(cr, 1);
        // Half a unit moves the line of width 1 onto the middle of a pixel column when x is whole
        // and the scale is 1, which keeps it sharp.
        const double x = dx + double(pos.x) / PANGO_SCALE + 0.5;
        cairo_move_to(cr, x, kGutter + double(pos.y) / PANGO_SCALE);
        cairo_line_to(cr, x, kGutter + double(pos.y + pos.height) / PANGO_SCALE);
        cairo_stroke(cr);
    }
    if (alpha < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

}  // namespace rt
