"""The sex choice on a 720 x 1440 screen: the guide's backdrop, not the splash beneath it nor the bare
stage colour, fills the margins, and a tap on it there does nothing on page 1."""

import json

from e2e import matches, region_difference

SCREEN = "720x1440"
SCALE = 1.125
OFFSET_Y = 160
MARGINS = ((0, 0, 720, 180), (0, 1260, 720, 180))
# Both pictures are 1280 x 1920, centred on the design area.
ART_AT = (-320 * SCALE, (-480 + OFFSET_Y) * SCALE)


def flat_difference(shot, rgb, rect):
    x0, y0, w, h = rect
    total = sum(abs(a - b) for y in range(y0, y0 + h) for x in range(x0, x0 + w)
                for a, b in zip(shot.pixel(x, y), rgb))
    return total / (w * h * 3)


def top_level(tree):
    return [(c["name"], c["shown"]) for c in tree["children"]]


def check(ctx):
    backdrop, splash = ctx.symbol("PersonalBack"), ctx.symbol("StartPage")
    page1 = ctx.png("g1-page1.png")
    # The design area starts 180 pixels down: the page's text lies at its place, scaled.
    assert matches(page1, ctx.symbol("GuidePage1Txt"), 40 * SCALE, (100 + OFFSET_Y) * SCALE, scale=SCALE)

    # Beneath the guide the margins show the splash's art, which is close to the backdrop's but not
    # the same: the probe tells them apart, and the guide's page shows the backdrop there.
    before = ctx.png("g0-splash.png")
    assert matches(before, splash, *ART_AT, rect=MARGINS[0], scale=SCALE)
    stage = tuple(int(ctx.json("g1-app.json")["stageColor"][i:i + 2], 16) for i in (1, 3, 5))
    for rect in MARGINS:
        own = region_difference(page1, backdrop, *ART_AT, rect=rect, scale=SCALE)
        under = region_difference(page1, splash, *ART_AT, rect=rect, scale=SCALE)
        assert own[0] <= 4 and own[1] <= 48 and under[0] > 4, (rect, own, under)
        assert flat_difference(page1, stage, rect) > 4, (rect, stage)

    # The tap on the margin changed nothing: not the screen, not the screens on the stage, not the record.
    assert ctx.png("g2-tapped.png").rows == page1.rows
    assert top_level(ctx.json("g2-tree.json")) == top_level(ctx.json("g1-tree.json"))
    record = ctx.json("g1-record.json")
    assert ctx.json("g2-record.json") == record
    assert (record["uid"], record["sex"], record["firstUse"], record["isGuide"]) == (0, "", True, True), record

    # Nothing was asked of the server before the sex choice but the catalogue.
    requests = ctx.server.state()["requests"]
    first = [r["command"] for r in requests].index("getUid")
    assert [(r["method"], r["path"]) for r in requests[:first]] == [("GET", "/material.json")], requests[:first]
    assert json.loads(requests[first]["fields"])["mid"] == "e2e-device-0001", requests[first]
    rows = ctx.record()
    assert len(rows) == 1 and rows[0]["sex"] == "m" and rows[0]["uid"] > 0, rows
