"""Uploads that fail end the flow with a toast and no stored path; a late answer after an abandon only toasts."""

import json


def setup(ctx):
    ctx.server.fault("onSavePhotoShow", "status_n", info="上传失败")
    ctx.server.fault("onSavePhotoShow", "http_500")
    ctx.server.fault("onSavePhotoShow", "delay", ms=4000)


def check(ctx):
    state = ctx.server.state()
    # The face is worn without a stored path, back on the main screen.
    for name in ("d1-app.json", "d2-app.json"):
        app = ctx.json(name)
        assert app["me_info"]["face"] == "wface_0001" and app["me_info"]["realFace"] is None, (name, app["me_info"])
        assert app["viewport"] == [0, 0, 480, 540] and app["motionNow"] == "wmocy_a000", (name, app["viewport"])

    # One return (the abandon), and the late answer changed nothing.
    returned, late = ctx.json("d3-app.json"), ctx.json("d3-late.json")
    assert returned["me_info"] == late["me_info"], (returned["me_info"], late["me_info"])
    assert late["viewport"] == [0, 0, 480, 540] and late["overlay"] is False, late
    saves = [r for r in state["requests"] if r["command"] == "onSavePhotoShow"]
    assert len(saves) == 3, saves
    # The log is written as requests end: the held upload comes last. The abandon asked for the 2D list once.
    assert saves[-1]["http_status"] == 200 and json.loads(saves[-1]["fields"])["mode"] == "2", saves[-1]
    lists = [json.loads(r["fields"]) for r in state["requests"] if r["command"] == "onSelectPhotoShow"]
    assert [f["type"] for f in lists].count("2") == 1, lists
    # The held upload was stored by the server in the end (2D, 409 x 409).
    assert [f["mode"] for f in state["faces"]] == [2], state["faces"]
