"""A face from the camera roll in 2D mode: the 409 x 409 cut is stored, the worn face stays as it was."""

import json

SKIN = (0xE0, 0xA8, 0x88)
ACCENT = (0xD6, 0x25, 0x75)


def near(rgb, want, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, want))


def fields(request):
    return json.loads(request["fields"]) if request["fields"] else {}


def check(ctx):
    state = ctx.server.state()
    uid = state["users"][0]["uid"]
    worn = ctx.json("b0-app.json")["me_info"]

    # The start page with the home button (the guide is over).
    start = ctx.json("b1-photo.json")
    assert start["page"] == "start" and start["home"] is True and start["faceMode"] == 1, start
    # The knob at 2D; the record says so on disk and on stderr.
    assert ctx.json("b2-photo.json")["faceMode"] == 2
    assert ctx.record()[0]["facemode"] == 2
    assert "facemode:2" in ctx.stderr

    # The roll's picture at its own size under the 2D veil with its hole.
    photo = ctx.json("b3-photo.json")
    layer = photo["photoLayer"]
    assert (layer["width"], layer["height"], layer["x"], layer["y"]) == (480, 640, 80, 110), layer
    assert photo["frameLayer"]["parts"] == ["veil", "jy_w", "mask", "mask_wface_eye"], photo["frameLayer"]
    fit = ctx.png("b3-fit.png")
    veil = fit.pixel(450, 90)
    assert veil[0] >= 245 and veil[1] >= 245 and abs(veil[2] - 208) <= 8, veil
    assert near(fit.pixel(240, 322), SKIN, 24), fit.pixel(240, 322)

    # A mode switch between photos rebuilds the overlay; each new photo starts unscaled in a new layer above the backdrop.
    switched, again = ctx.json("b3-3d.json"), ctx.json("b3-again.json")
    assert switched["faceMode"] == 1 and switched["frameLayer"]["parts"] == ["face_frame_w"], switched["frameLayer"]
    assert again["frameLayer"]["parts"] == photo["frameLayer"]["parts"], again["frameLayer"]
    for shown in (switched, again):
        layer = shown["photoLayer"]
        assert (layer["index"], layer["scaleX"], layer["rotation"], layer["x"], layer["y"]) == (1, 1, 0, 80, 110), layer

    # The colour step passed through; the pages and the backdrop gone, the home button left.
    created = ctx.json("b4-photo.json")
    assert created["page"] is None and created["back"] is False and created["home"] is True, created
    assert ctx.json("b4-app.json")["overlay"] is False
    faces = state["faces"]
    assert len(faces) == 1, faces
    face = faces[0]
    assert (face["uid"], face["face_code"], face["mode"]) == (uid, "wface_0001", 2), face
    assert (face["thumb_w"], face["thumb_h"], face["tex_w"], face["tex_h"]) == (103, 103, 409, 409), face

    # Back on the main screen; the worn face and its stored path unchanged; the 2D list asked for.
    back = ctx.json("b5-app.json")
    assert back["me_info"]["face"] == worn["face"] and back["me_info"]["realFace"] == worn["realFace"], back["me_info"]
    assert back["viewport"] == [0, 0, 480, 540] and back["motionNow"] == "wmocy_a000", back["viewport"]
    saves = [r for r in state["requests"] if r["command"] == "onSavePhotoShow"]
    lists = [r for r in state["requests"] if r["command"] == "onSelectPhotoShow" and r["id"] > saves[0]["id"]]
    assert lists and fields(lists[-1])["type"] == "2", lists
