"""A restart keeps no caption; a caption drawn into the GIF made signed out and sent to the messenger."""

import json
import os
import pathlib
import re

FIRST = "caption_gif"
SCREEN = "640x960"
PAGE = (250, 216, 233)


def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def between(ctx):
    # The sign-out's guest request stays unanswered for the rest of the run.
    ctx.server.fault("getUid", "hang")
    state = ctx.server.state()
    ctx.saves_before = len([r for r in state["requests"] if r["command"] == "onSaveMake"])
    documents = pathlib.Path(ctx.home) / "documents"
    ctx.copies_before = sorted(p.name for p in documents.iterdir() if re.fullmatch(r"Qelu[0-9]+\.gif", p.name))


def check(ctx):
    # Nothing of the caption was stored: the record has no column for it, and the restart shows none.
    rows = ctx.record()
    assert len(rows) == 1 and set(rows[0]) == {"Id", "uid", "username", "password", "sex", "firstUse", "saveDress",
                                               "isGuide", "facemode"}, rows
    assert rows[0]["uid"] == 0 and rows[0]["username"] == "" and rows[0]["password"] == "", rows
    # Taps on the screens over the scene, one after another, never turned the avatar away.
    assert abs(ctx.json("s3-app.json")["cameraYaw"]) < 0.5, ctx.json("s3-app.json")["cameraYaw"]
    restart = ctx.png("s1-restart.png")
    assert all(near(restart.pixel(x, 40), PAGE, 8) for x in range(200, 440, 4)), "a caption after the restart"

    documents = pathlib.Path(ctx.home) / "documents"
    share = documents / "share.gif"
    data = share.read_bytes()
    gif = ctx.gif(str(share), frames=(0,))
    assert (gif["width"], gif["height"], gif["frames"], gif["loopCount"]) == (320, 360, 48, 0), gif
    assert gif["delaysCs"] == [14] * 48
    frame = gif["frame"](0)
    caption = ctx.json("s2-app.json")["caption"]
    y = round((10 + caption["height"]) / 2)
    row = [frame.pixel(x, y) for x in range(80, 240)]
    assert any(near(p, (214, 37, 117), 60) for p in row) and any(near(p, (255, 255, 255), 12) for p in row), row

    emoticons = []
    outbox = os.path.join(ctx.home, "storage", "outbox")
    for folder in sorted(n for n in os.listdir(outbox) if os.path.isdir(os.path.join(outbox, n))):
        with open(os.path.join(outbox, folder, "message.json"), encoding="utf-8") as f:
            message = json.load(f)
        if message["kind"] == "emoticon":
            emoticons.append((folder, message))
    assert len(emoticons) == 1, emoticons
    folder, message = emoticons[0]
    copies = [n for n in os.listdir(os.path.join(outbox, folder)) if n.endswith(".gif")]
    assert len(copies) == 1, copies
    with open(os.path.join(outbox, folder, copies[0]), "rb") as f:
        assert f.read() == data, "the outbox copy differs from share.gif"

    state = ctx.server.state()
    assert len([r for r in state["requests"] if r["command"] == "onSaveMake"]) == ctx.saves_before
    after = sorted(p.name for p in documents.iterdir() if re.fullmatch(r"Qelu[0-9]+\.gif", p.name))
    assert after == ctx.copies_before, (after, ctx.copies_before)
