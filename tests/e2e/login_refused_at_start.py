"""A member's automatic login refused at the next start: the toast, the record cleared and written,
then a guest ID for the phone."""

import json

# The member from another phone, as the first launch needs it.
from login_elsewhere import setup  # noqa: F401

FIRST = "login_elsewhere"


def between(ctx):
    ctx.before = len(ctx.server.state()["requests"])
    ctx.server.fault("login", "status_n")


def check(ctx):
    later = ctx.server.state()["requests"][ctx.before:]
    commands = [r["command"] for r in later if r["command"]]
    assert commands.count("login") == 1 and commands.count("getUid") == 1, commands
    assert commands.index("login") < commands.index("getUid"), commands
    # The refusal came from the armed fault (the server logs no fields of a faulted request).
    login = [r for r in later if r["command"] == "login"][0]
    assert json.loads(login["reply"])["status"] == "n", login
    asked = [r for r in later if r["command"] == "getUid"][0]
    assert json.loads(asked["fields"])["mid"] == "e2e-device-0001", asked
    uid = json.loads(asked["reply"])["uid"]

    state = ctx.server.state()
    assert state["faults"]["armed"] == [], state["faults"]
    users = {u["uid"]: u for u in state["users"]}
    assert users[uid]["kind"] == "guest" and users[uid]["device_id"] == "e2e-device-0001", users
    assert uid != ctx.member_uid
    rows = ctx.record()
    assert len(rows) == 1, rows
    assert (rows[0]["uid"], rows[0]["username"], rows[0]["password"]) == (uid, "", ""), rows
    assert ctx.json("r-guest.json")["uid"] == uid
