// Symbols of the dress-up shop: the panel and its tabs, catalogue cells, share targets, and
// the caption editor with its entry panel and hint.
#include "assets/ui/InterfaceArt.h"
#include "assets/ui/Widgets.h"

#include <string>

namespace tovira::assets {

namespace {

// Paints the panel once per entry of kThemes, so frame 1 is female and frame 2 male. The shadow
// strip is a symbol of its own with a single frame, as none of its colours come from a theme.
void panel(SymbolLibrary& lib)
{
    // Its height places the shop: the top lies at the design height - 280 + 20.
    lib.beginSymbol("UIShopPanel", 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(640, 280);
        // cairo_rectangle adds to the current path, so each shape starts from an empty one;
        // otherwise an outline still standing would be painted again with the new fill.
        cairo_new_path(art.cr());
        cairo_rectangle(art.cr(), 0, 0, 640, 280);
        // The rectangle covers the full height, but the gradient starts at 78 because the tab band
        // is painted over everything above it. lighter(0.72) leaves just a tint: a red channel of
        // 171 becomes 171 + 84 * 0.72, about 231.
        art.fillVertical(kWhite, t.page.lighter(0.72), 78, 280);
        cairo_new_path(art.cr());
        cairo_rectangle(art.cr(), 0, 0, 640, 78);
        art.fillVertical(t.page, t.page.darker(0.04), 0, 78);
        cairo_new_path(art.cr());
        cairo_rectangle(art.cr(), 0, 0, 640, 3);
        art.fill(t.accent, 0.75);
        cairo_new_path(art.cr());
        cairo_rectangle(art.cr(), 0, 77, 640, 1.5);
        art.fill(t.accent, 0.25);
        lib.addBitmap(art);
    }

    lib.beginSymbol("UIShopShadow", 0, 0);
    lib.beginFrame();
    {
        ArtCanvas art(640, 16);
        cairo_new_path(art.cr());
        cairo_rectangle(art.cr(), 0, 0, 640, 16);
        // The gradient line has the same 16 units as the strip, so the shadow fades from alpha 0.2
        // to exactly 0 at the lower edge and shows no seam there.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 16);
        cairo_pattern_add_color_stop_rgba(p, 0, 0.24, 0.16, 0.3, 0.2);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.24, 0.16, 0.3, 0);
        cairo_set_source(art.cr(), p);
        cairo_fill(art.cr());
        // cairo_set_source holds its own reference, so the one from the create call is given back
        // here.
        cairo_pattern_destroy(p);
        lib.addBitmap(art);
    }
}

// Defines the tab pictograms and the tab face as separate symbols; the face embeds the pictogram
// as a child, so any category can be combined with any theme and selection state.
void tabs(SymbolLibrary& lib)
{
    // Frame = the category code: 1 body (no tab), 2 photo ... 14 GIFs.
    static constexpr std::pair<Pictogram, const char*> icons[] = {
        { Pictogram::Body, "身体" }, { Pictogram::FaceScan, "照片" }, { Pictogram::Hair, "发型" },
        { Pictogram::Face, "脸型" }, { Pictogram::Glasses, "眼镜" }, { Pictogram::Suit, "套装" },
        { Pictogram::Coat, "上衣" }, { Pictogram::Pants, "裤子" }, { Pictogram::Shoes, "鞋子" },
        { Pictogram::Scenery, "背景" }, { Pictogram::Motion, "动作" }, { Pictogram::Text, "文字" },
        { Pictogram::Share, "分享" }, { Pictogram::Gif, "表情" },
    };
    // The origin is the centre of the 110 x 62 canvas, so whoever places this symbol gives the
    // centre of the icon and not its corner.
    lib.beginSymbol("UIShopLabelIcon", 55, 31);
    // The array position fixes the frame: entry 0 becomes frame 1. Inserting or reordering entries
    // would shift the category codes of those after them.
    for (const auto& [p, caption] : icons) {
        lib.beginFrame();
        ArtCanvas art(110, 62);
        drawPictogram(art.cr(), p, 55, 21, 34, kInk);
        art.text(caption, 0, 40, 110, 22, { .size = 17, .colour = kInk });
        lib.addBitmap(art);
    }

    lib.beginSymbol("UIShopLabel", 0, 0);
    for (const Theme& t : kThemes) {
        // Frame number = theme index * 2 + selected + 1: 1 and 2 are female plain and selected, 3
        // and 4 the male pair.
        for (int selected = 0; selected < 2; ++selected) {
            lib.beginFrame();
            ArtCanvas art(120, 70);
            cairo_t* cr = art.cr();
            cairo_new_path(cr);
            art.roundRect(4, 6, 112, 80, 18);  // rounded on top; the bottom runs out of the canvas
            if (selected) {
                // The shadow comes before the fill so that the face covers its inner part. The
                // fill is told to keep the path, which the stroke then follows.
                art.shadow(8, 0, -1, 0.2, t.accent.darker(0.4));
                art.fill(kWhite, 1, true);
                art.stroke(t.accent, 2.5);
                cairo_new_path(cr);
                // The underline spans y = 64 to 70 and so ends flush with the canvas edge.
                cairo_rectangle(cr, 14, 64, 92, 6);
                art.fill(t.accent);
            } else {
                art.fill(kWhite, 0.55, true);
                art.stroke(kWhite, 1.5, 0.9);
            }
            lib.addBitmap(art);
            // With its origin at the centre, the icon box covers x 5 to 115 and y 5 to 67 of the
            // 120 x 70 tab. The manifest stores frame 1 in all four tab frames; the category is
            // not part of them.
            lib.addChild("icon", "UIShopLabelIcon", 60, 36, 1);
        }
    }
}

void cells(SymbolLibrary& lib)
{
    lib.beginSymbol("BtnShopLogins", 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(300, 100);
        // A radius of 42 is half the height of 84, which gives fully round ends. The face stops at
        // y = 90 and leaves 10 units below for the shadow, which falls downwards.
        drawButtonFace(art, 6, 6, 288, 84, 42, t.accent);
        art.circle(50, 47, 26);
        art.fill(kWhite, 0.22);
        drawPictogram(art.cr(), Pictogram::Login, 50, 47, 32, kWhite);
        art.text("登录查看我的表情", 84, 6, 200, 84, { .size = 23, .colour = kWhite });
        lib.addBitmap(art);
    }

    // Catalogue and saved-face cell: thumbnail (132 x 132) at (18, 10), spinner at the centre,
    // caption band at the bottom.
    lib.beginSymbol("UIShopNewGrid", 0, 0);
    for (const Theme& t : kThemes) {
        // Same frame order as the tabs: plain before selected within a theme, female before male.
        for (int selected = 0; selected < 2; ++selected) {
            lib.beginFrame();
            ArtCanvas art(168, 168);
            cairo_t* cr = art.cr();
            art.roundRect(6, 4, 156, 158, 22);
            // The selected cell gets an accent glow with no offset, visible on all sides; the
            // plain one has a faint shadow that falls 3 units down.
            if (selected)
                art.shadow(12, 0, 0, 0.55, t.accent);
            else
                art.shadow(8, 0, 3, 0.18);
            art.fill(kWhite, 1, true);
            cairo_save(cr);
            // Clipping to the card keeps the caption band inside the rounded corners. The band is
            // drawn to y = 168, but the card ends at 162, so 18 units of it remain visible.
            cairo_clip_preserve(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, 0, 144, 168, 24);
            art.fill(t.accent, selected ? 1 : 0.5);
            cairo_restore(cr);
            // cairo_restore lifts the clip but does not bring back the path, so the outline is
            // built again. Stroking it last puts the border on top of the band.
            art.roundRect(6, 4, 156, 158, 22);
            art.stroke(selected ? t.accent : kLine, selected ? 4 : 1.5);
            lib.addBitmap(art);
            // The text layer is separate from the picture because the caption varies per item; its
            // white needs the accent band behind it.
            lib.addText({ .name = "titleTxt", .x = 8, .y = 142, .w = 152, .h = 24, .font = "Arial", .size = 20,
                .colour = 0xFFFFFF, .align = Align::Center });
        }
    }

    // Has the same 168 x 168 box as a catalogue cell but no card of its own, so the surroundings
    // of the artwork stay transparent.
    lib.beginSymbol("FontComingSoon", 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(168, 168);
        drawPictogram(art.cr(), Pictogram::Sparkle, 84, 56, 54, t.accent.lighter(0.15));
        art.text("敬请期待", 0, 88, 168, 34, { .size = 26, .colour = t.accent });
        art.text("更多款式即将上线", 0, 120, 168, 22, { .size = 15, .colour = kMuted, .bold = false });
        lib.addBitmap(art);
    }

    lib.beginSymbol("ShareIcons", 0, 0);
    // Frame 1 is the chat target and frame 2 the timeline. Both use the messenger green, so there
    // are no theme variants.
    const std::pair<Pictogram, const char*> targets[] = { { Pictogram::Chat, "微信好友" }, { Pictogram::Timeline, "朋友圈" } };
    for (const auto& [p, caption] : targets) {
        lib.beginFrame();
        ArtCanvas art(140, 140);
        drawCard(art, 6, 4, 128, 130, 28);
        drawRoundButton(art, 70, 56, 34, kMessenger, false);
        drawPictogram(art.cr(), p, 70, 56, 42, kWhite);
        art.text(caption, 6, 100, 128, 28, { .size = 19, .colour = kInk });
        lib.addBitmap(art);
    }
}

// Shared by the two colour buttons, which differ only in name, pictogram and caption. Frame 1 is
// female, frame 2 male.
void editorButton(SymbolLibrary& lib, const char* name, Pictogram p, const char* caption)
{
    // The app draws its 30 x 30 swatch 20 units inside the right edge, centred vertically.
    lib.beginSymbol(name, 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(226, 70);
        drawOutlineButton(art, 3, 3, 220, 62, 31, t.accent);
        drawPictogram(art.cr(), p, 34, 34, 32, t.accent);
        art.text(caption, 54, 3, 118, 62, { .size = 22, .colour = kInk });
        // The well surrounds the swatch with 4 units on each side. The swatch starts at x = 226 -
        // 20 - 30 = 176 and y = (70 - 30) / 2 = 20, the well at 172 and 16 with a side of 30 + 8 =
        // 38. A new canvas size moves the swatch, so the well must follow.
        art.roundRect(172, 16, 38, 38, 9);
        art.fill(kField, 1, true);
        art.stroke(kLine.darker(0.1), 2);
        lib.addBitmap(art);
    }
}

// Builds the parts first and then the composite TextEditor. addChild refers to a symbol by name,
// so the names given here and in the child calls have to match exactly.
void editor(SymbolLibrary& lib)
{
    addToggleParts(lib, "EditorToggleBar", "EditorToggleKnob", 160, 56, "Arial", 22, "横向", "竖向");
    editorButton(lib, "TextColorBtn", Pictogram::Palette, "文字颜色");
    editorButton(lib, "TextLineBtn", Pictogram::Outline, "描边颜色");

    lib.beginSymbol("TextDeleteBtn", 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(128, 70);
        drawButtonFace(art, 3, 3, 122, 62, 31, t.accent);
        drawPictogram(art.cr(), Pictogram::Delete, 38, 34, 30, kWhite);
        art.text("清除", 56, 3, 60, 62, { .size = 22, .colour = kWhite });
        lib.addBitmap(art);
    }

    lib.beginSymbol("TextEditorArea", 0, 0);
    lib.beginFrame();
    {
        ArtCanvas art(428, 60);
        art.roundRect(2, 2, 424, 54, 16);
        art.shadow(6, 0, 2, 0.12);
        art.fill(kWhite, 1, true);
        art.stroke(kLine.darker(0.05), 2);
        drawPictogram(art.cr(), Pictogram::Text, 400, 29, 24, kMuted, 0.7);
        lib.addBitmap(art);
        // The hit area covers the whole canvas, including the margin around the drawn field.
        lib.addHit(HitShape::Rect, 0, 0, 428, 60);
    }

    // The drag switch's bounds start at x = 0 of the editor, so its bar stands there.
    lib.beginSymbol("TextEditor", 0, 0);
    // Each frame holds the complete set of children for one theme, and f + 1 picks the matching
    // frame of every themed child.
    for (int f = 0; f < 2; ++f) {
        const Theme& t = kThemes[f];
        lib.beginFrame();
        ArtCanvas art(600, 170);
        art.roundRect(0, 0, 600, 170, 22);
        art.fill(t.page, 0.25);
        lib.addBitmap(art);
        const std::string pair = std::to_string(f + 1);
        lib.addChild("txtArea", "TextEditorArea", 172, 8);
        // The limit of 15 appears again in the entry panel, both in its input and in its printed
        // hint; change all of them together.
        lib.addText({ .name = "txtInput", .x = 188, .y = 17, .w = 376, .h = 40, .font = "Arial", .size = 26,
            .colour = 0x000000, .text = "", .input = true, .maxChars = 15 });
        // The toggle instances carry the theme number in their names: toggleBar1 exists only in
        // frame 1, toggleBar2 only in frame 2.
        lib.addChild("toggleBar" + pair, "EditorToggleBar", 0, 10, f + 1);
        lib.addChild("toggleBtn" + pair, "EditorToggleKnob", 0, 10, f + 1);
        // Here the digit tells text colour from outline colour, not the theme. The row fills the
        // width exactly: 0 to 226, 236 to 462 and 472 to 600, with gaps of 10.
        lib.addChild("colorBtn1", "TextColorBtn", 0, 92, f + 1);
        lib.addChild("colorBtn2", "TextLineBtn", 236, 92, f + 1);
        lib.addChild("deleteBtn", "TextDeleteBtn", 472, 92, f + 1);
    }
}

// The two buttons share one size, so the panel can place them symmetrically.
void enterPanel(SymbolLibrary& lib)
{
    lib.beginSymbol("PanelOkBtn", 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(220, 70);
        drawButtonFace(art, 3, 3, 214, 62, 31, t.accent);
        art.text("确定", 0, 3, 220, 62, { .size = 28, .colour = kWhite });
        lib.addBitmap(art);
    }
    lib.beginSymbol("PanelCancelBtn", 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(220, 70);
        drawOutlineButton(art, 3, 3, 214, 62, 31, t.accent);
        art.text("取消", 0, 3, 220, 62, { .size = 28, .colour = kInk });
        lib.addBitmap(art);
    }

    lib.beginSymbol("TxtEnterPanel", 0, 0);
    for (int f = 0; f < 2; ++f) {
        const Theme& t = kThemes[f];
        lib.beginFrame();
        ArtCanvas art(560, 300);
        drawCard(art, 8, 6, 544, 288, 28, kWhite, 0.35);
        cairo_save(art.cr());
        // drawCard leaves no outline to clip to, so the card shape is repeated with the same
        // numbers. Without the clip the title band would square off the upper corners.
        art.roundRect(8, 6, 544, 288, 28);
        cairo_clip(art.cr());
        cairo_new_path(art.cr());
        cairo_rectangle(art.cr(), 0, 0, 560, 66);
        art.fillVertical(t.accentTop(), t.accent, 0, 66);
        cairo_restore(art.cr());
        drawPictogram(art.cr(), Pictogram::Text, 200, 37, 26, kWhite);
        art.text("输入文字", 0, 8, 560, 58, { .size = 28, .colour = kWhite });
        drawField(art, 30, 88, 500, 76, 18);
        art.text("最多15个字", 30, 166, 500, 28, { .size = 17, .colour = kMuted, .bold = false, .align = Align::Right });
        lib.addBitmap(art);
        // The input box sits inside the drawn field, 16 units in from the sides and 14 from top
        // and bottom. Move both together.
        lib.addText({ .name = "txt", .x = 46, .y = 102, .w = 468, .h = 48, .font = "Arial", .size = 32, .colour = 0x000000,
            .text = "", .input = true, .maxChars = 15 });
        const std::string n = std::to_string(f + 1);
        // Each button is 220 wide, so they cover 40 to 260 and 300 to 520: margins and gap are all
        // 40. As in the editor, the names end in the theme number.
        lib.addChild("cancelBtn" + n, "PanelCancelBtn", 40, 206, f + 1);
        lib.addChild("okBtn" + n, "PanelOkBtn", 300, 206, f + 1);
    }
}

void textGuide(SymbolLibrary& lib)
{
    // Frames 1 (w) and 2 (m) while the app is new to the user, 3 and 4 afterwards.
    static constexpr std::pair<const char*, const char*> lines[] = {
        { "按住文字拖动位置", "双指可以缩放和旋转" },
        { "点一下文字可以编辑", "拖动文字换个位置" },
    };
    lib.beginSymbol("TextGuide", 110, 40);
    for (const auto& [first, second] : lines) {
        // The theme is the inner loop here, unlike in the tabs, so frame number = text index * 2 +
        // theme index + 1.
        for (const Theme& t : kThemes) {
            lib.beginFrame();
            ArtCanvas art(220, 80);
            art.roundRect(4, 4, 212, 68, 22);
            art.shadow(8, 0, 3, 0.3, t.accent.darker(0.5));
            art.fill(t.accent, 0.94, true);
            art.stroke(kWhite, 2, 0.9);
            art.text(first, 4, 8, 212, 30, { .size = 19, .colour = kWhite });
            art.text(second, 4, 38, 212, 28, { .size = 16, .colour = kWhite, .alpha = 0.9, .bold = false });
            lib.addBitmap(art);
        }
    }
}

}  // namespace

// Runs once per library, since beginSymbol throws on a name that is already defined. The call
// order decides the order of the symbols in the manifest.
void addShopSymbols(SymbolLibrary& lib)
{
    panel(lib);
    tabs(lib);
    cells(lib);
    editor(lib);
    enterPanel(lib);
    textGuide(lib);
}

}  // namespace tovira::assets
