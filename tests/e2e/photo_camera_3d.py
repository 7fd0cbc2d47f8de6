"""A face from the camera in 3D mode, made while the guide is pending, stored on the server and worn."""

import os
import re
import subprocess

SKIN = (0xE0, 0xA8, 0x88)
BLUE = (0x2F, 0x6F, 0xBF)
ACCENT = (0xD6, 0x25, 0x75)


def near(rgb, want, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, want))


def block_mean(png, x0, y0, x1, y1):
    pixels = [png.pixel(x, y) for x in range(x0, x1 + 1) for y in range(y0, y1 + 1)]
    return tuple(sum(p[i] for p in pixels) / len(pixels) for i in range(3))


def jpeg_pixels(path, width, height):
    """The decoded RGB bytes of a JPEG (through ImageMagick)."""
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    assert len(raw) == width * height * 3, (path, len(raw))
    return raw


def check(ctx):
    state = ctx.server.state()
    users = state["users"]
    assert len(users) == 1 and users[0]["kind"] == "guest", users
    uid = users[0]["uid"]

    # The record before the flow.
    row = ctx.json("a1-record.json")
    assert row["sex"] == "w" and row["uid"] == uid and row["facemode"] == 1, row

    # The overlay darkens the screen at once.
    before, dark = ctx.png("a1-guide2.png").pixel(5, 5), ctx.png("a2-overlay.png").pixel(5, 5)
    assert all(d <= 0.45 * b + 1 for d, b in zip(dark, before)), (before, dark)

    # The start page over the whole screen, no home button during the guide.
    start = ctx.png("a3-start.png")
    assert all(c >= 220 for c in start.pixel(240, 40)), start.pixel(240, 40)
    assert all(c >= 220 for c in start.pixel(45, 45)), start.pixel(45, 45)
    # The knob in position 1 (its art is a gradient about the accent).
    assert near(start.pixel(250, 658), ACCENT, 40), start.pixel(250, 658)
    photo = ctx.json("a3-photo.json")
    assert photo["page"] == "start" and photo["home"] is False, photo
    app = ctx.json("a3-app.json")
    assert app["viewport"] == [0, 0, 480, 720] and app["motionNow"] == "wmocy_a999", app["viewport"]
    assert app["motionSynchroEnabled"] is False and "wmocy_a000_v" not in app["companions"], app["companions"]

    # The sensor's 800 x 600 turned upright, 480 x 640 at (80, 110).
    layer = ctx.json("a4-photo.json")["photoLayer"]
    assert (layer["x"], layer["y"], layer["width"], layer["height"]) == (80, 110, 480, 640), layer
    fit = ctx.png("a4-fit.png")
    assert near(fit.pixel(240, 322), SKIN, 24), fit.pixel(240, 322)
    assert near(fit.pixel(97, 495), BLUE, 24), fit.pixel(97, 495)
    assert all(c >= 200 for c in fit.pixel(30, 300)), fit.pixel(30, 300)
    assert near(fit.pixel(39, 141), ACCENT, 24), fit.pixel(39, 141)

    # Ten taps moved the photo 20 units right.
    assert ctx.json("a5-photo.json")["photoLayer"]["x"] == 100
    moved = ctx.png("a5-moved.png")
    assert not near(moved.pixel(72, 495), BLUE, 40) and near(moved.pixel(78, 495), BLUE, 24)

    # The head wears the face; the sampled skin is the fixture's.
    colour = ctx.png("a6-colour.png")
    centre = block_mean(colour, 230, 350, 250, 370)
    assert near(centre, SKIN, 24), centre
    tints = re.findall(r"jdk:\(1\) (left|right),([rgb]),(\d+),(\d+),", ctx.stderr)
    assert len(tints) == 6, tints
    for side, channel, _, mean in tints:
        assert abs(int(mean) - {"r": 224, "g": 168, "b": 136}[channel]) <= 3, (side, channel, mean)

    # Brightness 50 lightens the face.
    assert ctx.json("a7-photo.json")["scaleValues"] == [0, 50, 0]
    bright = block_mean(ctx.png("a7-bright.png"), 230, 350, 250, 370)
    assert all(b >= min(255, c + 60) - 1 for b, c in zip(bright, centre)), (bright, centre)

    # One upload, stored with a 103 x 103 thumbnail showing the face.
    saves = [r for r in state["requests"] if r["command"] == "onSavePhotoShow"]
    assert len(saves) == 1, saves
    faces = state["faces"]
    assert len(faces) == 1, faces
    face = faces[0]
    assert (face["uid"], face["face_code"], face["mode"]) == (uid, "wface_0001", 1), face
    assert (face["thumb_w"], face["thumb_h"], face["tex_w"], face["tex_h"]) == (103, 103, 512, 512), face
    data = os.path.join(os.path.dirname(ctx.home), "data")
    thumb_file = os.path.join(data, face["thumb_path"])
    assert os.path.isfile(thumb_file) and os.path.isfile(os.path.join(data, face["texture_path"])), face
    thumb = jpeg_pixels(thumb_file, 103, 103)
    centre_block = [thumb[(y * 103 + x) * 3:(y * 103 + x) * 3 + 3] for x in range(46, 56) for y in range(46, 56)]
    mean = tuple(sum(p[i] for p in centre_block) / 100 for i in range(3))
    # The brightened face, not the clear colour around the avatar.
    assert sum(abs(m - c) for m, c in zip(mean, (0xFA, 0xD8, 0xE9))) > 40, mean

    # Back on the main screen with the stored face, guide page 3, the photo tab asked for again.
    app = ctx.json("a9-app.json")
    me = app["me_info"]
    assert me["face"] == "wface_0001" and me["realFace"] == face["texture_path"], me
    assert app["motionNow"] == "wmocy_a000" and app["motionSynchroEnabled"] is True, app["motionNow"]
    assert app["viewport"] == [0, 0, 480, 540] and app["guidePage"] == 3, app["viewport"]
    assert ctx.json("a9-photo.json")["camera"] == [0, 38, -50]
    assert ctx.json("a9-photo.json")["open"] is False
    ids = [r["id"] for r in state["requests"] if r["command"] == "onSelectPhotoShow"]
    assert ids and ids[-1] > saves[0]["id"], (ids, saves[0]["id"])
    # The toast's dark box, still fading in, beside its text.
    shot = ctx.png("a9-back.png")
    assert all(c < 140 for c in shot.pixel(182, 572)), shot.pixel(182, 572)

    # The next dress save carries the stored path.
    saved = ctx.json("a10-record.json")["saveDress"]
    assert saved["realFace"] == face["texture_path"], saved
    assert re.fullmatch(r"upload/face/%d/\d+_tex\.jpg" % uid, saved["realFace"]), saved
