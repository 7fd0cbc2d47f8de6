"""The next start after a login on a new home signs the member in by itself."""

import json

# The member from another phone, as the first launch needs it.
from login_elsewhere import setup  # noqa: F401

FIRST = "login_elsewhere"


def between(ctx):
    ctx.before = len(ctx.server.state()["requests"])


def check(ctx):
    later = ctx.server.state()["requests"][ctx.before:]
    commands = [r["command"] for r in later]
    assert "getUid" not in commands, commands
    logins = [json.loads(r["fields"]) for r in later if r["command"] == "login"]
    assert len(logins) == 1 and logins[0]["email"] == "tester@example.com", logins
    rows = ctx.record()
    assert rows[0]["uid"] == ctx.member_uid and rows[0]["username"] == "tester@example.com", rows
