"""Nobody signed in: the face is made and worn, but nothing is uploaded and nothing is stored."""

FIRST = "photo_roll_2d"


def between(ctx):
    # The sign-out asks for a new guest ID that never comes.
    ctx.server.fault("getUid", "hang")
    ctx.saves_before = len([r for r in ctx.server.state()["requests"] if r["command"] == "onSavePhotoShow"])


def check(ctx):
    state = ctx.server.state()
    saves = [r for r in state["requests"] if r["command"] == "onSavePhotoShow"]
    assert len(saves) == ctx.saves_before, saves
    assert "未登录！" in ctx.stderr
    me = ctx.json("s1-app.json")["me_info"]
    assert me["face"] == "wface_0001" and me["realFace"] is None, me
