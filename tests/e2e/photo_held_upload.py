"""A 2D upload answered while the abandon box is open: the box goes, the flow ends once, the face stays."""

import json

RELEASE_WITHIN_S = 200
SKIN = (0xE0, 0xA8, 0x88)


def near(rgb, want, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, want))


def setup(ctx):
    ctx.server.fault("onSavePhotoShow", "hang")
    # Once the box is on the screen and the server holds the upload, let it answer.
    ctx.released = ctx.release_when_held("h1-box.png", "__test/reset", RELEASE_WITHIN_S)


def fields(request):
    return json.loads(request["fields"]) if request["fields"] else {}


def check(ctx):
    assert ctx.released.is_set(), "the upload was never held and released"
    # The reset emptied the server's log: what it holds now came after the release.
    requests = ctx.server.state()["requests"]
    saves = [r for r in requests if r["command"] == "onSavePhotoShow"]
    assert len(saves) == 1 and saves[0]["http_status"] == 500, saves
    # One return, which asked for the 2D faces once.
    lists = [fields(r)["type"] for r in requests if r["command"] == "onSelectPhotoShow"]
    assert lists == ["2"], lists

    boxed, back, later = ctx.json("h1-app.json"), ctx.json("h2-app.json"), ctx.json("h3-app.json")
    # One return to the main screen; the guide was skipped, so no guide page.
    for app in (back, later):
        assert app["viewport"] == [0, 0, 480, 540] and app["motionNow"] == "wmocy_a000", app["viewport"]
        assert app["guidePage"] is None and app["overlay"] is False, app
        # A 2D face leaves the worn face and its stored path as they were.
        worn = {k: app["me_info"][k] for k in ("face", "realFace")}
        assert worn == {k: boxed["me_info"][k] for k in ("face", "realFace")}, (app["me_info"], boxed["me_info"])
    assert ctx.json("h3-photo.json")["open"] is False

    # The box over the dimmed screen while the upload was held; gone with the answer, and the new face worn
    # (skin and an eye of the photo in the close-up the flow ends in).
    assert all(c < 80 for c in ctx.png("h1-box.png").pixel(20, 700)), ctx.png("h1-box.png").pixel(20, 700)
    for name in ("h2-back.png", "h3-later.png"):
        shot = ctx.png(name)
        assert all(c > 200 for c in shot.pixel(20, 700)), (name, shot.pixel(20, 700))
        assert near(shot.pixel(240, 250), SKIN, 24), (name, shot.pixel(240, 250))
        assert all(c < 80 for c in shot.pixel(192, 296)), (name, shot.pixel(192, 296))
