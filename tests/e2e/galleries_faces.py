"""Saved faces listed, applied, taken off and deleted; a saved GIF opened and closed; signed out,
the placeholders that ask for a sign-in."""

import json
import os
import pathlib
import urllib.request

FIRST = "first_female"
SCREEN = "640x960"
FEMALE = (250, 216, 233)
FACE_BLUE = (0x20, 0x50, 0xE0)
SHEET = (125, 108, 117)


def fixtures(ctx):
    build = pathlib.Path(ctx.home).parents[2]
    return build / "server-content" / "fixtures"


def upload(ctx, command, parts):
    body = b"|separator|".join(parts)
    request = urllib.request.Request(ctx.server.site_root + "App/" + command, data=body, method="POST",
                                     headers={"Content-Type": "application/octet-stream"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        reply = json.loads(answer.read())
    assert reply["status"] == "y", reply


def between(ctx):
    state = ctx.server.state()
    uid = str(state["users"][0]["uid"]).encode()
    folder = fixtures(ctx)
    thumb = (folder / "face_thumb_103.jpg").read_bytes()
    texture = (folder / "head_texture_512.jpg").read_bytes()
    for _ in range(2):
        upload(ctx, "onSavePhotoShow", [uid, b"wface_0001", thumb, texture, b"1"])
    upload(ctx, "onSaveMake", [uid, b"0", (folder / "make_3_frames.gif").read_bytes()])
    # The sign-out at the end asks for a new guest ID that never comes.
    ctx.server.fault("getUid", "hang")
    ctx.requests_before = len(ctx.server.state()["requests"])


def fields(request):
    return json.loads(request["fields"]) if request["fields"] else {}


def bounds(tree, name, index=0):
    found = []

    def walk(node):
        if node["name"] == name:
            found.append(node)
        for child in node.get("children", []):
            walk(child)

    walk(tree)
    return found[index] if index < len(found) else None


def blue_pixels(shot):
    return sum(1 for y in range(110, 290, 3) for x in range(240, 400, 3)
               if all(abs(a - b) <= 40 for a, b in zip(shot.pixel(x, y), FACE_BLUE)))


def check(ctx):
    state = ctx.server.state()
    uid = state["users"][0]["uid"]
    later = state["requests"][ctx.requests_before:]
    home = pathlib.Path(ctx.home)
    data = home.parent / "data"

    # Listed newest first, thumbnails 103 x 103 at (32.5, 22.5) of each 0.8-scaled cell.
    listed = ctx.json("f1-app.json")["shop"]["faces"]
    assert listed["ids"] == [2, 1] and listed["selected"] == -1 and listed["deleteMode"] is False, listed
    tree = ctx.json("f1-tree.json")
    for i in range(2):
        thumb = bounds(tree, "thumbnail", i)
        assert thumb, tree
        x, y, w, h = thumb["bounds"]
        assert abs(x - (5 + 134.4 * i + 32.5 * 0.8)) <= 0.5 and abs(y - (792 + 22.5 * 0.8)) <= 0.5, thumb["bounds"]
        assert abs(w - 103 * 0.8) <= 0.5 and abs(h - 103 * 0.8) <= 0.5, thumb["bounds"]
    photo_lists = [fields(r) for r in later if r["command"] == "onSelectPhotoShow"]
    assert photo_lists[0] == {"uid": str(uid), "limit": "10", "p": "1", "type": "1"}, photo_lists

    # Applied: the texture fetched, the head blue, the face saved; the tapped cell selected.
    faces = {f["id"]: f for f in state["faces"]}
    texture = ctx.json("f2-record.json")["saveDress"]["realFace"]
    assert texture == faces[2]["texture_path"], (texture, faces)
    assert any(r["server"] == "asset" and r["path"] == "/" + texture for r in later), later
    assert ctx.json("f2-app.json")["shop"]["faces"]["selected"] == 0
    on, off = ctx.png("f2-face-on.png"), ctx.png("f3-face-off.png")
    assert blue_pixels(on) > 50, blue_pixels(on)
    assert blue_pixels(off) < blue_pixels(on) / 10, (blue_pixels(off), blue_pixels(on))
    # Taken off: not saved at once, then saved as "0" with the next hair change.
    assert ctx.json("f3-record.json")["saveDress"]["realFace"] == texture
    assert ctx.json("f4-record.json")["saveDress"]["realFace"] == "0"
    assert len([r for r in later if r["path"] == "/" + texture]) == 1, "taking the face off fetched it again"

    # Deleted: the older face, by its id; its row and files gone, the other one kept.
    deletes = [fields(r) for r in later if r["command"] == "doDeleteRealshow"]
    assert deletes == [{"uid": str(uid), "id": "1"}], deletes
    assert [f["id"] for f in state["faces"]] == [2], state["faces"]
    assert not any((data / "upload" / "face" / str(uid)).glob("1_*")), list((data / "upload" / "face" / str(uid)).iterdir())
    toast = ctx.png("f5-deleted.png")
    # The toast's dark box, centred at (320, 780) over the shop.
    dark = [x for x in range(200, 441, 2) if max(toast.pixel(x, 800)) < 110]
    assert dark and abs((dark[0] + dark[-1]) / 2 - 320) <= 4, dark

    # The GIF pop-up: centred at (320, 380) over the sheet, which dims the page beside the figure by half.
    popup = bounds(ctx.json("f6-tree.json"), "GifGrid")
    x, y, w, h = popup["bounds"]
    assert abs(x + w / 2 - 320) <= 1 and abs(y + h / 2 - 380) <= 1, popup["bounds"]
    shot = ctx.png("f6-popup.png")
    assert shot.near(40, 400, SHEET, 6), shot.pixel(40, 400)
    gif_lists = [fields(r) for r in later if r["command"] == "onSelectMakes"]
    assert gif_lists and gif_lists[0] == {"uid": str(uid), "limit": "12", "p": "1"}, gif_lists

    # Signed out: five placeholders at 0.6, none selected; no face list asked for after the member's own.
    placeholders = ctx.json("f7-app.json")["shop"]["faces"]
    assert placeholders["ids"] == [None] * 5 and placeholders["selected"] == -1, placeholders
    heads = bounds(ctx.json("f7-tree.json"), "DefaultHead")
    assert heads["alpha"] == 0.6, heads
    for i in range(5):
        cell = bounds(ctx.json("f7-tree.json"), "UIPhotoShowGrid", i)
        assert abs(cell["bounds"][0] - (5 + 134.4 * i)) <= 1, (i, cell["bounds"])
    registered = [r["id"] for r in later if r["command"] == "register"]
    assert len(registered) == 1, registered
    after = [r for r in later if r["id"] > registered[0] and r["command"] == "onSelectPhotoShow"]
    assert len(after) == 1, after
    # The placeholder's tap asked the root view for the login screen.
    stage = ctx.json("f8-stage.json")
    assert bounds(stage, "UILoginMain") or "the login screen would be shown here" in ctx.stderr, \
        "the placeholder's tap did not ask for a sign-in"
