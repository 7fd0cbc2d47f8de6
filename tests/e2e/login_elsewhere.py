"""A member made on another device logs in on a fresh home."""

import json

OTHER_DEVICE = "e2e-device-0002"


def setup(ctx):
    uid = ctx.server.command("getUid", {"mid": OTHER_DEVICE})["uid"]
    answer = ctx.server.command("register", {"email": "tester@example.com", "username": "小明", "passwd": "secret1",
                                             "sex": "m", "uid": str(uid)})
    assert answer["status"] == "y", answer
    ctx.member_uid = uid


def check(ctx):
    state = ctx.server.state()
    requests = state["requests"]
    logins = [json.loads(r["fields"]) for r in requests if r["command"] == "login"]
    assert [l["email"] for l in logins] == ["tester@example.com"], logins
    # This phone's own guest stays a guest; the member is the other phone's upgraded one.
    guests = [u for u in state["users"] if u["kind"] == "guest"]
    assert [g["device_id"] for g in guests] == ["e2e-device-0001"], state["users"]
    after = requests[[r["command"] for r in requests].index("login"):]
    lists = [json.loads(r["fields"]) for r in after if r["command"] == "onSelectPhotoShow"]
    assert lists and all(l["uid"] == str(ctx.member_uid) for l in lists), lists
    rows = ctx.record()
    assert len(rows) == 1 and rows[0]["uid"] == ctx.member_uid, rows
    assert rows[0]["username"] == "tester@example.com", rows
    assert rows[0]["password"].startswith("v1:") and "secret1" not in rows[0]["password"], rows
