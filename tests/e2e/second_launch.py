"""A second start on the home of the main road."""

import json

FIRST = "main_road"
FEMALE = (250, 216, 233)


def between(ctx):
    ctx.requests_before = len(ctx.server.state()["requests"])


def check(ctx):
    state = ctx.server.state()
    later = state["requests"][ctx.requests_before:]
    # No new guest ID across both runs, the catalogue fetched again, the photo list for the same guest.
    assert len([r for r in state["requests"] if r["command"] == "getUid"]) == 1, state["requests"]
    assert any(r["path"] == "/material.json" and r["http_status"] == 200 for r in later), later
    uid = state["users"][0]["uid"]
    photos = [json.loads(r["fields"]) for r in later if r["command"] == "onSelectPhotoShow"]
    assert photos and photos[0]["uid"] == str(uid), photos
    app = ctx.json("m9-app.json")
    assert app["me_info"]["hair"] == "whair_0001" and app["me_info"]["bg"] == "bg_0000", app
    assert app["me_info"]["face"] == "wface_0001", app
    shot = ctx.png("09-second.png")
    assert all(abs(a - b) <= 8 for a, b in zip(shot.pixel(24, 300), FEMALE)), shot.pixel(24, 300)
    rows = ctx.record()
    assert len(rows) == 1 and rows[0]["uid"] == uid and rows[0]["sex"] == "m", rows
