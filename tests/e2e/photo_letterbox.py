"""The photo flow's viewport and backdrop on a screen wider than the design area."""

SCREEN = "540x960"


def check(ctx):
    assert ctx.json("l1-app.json")["viewport"] == [0, 0, 540, 960]
    assert ctx.json("l2-app.json")["viewport"] == [0, 0, 540, 720]
    start = ctx.png("l1-start.png")
    # The margins (about 89 units, 75 pixels, above and below) show the backdrop, not the 3D clear colour.
    for y in (5, 954):
        assert all(c >= 220 for c in start.pixel(270, y)), start.pixel(270, y)
        assert max(abs(a - b) for a, b in zip(start.pixel(270, y), (250, 216, 233))) > 8, start.pixel(270, y)
