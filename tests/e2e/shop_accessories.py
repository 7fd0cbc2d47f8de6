"""Glasses, a background and a motion chosen in the shop, on and off again."""
import json

SCREEN = "640x960"


def check(ctx):
    # Glasses chosen again from the cache: one fetch of their picture at most.
    state = ctx.server.state()
    glasses_gets = [r for r in state["requests"] if "wglasses_0002" in r.get("path", "")]
    assert len(glasses_gets) <= 1, glasses_gets
    # A background chosen shows the sky above the hills beside the figure; chosen again the page colour is back.
    on, off = ctx.png("bg-on.png"), ctx.png("bg-off.png")
    for x, y in ((40, 240), (600, 240)):
        r, g, b = on.pixel(x, y)[:3]
        assert b > r + 8, (x, y, on.pixel(x, y))
        assert off.near(x, y, "#FAD8E9", 8), (x, y, off.pixel(x, y))
    # The motion list holds the worn motion: it is pre-selected and every cell shows its title.
    tab = ctx.json("motion-tab.json")["shop"]
    assert tab["cells"] == ["wmocy_a000", "wmocy_a001", "wmocy_b001", "wmocy_b002"], tab
    assert ctx.json("glasses-on.json")["glasses"]["picture"] == "wglasses_0002.png"
    # The new motion plays with its own companion, alone in the scene.
    worn = ctx.json("motion-on.json")
    assert worn["motionNow"] == "wmocy_b001" and worn["companions"] == ["wmocy_b001_v"], worn
    assert worn["bodyRotationEnabled"] is False and worn["isInMotion"] is True, worn
    assert worn["caption"]["text"] == "一起跳舞", worn["caption"]
    # Its two files came from the asset server, the motion first; the saved dress keeps the idle motion's code.
    motion_gets = [r["path"] for r in state["requests"] if "wmocy_b001" in r.get("path", "")]
    assert motion_gets == ["/assets/w/motion/wmocy_b001.m3d", "/assets/w/motion/wmocy_b001_v.m3d"], motion_gets
    saved = json.loads(ctx.record()[0]["saveDress"])
    assert saved["motion"] == "wmocy_000" and "bg" not in saved and saved["glasses"] == "wglasses_0000", saved
    back = ctx.json("motion-off.json")
    assert back["bodyRotationEnabled"] is True and back["isInMotion"] is False, back
    assert back["motionNow"] == "wmocy_a000", back["motionNow"]
    assert back["caption"]["text"] == "", back["caption"]
