"""A first start from the sex choice to the exit (fresh home, 480 x 720 screen)."""

import json

DEVICE = "e2e-device-0001"
FEMALE = (250, 216, 233)
MALE = (171, 236, 237)
# Inside the viewport, where only the tap zones and the caption layer lie.
PROBE = (24, 300)


def commands(state, name):
    return [r for r in state["requests"] if r["command"] == name]


def fields(request):
    return json.loads(request["fields"]) if request["fields"] else {}


def near(rgb, expected, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def avatar_drawn(shot, page):
    """At least a quarter of column x = 240, y 60..480, differs clearly from the page colour."""
    ys = range(60, 481)
    differing = sum(1 for y in ys if sum(abs(a - b) for a, b in zip(shot.pixel(240, y), page)) > 24)
    return differing >= len(ys) / 4


def check_first_run(ctx):
    state = ctx.server.state()
    # The catalogue came and was cached as served; nobody asked for a guest ID before the choice.
    gets = [r for r in state["requests"] if r["path"] == "/material.json"]
    assert gets and gets[0]["http_status"] == 200, gets
    with open(ctx.home + "/documents/shop/shop_data.txt", "rb") as cached:
        assert cached.read() == ctx.server.get("material.json")
    m1 = ctx.json("m1-app.json")
    assert m1["isLogin"] is False and m1["deviceID"] == DEVICE, m1

    # One guest, for the seeded device.
    uids = commands(state, "getUid")
    assert len(uids) == 1 and fields(uids[0]).get("mid") == DEVICE, uids
    users = state["users"]
    assert len(users) == 1 and users[0]["kind"] == "guest" and users[0]["device_id"] == DEVICE, users
    uid = users[0]["uid"]
    assert state["requests"].index(uids[0]) > state["requests"].index(gets[0])
    with open(ctx.home + "/storage/analytics.jsonl", encoding="utf-8") as f:
        events = [json.loads(line) for line in f if line.strip()]
    kinds = [e["event"] for e in events]
    assert kinds[:2] == ["start", "resume"] and events[0]["channel"] == "360", events
    assert {"event": "signIn", "id": str(uid)} in events, events
    assert {"event": "accountType", "type": 1} in events, events

    # The photo list of the first load, for the guest.
    photos = commands(state, "onSelectPhotoShow")
    assert photos, state["requests"]
    first = fields(photos[0])
    assert first.get("uid") == str(uid) and first.get("limit") == "10" and first.get("p") == "1" \
        and first.get("type") == "1", first
    m3 = ctx.json("m3-app.json")
    assert m3["sex"] == "m" and m3["bodys"]["hair"] is not None, m3
    assert m3["me_info"]["hair"] == "mhair_0001", m3
    assert not any(r["server"] == "asset" for r in state["requests"]), "everything is packaged"

    # The guide is over, the male page shows and the avatar is drawn; a drag in
    # the upper screen turns it, one below the viewport does not.
    shot = ctx.png("03-main.png")
    assert near(shot.pixel(*PROBE), MALE), shot.pixel(*PROBE)
    assert avatar_drawn(shot, MALE)
    before, turned, below = (ctx.json(n)["cameraYaw"] for n in ("m4-app.json", "m4-turned.json", "m4-below.json"))
    assert abs(turned - before) > 1, (before, turned)
    assert abs(below - turned) < 1e-6, (turned, below)

    # The sex toggle dressed her in the female default and saved it; the record's sex stays.
    m7 = ctx.json("m7-app.json")
    assert m7["sex"] == "w" and m7["me_info"]["glasses"] == "glasses_0000" and m7["me_info"]["bg"] is None, m7
    shot = ctx.png("04-female.png")
    assert near(shot.pixel(*PROBE), FEMALE), shot.pixel(*PROBE)
    assert avatar_drawn(shot, FEMALE)
    assert len(commands(state, "onSelectPhotoShow")) >= 2
    return uid


def check_record(ctx, uid):
    rows = ctx.record()
    assert len(rows) == 1, rows
    row = rows[0]
    assert row["uid"] == uid and row["username"] == "" and row["password"] == "", row
    assert row["sex"] == "m" and row["firstUse"] == 0 and row["isGuide"] == 0 and row["facemode"] == 1, row
    assert json.loads(row["saveDress"]) == {
        "body": None, "face": "wface_0001", "hair": "whair_0001", "glasses": "wglasses_0000", "yifu": "0",
        "kuzi": "0", "shoe": "wshoe_0000", "suit": "wsuit_0000", "realFace": "", "sex": "w",
        "motion": "wmocy_000"}, row["saveDress"]


def check(ctx):
    uid = check_first_run(ctx)
    check_record(ctx, uid)
    # The app ended by the second back press (the runner checked the exit code 0).
    assert "再按一次退出" not in ctx.stderr
