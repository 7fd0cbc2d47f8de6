"""A first start as a woman, the guide skipped, the head and body zones."""

import json

DEVICE = "e2e-device-0001"
APP_ID = "wx0000000000000000"
FEMALE = (250, 216, 233)


def fields(request):
    return json.loads(request["fields"]) if request["fields"] else {}


def check(ctx):
    state = ctx.server.state()
    users = state["users"]
    assert len(users) == 1 and users[0]["kind"] == "guest" and users[0]["device_id"] == DEVICE, users
    uid = users[0]["uid"]
    rows = ctx.record()
    assert len(rows) == 1, rows
    row = rows[0]
    assert row["uid"] == uid and row["sex"] == "w" and row["firstUse"] == 0 and row["isGuide"] == 0, row
    assert row["saveDress"] is None and row["facemode"] == 1, row

    commands = [r for r in state["requests"] if r["command"]]
    names = [r["command"] for r in commands]
    assert names[0] == "getUid" and fields(commands[0])["mid"] == DEVICE, names
    assert names[1] == "onSelectPhotoShow", names
    first = fields(commands[1])
    assert (first["uid"], first["limit"], first["p"], first["type"]) == (str(uid), "10", "1", "1"), first
    # The body zone opened nothing, the head zone one more photo list, and one more for the release 30 units away only.
    assert names.count("onSelectPhotoShow") == 3, names

    # The female page shows beside the avatar; the messenger registration was written once, with no message.
    shot = ctx.png("e1-main.png")
    assert shot.near(24, 300, FEMALE, 8), shot.pixel(24, 300)
    outbox = ctx.outbox()
    registered = [data for name, data in outbox if name == "registrations.jsonl"]
    assert len(registered) == 1, [n for n, _ in outbox]
    lines = [json.loads(l) for l in registered[0].decode().splitlines() if l.strip()]
    assert len(lines) == 1 and lines[0]["appId"] == APP_ID, lines
    assert [n for n, _ in outbox if n != "registrations.jsonl"] == [], outbox
    assert ctx.json("e1-app.json")["sex"] == "w"
