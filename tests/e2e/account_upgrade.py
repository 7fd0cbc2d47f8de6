"""A guest upgrades to a member by registering, then signs out to a new guest."""

import json


def check(ctx):
    state = ctx.server.state()
    requests = state["requests"]
    registers = [json.loads(r["fields"]) for r in requests if r["command"] == "register"]
    assert len(registers) == 1, registers
    sent = registers[0]
    guests = [u for u in state["users"] if u["kind"] == "guest"]
    members = [u for u in state["users"] if u["kind"] == "member"]
    assert sent["email"] == "tester@example.com" and sent["username"] == "小明", sent
    assert sent["sex"] == "m", sent
    assert len(members) == 1 and str(members[0]["uid"]) == sent["uid"], state["users"]
    member = ctx.json("r-member.json")
    assert str(member["uid"]) == sent["uid"] and member["username"] == "tester@example.com", member
    logins = [json.loads(r["fields"]) for r in requests if r["command"] == "login"]
    assert logins and logins[0]["email"] == "tester@example.com", logins
    # The sign-out asks the server for a new guest ID.
    assert len([r for r in requests if r["command"] == "getUid"]) == 2, requests
    guest = ctx.json("r-guest.json")
    assert guest["username"] == "" and guest["password"] == "", guest
    assert guest["uid"] != member["uid"] and guest["uid"] > 0, guest
    assert len(guests) == 1 and guests[0]["uid"] == guest["uid"], state["users"]
    rows = ctx.record()
    assert len(rows) == 1 and rows[0]["uid"] == guest["uid"] and rows[0]["username"] == "", rows
