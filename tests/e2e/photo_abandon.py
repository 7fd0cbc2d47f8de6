"""The face mode kept across a start, and an abandoned photo flow that leaves the avatar as it was."""

FIRST = "photo_roll_2d"


def between(ctx):
    ctx.saves_before = len([r for r in ctx.server.state()["requests"] if r["command"] == "onSavePhotoShow"])


def check(ctx):
    # 2D mode again after the restart, the knob at position 0.
    start = ctx.json("b6-photo.json")
    assert start["faceMode"] == 2 and start["toggle"] == 0 and start["page"] == "start", start

    # The box over the dimmed design area.
    box = ctx.png("c1-box.png")
    assert all(c < 80 for c in box.pixel(20, 700)), box.pixel(20, 700)

    # Nothing uploaded, the camera on the idle motion's "cam_1", the narrower view, the same framing.
    state = ctx.server.state()
    saves = [r for r in state["requests"] if r["command"] == "onSavePhotoShow"]
    assert len(saves) == ctx.saves_before, saves
    photo = ctx.json("c3-photo.json")
    assert photo["open"] is False and photo["cameraAtIdle"] is True, photo
    app = ctx.json("c3-app.json")
    assert app["viewport"] == [0, 0, 480, 540] and app["motionNow"] == "wmocy_a000", app["viewport"]
    before, after = ctx.png("c0-main.png"), ctx.png("c3-main.png")
    diffs = [sum(abs(a - b) for a, b in zip(before.pixel(x, y), after.pixel(x, y)))
             for x in range(20, 460, 20) for y in range(20, 520, 20)]
    assert sum(diffs) / len(diffs) < 20, sum(diffs) / len(diffs)
