"""A GIF made while a guest is signed in: uploaded whole, its copy kept, the overlay gone."""

import pathlib
import re

SCREEN = "640x960"


def check(ctx):
    state = ctx.server.state()
    uid = state["users"][0]["uid"]
    gifs = state["gifs"]
    assert len(gifs) == 1, gifs
    gif = gifs[0]
    assert gif["uid"] == uid and gif["price"] == "0", gif
    assert (gif["frames"], gif["width"], gif["height"], gif["delay_cs"], gif["loop_count"]) == (48, 320, 360, 14, 0), gif

    home = pathlib.Path(ctx.home)
    documents = home / "documents"
    copies = [p for p in documents.iterdir() if re.fullmatch(r"Qelu[0-9]+\.gif", p.name)]
    assert len(copies) == 1, list(documents.iterdir())
    copy = copies[0].read_bytes()
    assert copy.startswith(b"GIF89a") and len(copy) == gif["bytes"], (len(copy), gif)
    uploaded = home.parent / "data" / (gif["stem"] + ".gif")
    assert uploaded.read_bytes() == copy
    assert not (documents / "share.gif").exists()

    saves = [r for r in state["requests"] if r["command"] == "onSaveMake"]
    assert len(saves) == 1, saves
    assert ctx.json("g1-app.json")["gifOverlay"] is False
