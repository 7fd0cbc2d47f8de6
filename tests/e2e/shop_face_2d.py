"""A face chosen in 2D face mode after a start, while the head model stands in for the hidden face plane; then a
hair download that fails, after which the next choice still works."""
import json
import os
import sqlite3

FIRST = "first_female"
SCREEN = "640x960"


def between(ctx):
    db = os.path.join(ctx.home, "documents", "AppQelu.db")
    connection = sqlite3.connect(db)
    try:
        connection.execute("UPDATE Record SET facemode=2")
        connection.commit()
    finally:
        connection.close()
    ctx.server.fault("asset:*whair_0002*", "404", times=0)
    ctx.requests_before = len(ctx.server.state()["requests"])


def check(ctx):
    before = ctx.json("face2d-before.json")
    assert before["faceMode"] == 2, before["faceMode"]
    assert before["inScene"]["face"] and before["bodys"]["face"] == "wface_0001", before["bodys"]
    # The face plane is hidden after the start: a new cut of it would change nothing on the screen.
    after = ctx.json("face2d-after.json")
    assert after["bodys"]["face"] == "wface_0003" and after["inScene"]["face"], after["bodys"]
    assert after["me_info"]["face"] == "wface_0003", after["me_info"]
    assert after["overlay"] is False
    later = ctx.server.state()["requests"][ctx.requests_before:]
    assert not [r for r in later if "wface_0003" in r.get("path", "")], "the model came from the package"
    rows = ctx.record()
    assert rows[0]["facemode"] == 2, rows
    assert json.loads(rows[0]["saveDress"])["face"] == "wface_0003", rows
    # The failed hair was asked for again a few times, then given up; the next hair went on and animates.
    asked = [r for r in later if r.get("path", "").endswith("/whair_0002.m3d")]
    assert 1 < len(asked) <= 4, asked
    hair = ctx.json("hair-after-failure.json")
    assert hair["bodys"]["hair"] == "whair_0003" and hair["inScene"]["hair"], hair["bodys"]
    assert "whair_0002" not in hair["bodys"].values()
