"""Every catalogue kind put on and taken off in the shop by a man: what is worn, shown and saved."""
import json

SCREEN = "640x960"


def check(ctx):
    dressed = ctx.json("male-dressed.json")
    assert dressed["bodys"]["hair"] == "mhair_0002" and dressed["bodys"]["face"] == "mface_0002", dressed["bodys"]
    assert (dressed["bodys"]["yifu"], dressed["bodys"]["kuzi"], dressed["bodys"]["shoe"]) == (
        "myifu_0000", "mkuzi_0000", "mshoe_0000"), dressed["bodys"]
    assert dressed["bodys"]["suit"] is None, dressed["bodys"]
    end = ctx.json("male-end.json")
    assert end["companions"] == ["mmocy_a000_v"], end["companions"]
    assert end["glasses"]["shown"] is False and end["background"]["shown"] is False, end
    rows = ctx.record()
    assert len(rows) == 1 and rows[0]["sex"] == "m", rows
    saved = json.loads(rows[0]["saveDress"])
    assert saved["sex"] == "m" and saved["hair"] == "mhair_0002" and saved["face"] == "mface_0002", saved
    assert (saved["yifu"], saved["kuzi"], saved["suit"], saved["shoe"]) == (
        "myifu_0000", "mkuzi_0000", "0", "mshoe_0000"), saved
    assert saved["glasses"] == "mglasses_0000" and saved["motion"] == "mmocy_000", saved
    # The server-only hair came from the asset server, once.
    gets = [r for r in ctx.server.state()["requests"] if r.get("path", "").endswith("/mhair_0002.m3d")]
    assert len(gets) == 1, gets
