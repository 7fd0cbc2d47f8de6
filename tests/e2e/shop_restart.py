"""The start after the dressing road: the saved dress, its server-only variant picture, no glasses or background."""
from shop_dress import FEMALE, HEAD, PURPLE, count

FIRST = "shop_dress"
SCREEN = "640x960"


def between(ctx):
    ctx.requests_before = len(ctx.server.state()["requests"])
    ctx.rows_before = ctx.record()


def check(ctx):
    later = ctx.server.state()["requests"][ctx.requests_before:]
    commands = [r["command"] for r in later if r.get("command")]
    assert "getUid" not in commands and "login" not in commands, commands
    # The top's picture is only on the asset server; the start fetched it and went on.
    assert any(r.get("path") == "/assets/w/texture/wyifu_wyifuT01_0002.png" for r in later), later
    app = ctx.json("restart-app.json")
    assert app["bodys"]["hair"] == "whair_0001", app["bodys"]
    assert (app["bodys"]["yifu"], app["bodys"]["kuzi"], app["bodys"]["shoe"]) == (
        "wyifuT01", "wkuzi_0000", "wshoe_0001"), app["bodys"]
    assert app["bodys"]["suit"] is None, app["bodys"]
    assert all(app["inScene"][k] for k in ("hair", "face", "yifu", "kuzi", "shoe")), app["inScene"]
    assert app["materials"]["yifu"]["wyifuT01"] == "wyifu_wyifuT01_0002.png", app["materials"]["yifu"]
    assert app["motionNow"] == "wmocy_a000" and app["companions"] == ["wmocy_a000_v"], app
    assert app["glasses"]["shown"] is False and app["background"]["shown"] is False, app
    shot = ctx.png("restart.png")
    for x in (40, 600):
        assert all(abs(a - b) <= 6 for a, b in zip(shot.pixel(x, 400), FEMALE)), (x, shot.pixel(x, 400))
    assert count(shot, PURPLE, 30, HEAD) == 0
    # The start wrote nothing: the row is the one the first run left.
    assert ctx.record() == ctx.rows_before, (ctx.record(), ctx.rows_before)
    memory = ctx.json("restart-record.json")
    assert memory["uid"] == ctx.rows_before[0]["uid"], memory
