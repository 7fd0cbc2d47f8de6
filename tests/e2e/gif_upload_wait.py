"""A GIF upload whose answer is held: the scene stays stopped under the GIF overlay until the answer,
exactly one copy is kept and the upload's body is the uid, the price and the GIF; afterwards the GIF is
listed and the motion plays again."""

import pathlib
import re

SCREEN = "640x960"
# Free I/O: the held answer arrives in real time while the frames go on.
ARGS = ["--io", "free"]
# The answer is let go once both held screenshots are taken; this only bounds a run that never takes them.
HOLD_MS = 240000


def setup(ctx):
    ctx.server.fault("onSaveMake", "delay", HOLD_MS)
    # The tables stay: the held upload is carried out once both held screenshots are taken.
    ctx.released = ctx.release_when_held("w3-held.png", "__test/release", HOLD_MS / 1000)


def avatar_moved(one, two):
    """The figure above the overlay's spinning box (which turns on its own)."""
    return any(one.pixel(x, y) != two.pixel(x, y) for y in range(100, 400, 3) for x in range(160, 480, 3))


def check(ctx):
    assert ctx.released.is_set(), "the upload was never held and released"
    state = ctx.server.state()
    uid = state["users"][0]["uid"]
    documents = pathlib.Path(ctx.home) / "documents"

    copies = [p for p in documents.iterdir() if re.fullmatch(r"Qelu[0-9]+\.gif", p.name)]
    assert len(copies) == 1, sorted(p.name for p in documents.iterdir())
    size = copies[0].stat().st_size
    saves = [r for r in state["requests"] if r["command"] == "onSaveMake"]
    assert len(saves) == 1, saves
    save = saves[0]
    assert save["content_type"].startswith("application/octet-stream"), save
    assert save["body_bytes"] == len(str(uid)) + 23 + size, (save["body_bytes"], uid, size)
    assert copies[0].read_bytes().startswith(b"GIF89a")
    served = [g for g in state["gifs"] if g["uid"] == uid]
    assert len(served) == 1 and served[0]["bytes"] == size, state["gifs"]

    # Held: the 3D region does not change between two screenshots 500 ms apart.
    held = ctx.png("w2-held.png")
    assert not avatar_moved(held, ctx.png("w3-held.png")), "the scene moved while the upload was held"
    # Answered: the motion plays again.
    assert avatar_moved(ctx.png("w4-playing.png"), ctx.png("w5-playing.png")), "the motion did not restart"
