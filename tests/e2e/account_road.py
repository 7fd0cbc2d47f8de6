"""A man's first run through the account screens: feedback, a registration by phone number,
the member's sub-screens, sign-out and the login screen."""

import json

from e2e import matches, region_difference

SCREEN = "640x960"


def sent(state, command):
    return [json.loads(r["fields"]) for r in state["requests"] if r["command"] == command]


def closest(shot, pictures, chosen, px, py, **where):
    """`chosen` matches and is closer than every other picture of the list."""
    differences = {key: region_difference(shot, picture, px, py, **where)[0] for key, picture in pictures.items()}
    best = min(differences, key=differences.get)
    return best == chosen and matches(shot, pictures[chosen], px, py, **where), differences


TOAST_ROWS = range(760, 801)


def toast_rows(ctx, shot):
    png = ctx.png(shot)
    return [png.rows[y] for y in TOAST_ROWS]


def check_toast(ctx, stem, frames, before):
    """A toast of `frames` frames: it changed the rows when it appeared, kept them unchanged through
    frames - 1 frames, and was gone by frames + 21 (the rows as before it and as later)."""
    shown = toast_rows(ctx, "%s-0.png" % stem)
    assert shown != toast_rows(ctx, before), stem + ": no toast"
    assert toast_rows(ctx, "%s-%d.png" % (stem, frames - 1)) == shown, stem + ": changed early"
    gone = toast_rows(ctx, "%s-%d.png" % (stem, frames + 21))
    assert gone != shown and gone == toast_rows(ctx, "%s-later.png" % stem), stem + ": still fading"
    assert gone == toast_rows(ctx, before), stem + ": not what was there before"


def check(ctx):
    state = ctx.server.state()

    # The feedback's answers: 2000 ms and 1000 ms toasts.
    check_toast(ctx, "s5", 120, "s5-before.png")
    assert toast_rows(ctx, "s5-60.png") == toast_rows(ctx, "s5-0.png")
    check_toast(ctx, "s5e", 60, "s5-later.png")

    # The guide's pages: the sex choice on the opaque backdrop, then the male figure, the skip in the
    # female theme it was built in.
    page1 = ctx.png("s1-page1.png")
    assert matches(page1, ctx.symbol("PersonalBack"), -320, -480, rect=(0, 0, 640, 90))
    assert matches(page1, ctx.symbol("GuideSexBtnW"), 60, 320) and matches(page1, ctx.symbol("GuideSexBtnM"), 340, 320)
    assert matches(page1, ctx.symbol("PersonalBack"), -320, -480, rect=(532, 12, 96, 96)), "skip hidden"
    page2 = ctx.png("s2-page2.png")
    figure = {f: ctx.symbol("GuideMan", f) for f in (1, 2)}
    ok, d = closest(page2, figure, 2, 300, 520, skip=((26, 20, 268, 194),))
    assert ok, d
    assert matches(page2, ctx.symbol("BtnPersonal", 1), 532, 12, skip=((20, 20, 56, 56),)), "skip ring"

    # The guest's centre in the male theme: five items, no sixth.
    centre = ctx.png("s4-guest-centre.png")
    assert matches(centre, ctx.symbol("MenuTop", 2), -320, -400, rect=(150, 0, 450, 35))
    for i in range(5):
        assert matches(centre, ctx.symbol("MenuBtnBack", 2), 80, 160 + 110 * i, rect=(84, 0, 23, 960)), i
    assert matches(centre, ctx.symbol("MenuBack", 2), -320, -480, rect=(80, 710, 480, 80))

    users = state["users"]
    guests = [u for u in users if u["kind"] == "guest"]
    members = [u for u in users if u["kind"] == "member"]
    member = ctx.json("r-member.json")
    assert len(members) == 1 and members[0]["uid"] == member["uid"], users
    assert members[0]["login"] == "13800138000" and members[0]["nickname"] == "小明", members
    assert members[0]["sex"] == "w", members

    # Feedback: one row for the text, the empty one refused by the server.
    bugs = sent(state, "bug")
    assert [b["content"] for b in bugs] == ["好玩 ok", ""], bugs
    assert all(b["uid"] == str(member["uid"]) for b in bugs), bugs
    assert [(f["uid"], f["content"]) for f in state["feedback"]] == [(member["uid"], "好玩 ok")], state["feedback"]

    # The empty form sent nothing; the filled one registered the signed-in guest by phone number.
    registers = sent(state, "register")
    assert len(registers) == 1, registers
    assert registers[0]["email"] == "13800138000" and registers[0]["uid"] == str(member["uid"]), registers
    assert registers[0]["sex"] == "w", "a guest's form starts at 女 whatever was chosen on page 1"
    assert member["username"] == "13800138000", member
    rows = ctx.record()
    assert rows[0]["password"].startswith("v1:") and "secret1" not in rows[0]["password"], "sealed at rest"

    # Tips: the male pages, the second after one swipe and the fourth however far one swipes on.
    tips = {f: ctx.symbol("HelpMc", f) for f in (5, 6, 7, 8)}
    away_from_toasts = ((0, 600, 560, 160),)
    ok, d = closest(ctx.png("s15-tips.png"), tips, 6, 40, 100, skip=away_from_toasts)
    assert ok, d
    ok, d = closest(ctx.png("s15-tips-last.png"), tips, 8, 40, 100, skip=away_from_toasts)
    assert ok, d

    # Version: the icon, the title art and four lines ending in the settings' values.
    about = ctx.png("s16-about.png")
    assert matches(about, ctx.package_png("icons/144.png"), 248, 208)
    assert matches(about, ctx.symbol("FontTitle"), 120, 382)
    texts = []

    def walk(node):
        if "text" in node:
            texts.append(node["text"])
        for child in node.get("children", []):
            walk(child)
    walk(ctx.json("t-about.json"))
    lines = [t for t in texts if "版本号" in t][0].split("\n")
    assert len(lines) == 4 and lines[1] == "版本号：1.3.1", lines
    assert lines[2].startswith("QQ交流群：") and lines[2] != "QQ交流群：", lines
    assert lines[3].startswith("邮件地址：") and "@" in lines[3], lines

    # Sign-out: a new guest of the same device, the credentials gone.
    guest = ctx.json("r-guest.json")
    assert guest["uid"] != member["uid"] and guest["username"] == "", guest
    assert [g["uid"] for g in guests] == [guest["uid"]] and guests[0]["device_id"] == "e2e-device-0001", guests

    # The login screen: female theme, the empty fields refused without a request, the wrong
    # password rejected with the guest's ID kept, the right one signing the member in again.
    login = ctx.png("s11-login.png")
    panel = {f: ctx.symbol("LoginPanel", f) for f in (1, 2)}
    ok, d = closest(login, panel, 1, 20, 170, skip=((100, 90, 460, 130), (150, 300, 300, 80)))
    assert ok, d
    assert matches(login, ctx.symbol("BtnPersonal", 1), 12, 852, skip=((20, 20, 56, 56),)), "back ring"
    logins = sent(state, "login")
    typed = [l for l in logins if l["email"] == "13800138000"]
    assert len(typed) >= 3, logins  # after the registration, the wrong and the right password
    rejected = ctx.json("r-rejected.json")
    assert rejected["uid"] == guest["uid"] and rejected["username"] == "", rejected
    relogin = ctx.json("r-relogin.json")
    assert relogin["uid"] == member["uid"] and relogin["username"] == "13800138000", relogin
    assert rows[0]["uid"] == member["uid"], rows
