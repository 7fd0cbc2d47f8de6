"""The whole first-run guide as a man, each page raised by its own step."""

from e2e import matches, region_difference

SCREEN = "640x960"


def check(ctx):
    state = ctx.server.state()
    uid = [u for u in state["users"] if u["kind"] == "guest"][0]["uid"]
    faces = [f for f in state["faces"] if f["uid"] == uid]
    assert len(faces) == 1 and faces[0]["mode"] == 1, state["faces"]

    # Pages 3 and 6 show the male figure with their texts' box.
    for shot in ("b1-page3.png", "b5-page6.png"):
        png = ctx.png(shot)
        male = region_difference(png, ctx.symbol("GuideMan", 2), 300, 520, skip=((26, 20, 268, 194),))[0]
        female = region_difference(png, ctx.symbol("GuideMan", 1), 300, 520, skip=((26, 20, 268, 194),))[0]
        assert male < female and matches(png, ctx.symbol("GuideMan", 2), 300, 520, skip=((26, 20, 268, 194),)), shot

    dressed = ctx.json("b3-record.json")
    assert dressed["saveDress"]["suit"] == "msuit_5001", dressed
    assert dressed["isGuide"] in (1, True), dressed
    app = ctx.json("b5-app.json")
    assert app["caption"]["text"] == "你好", app["caption"]
    assert app["caption"]["hint"]["frame"] == 2, app["caption"]
    rows = ctx.record()
    assert len(rows) == 1 and rows[0]["isGuide"] == 0 and rows[0]["firstUse"] == 0, rows
    assert app["motionNow"] == "mmocy_a001" and app["companions"] == ["mmocy_a001_v"], app["motionNow"]
