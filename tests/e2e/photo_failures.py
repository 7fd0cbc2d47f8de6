"""Uploads that fail end the flow with a toast and no stored path; a late answer after an abandon only toasts."""

import json
import struct
import zlib

# Each side above the 8192 px cap and 256 Mpx in all: a decode would take 1 GB at once, which
# stands out far above the margin, yet a regression cannot take the machine down.
CLAIMED = 16000
MARGIN_KB = 64 * 1024


def png_claiming(width, height):
    """A valid signature and IHDR declaring the size, with a tiny IDAT."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\0\0\0\0"))
            + chunk(b"IEND", b""))


def jpeg_claiming(width, height):
    """A baseline frame header declaring the size, its scan header and a few bytes of scan."""
    def segment(marker, body):
        return b"\xff" + marker + struct.pack(">H", len(body) + 2) + body
    quant = segment(b"\xdb", b"\x00" + bytes([1] * 64))
    frame = segment(b"\xc0", struct.pack(">BHHB", 8, height, width, 3) + b"\x01\x11\x00\x02\x11\x00\x03\x11\x00")
    scan = segment(b"\xda", b"\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00")
    return b"\xff\xd8" + quant + frame + scan + b"\x00" * 16 + b"\xff\xd9"


def setup(ctx):
    for name, data in (("huge_16000.png", png_claiming(CLAIMED, CLAIMED)),
                       ("huge_16000.jpg", jpeg_claiming(CLAIMED, CLAIMED))):
        with open(ctx.path(name), "wb") as f:
            f.write(data)
    ctx.server.fault("onSavePhotoShow", "status_n", info="上传失败")
    ctx.server.fault("onSavePhotoShow", "http_500")
    ctx.server.fault("onSavePhotoShow", "delay", ms=4000)


def check(ctx):
    # Both refused by the size their headers claim, each with the one trace, and no decode's memory taken.
    assert ctx.stderr.count("Image load failed.") == 2, ctx.stderr.count("Image load failed.")
    refused = "a picture of %d x %d is out of bounds" % (CLAIMED, CLAIMED)
    assert ctx.stderr.count("PNG: " + refused) == 1 and ctx.stderr.count("JPEG: " + refused) == 1, ctx.stderr
    before, after = ctx.json("m0-process.json"), ctx.json("m1-process.json")
    assert after["peakResidentKb"] - before["peakResidentKb"] < MARGIN_KB, (before, after)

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
