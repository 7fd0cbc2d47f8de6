"""A caption typed, coloured, pinched and turned over the avatar, then drawn into an uploaded GIF."""

import pathlib
import re

SCREEN = "640x960"
PAGE = (250, 216, 233)
THEME = (214, 37, 117)


def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def row_has(png, y, xs, rgb, tolerance):
    return any(near(png.pixel(x, y), rgb, tolerance) for x in xs)


def caption_row_holds(png, y, xs, glyph, tolerance=40):
    """Glyph pixels and white glow pixels on one row of the caption."""
    return row_has(png, y, xs, glyph, tolerance) and row_has(png, y, xs, (255, 255, 255), 12)


def logo_difference(ctx, frame, left, top):
    """Mean channel difference between the frame's corner and the logo over the page colour."""
    logo = ctx.png(str(pathlib.Path(ctx.out).parent.parent / "package" / "res" / "images" / "logoClass.png"))
    assert logo.channels == 4
    total = count = 0
    for y in range(logo.height):
        for x in range(logo.width):
            r, g, b, a = logo.rows[y][x * 4:x * 4 + 4]
            want = [(c * a + p * (255 - a)) / 255 for c, p in zip((r, g, b), PAGE)]
            got = frame.pixel(left + x, top + y)
            total += sum(abs(w - v) for w, v in zip(want, got))
            count += 3
    return total / count


def check(ctx):
    # The caption lives in memory only.
    record = ctx.json("c1-record.json")
    assert ctx.json("c8-record.json") == record, (record, ctx.json("c8-record.json"))
    assert not any("caption" in k.lower() or "txt" in k.lower() for k in ctx.record()[0]), ctx.record()

    editor = ctx.png("c2-editor.png")
    assert row_has(editor, 826, range(210, 420), (0xCC, 0xCC, 0xCC), 30), "no grey hint in the editor's field"

    app = ctx.json("c2-app.json")
    caption = app["caption"]
    h = caption["height"]
    assert caption["x"] == 320 and abs(caption["y"] - (10 + h)) < 1e-6, caption
    assert caption["hint"] == {"frame": 3, "x": caption["x"], "y": caption["y"]}, caption
    # Left and right of the hint, which covers the caption's middle.
    shot = ctx.png("c2-caption.png")
    top, half = round(caption["y"] - h / 2), caption["width"] / 2
    left_end = range(round(320 - half), 210)
    assert any(caption_row_holds(shot, y, left_end, THEME) for y in range(top + 10, top + 50)), "no theme glyphs"

    picker = ctx.png("c3-picker.png")
    assert near(picker.pixel(185, 345), (0, 0, 0), 2) and near(picker.pixel(145 + 40, 125 + 40), (255, 255, 255), 2)
    assert near(picker.pixel(495 - 40, 835 - 40), (0x15, 0x9B, 0xC8), 2), picker.pixel(455, 795)
    black = ctx.png("c3-black.png")
    assert near(black.pixel(20 + 226 - 20 - 15, 792 + 92 + 35), (0, 0, 0), 2), "the fill swatch is not black"
    after = ctx.json("c4-app.json")["caption"]
    assert (after["x"], after["y"], after["scale"], after["rotation"]) == (320, caption["y"], 1, 0), after
    pressed = ctx.png("c4-caption.png")
    assert any(caption_row_holds(pressed, y, range(200, 440), (0, 0, 0)) for y in range(top + 10, top + 50))

    documents = pathlib.Path(ctx.home) / "documents"
    copies = [p for p in documents.iterdir() if re.fullmatch(r"Qelu[0-9]+\.gif", p.name)]
    assert len(copies) == 1, list(documents.iterdir())
    gif = ctx.gif(str(copies[0]), frames=(0, 12))
    assert (gif["width"], gif["height"], gif["frames"], gif["loopCount"]) == (320, 360, 48, 0), gif
    assert gif["opaque"][0], "frame 0 leaves transparent pixels"
    first, twelfth = gif["frame"](0), gif["frame"](12)
    assert near(first.pixel(4, 4), PAGE, 6), first.pixel(4, 4)
    assert logo_difference(ctx, first, 320 - 96, 360 - 32) <= 6
    # The caption's centre row in F: half of its place on the screen.
    y = round((10 + h) / 2)
    assert caption_row_holds(first, y, range(100, 220), (0, 0, 0), 60), [first.pixel(x, y) for x in range(100, 220, 8)]
    assert any(first.pixel(x, y) != twelfth.pixel(x, y) for y in range(60, 300, 4) for x in range(110, 210, 4))

    outbox = pathlib.Path(ctx.home) / "storage" / "outbox"
    images = sorted(p for p in outbox.iterdir() if p.is_dir() and p.name.endswith("-image"))
    assert len(images) == 1, list(outbox.iterdir())
    snapshot = ctx.png(str(images[0] / "image.png"))
    assert (snapshot.width, snapshot.height) == (640, 720), (snapshot.width, snapshot.height)
    assert any(caption_row_holds(snapshot, y, range(200, 440), (0, 0, 0))
               for y in range(top + 10, top + 50)), "no caption in the snapshot"
