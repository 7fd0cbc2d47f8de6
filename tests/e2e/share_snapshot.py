"""A snapshot shared to a chat lands in the outbox as one picture message with its own copy."""

import json
import os
import struct

SCREEN = "480x800"
APP_ID = "wx0000000000000000"


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", data[:8]
    return struct.unpack(">II", data[16:24])


def messages(home):
    outbox = os.path.join(home, "storage", "outbox")
    return sorted(n for n in os.listdir(outbox) if os.path.isdir(os.path.join(outbox, n))) if os.path.isdir(outbox) else []


def check(ctx):
    sent = messages(ctx.home)
    assert sent == ["000001-image"], sent
    folder = os.path.join(ctx.home, "storage", "outbox", sent[0])
    with open(os.path.join(folder, "message.json"), encoding="utf-8") as f:
        message = json.load(f)
    assert message["kind"] == "image" and message["scene"] == 0 and message["appId"] == APP_ID, message
    assert "url" not in message and "description" not in message, message
    with open(os.path.join(folder, "image.png"), "rb") as f:
        image = f.read()
    with open(os.path.join(ctx.home, "storage", "temp.png"), "rb") as f:
        temp = f.read()
    assert image == temp, "the outbox copy differs from storage/temp.png"
    assert png_size(image) == (640, 800), png_size(image)
