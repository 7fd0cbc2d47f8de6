"""The caption in a GIF made on a 720 x 1440 screen lies where the screen shows it: half its design place,
below half the top margin."""

import pathlib
import re

SCREEN = "720x1440"
THEME = (214, 37, 117)
OFFSET_Y = 160


def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def glyph_rows(png, xs, ys):
    return [y for y in ys if any(near(png.pixel(x, y), THEME, 60) for x in xs)]


def check(ctx):
    caption = ctx.json("t1-app.json")["caption"]
    h = caption["height"]
    assert caption["x"] == 320 and abs(caption["y"] - (10 + h)) < 1e-6, caption

    documents = pathlib.Path(ctx.home) / "documents"
    copies = [p for p in documents.iterdir() if re.fullmatch(r"Qelu[0-9]+\.gif", p.name)]
    assert len(copies) == 1, list(documents.iterdir())
    gif = ctx.gif(str(copies[0]), frames=(0,))
    assert (gif["width"], gif["height"], gif["frames"]) == (320, 480, 48), gif
    # The first glyph, left of the avatar's head.
    rows = glyph_rows(gif["frame"](0), range(95, 114), range(0, 240))
    assert rows, "no caption glyphs in the GIF"
    centre = (rows[0] + rows[-1]) / 2
    expected = OFFSET_Y / 2 + (10 + h) / 2
    # The glyphs' ink is a little shorter than the line box; mixing units would put it 9 rows higher.
    assert abs(centre - expected) <= 4, (rows[0], rows[-1], expected)
