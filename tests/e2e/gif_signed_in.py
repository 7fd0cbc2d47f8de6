"""A GIF made while a guest is signed in: uploaded whole, its copy kept, the overlay gone; then listed
with its still, played in the pop-up, sent as an emoticon and as two links, and deleted."""

import json
import os
import pathlib
import re
import struct
import urllib.error
import urllib.request

SCREEN = "640x960"
LINK_TITLE = "动动手指，美图照片轻松变成魅丽无敌的3D动画，快试试看吧！"
SHEET = (125, 108, 117)
FEMALE = (250, 216, 233)


def fields(request):
    return json.loads(request["fields"]) if request["fields"] else {}


def messages(home):
    outbox = home / "storage" / "outbox"
    found = []
    for folder in sorted(p for p in outbox.iterdir() if p.is_dir() and not p.name.startswith(".")):
        with open(folder / "message.json", encoding="utf-8") as f:
            found.append((folder, json.load(f)))
    return found


def bounds(tree, name):
    """The stage bounds [x, y, width, height] of the first node of that name (depth first)."""
    if tree["name"] == name:
        return tree["bounds"]
    for child in tree.get("children", []):
        found = bounds(child, name)
        if found:
            return found
    return None


def near(a, b, tolerance=1.0):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def region_differs(one, two, x0, y0, x1, y1):
    return any(one.pixel(x, y) != two.pixel(x, y) for y in range(y0, y1, 4) for x in range(x0, x1, 4))


def check(ctx):
    state = ctx.server.state()
    uid = state["users"][0]["uid"]
    home = pathlib.Path(ctx.home)
    documents = home / "documents"

    # The GIF was made, uploaded and kept (and is gone again after the deletion at the end).
    saves = [r for r in state["requests"] if r["command"] == "onSaveMake"]
    assert len(saves) == 1, saves
    reply = json.loads(saves[0]["reply"])
    copies = [p for p in documents.iterdir() if re.fullmatch(r"Qelu[0-9]+\.gif", p.name)]
    assert len(copies) == 1, list(documents.iterdir())
    copy = copies[0].read_bytes()
    assert copy.startswith(b"GIF89a"), copy[:6]
    assert ctx.json("g1-app.json")["gifOverlay"] is False

    # The GIF tab asks for the guest's first 12 GIFs: once empty, once after the upload, once after the deletion.
    lists = [fields(r) for r in state["requests"] if r["command"] == "onSelectMakes"]
    assert len(lists) == 3, lists
    assert all(l == {"uid": str(uid), "limit": "12", "p": "1"} for l in lists), lists

    # The deletion named the GIF; its row and files are gone.
    deletes = [r for r in state["requests"] if r["command"] == "doDelteMotion"]
    assert len(deletes) == 1, deletes
    gif_id = fields(deletes[0])["id"]
    assert fields(deletes[0])["uid"] == str(uid), fields(deletes[0])
    assert state["gifs"] == [], state["gifs"]
    stems = [r["path"][1:-4] for r in state["requests"] if r["server"] == "asset" and r["path"].endswith(".jpg")
             and "/upload/" in r["path"]]
    assert stems, [r["path"] for r in state["requests"] if r["server"] == "asset"]
    stem = stems[0]
    segment = stem.rsplit("/", 1)[1]
    assert segment.startswith(gif_id + "_"), (segment, gif_id)
    try:
        urllib.request.urlopen(ctx.server.asset_base + stem + ".gif", timeout=10)
        raise AssertionError("the deleted GIF is still served")
    except urllib.error.HTTPError as e:
        assert e.code == 404, e.code

    # Listed: one 114 x 152 cell at (5, 792) showing the still, which the asset server gave.
    cell = bounds(ctx.json("g2-tree.json"), "UIToviraGrid")
    assert near(cell, [5, 792, 114, 152]), cell
    assert any(r["path"] == "/" + stem + ".jpg" and r["http_status"] == 200 for r in state["requests"])
    listed = ctx.png("g2-listed.png")
    assert listed.near(9, 796, FEMALE, 10), listed.pixel(9, 796)  # the still's page colour, top left

    # The pop-up: the sheet dims the screen; the player at (224, 252.5) 192 x 255, the row under it.
    tree = ctx.json("g3-tree.json")
    player = bounds(tree, "GifPlayer")
    assert near(player, [224, 252.5, 192, 255]), player
    lefts = []
    for name in ("WeChatBtn", "WeChatLinkBtn", "WeChatLinkTimeLineBtncopy"):
        b = bounds(tree, name)
        assert b and abs(b[1] - 640) <= 1, (name, b)
        lefts.append(b[0])
    assert near(lefts, [180, 280, 380]), lefts
    popup = ctx.png("g3-popup.png")
    assert popup.near(620, 600, SHEET, 6), popup.pixel(620, 600)
    assert popup.near(230, 258, FEMALE, 8), popup.pixel(230, 258)
    assert region_differs(popup, ctx.png("g3-later.png"), 224, 252, 416, 507), "the player does not play"
    assert any(r["path"] == "/" + stem + ".gif" and r["http_status"] == 200 for r in state["requests"])

    # The emoticon: share<segment>.gif is the server's GIF, and the outbox holds a copy of it.
    shared = documents / ("share" + segment + ".gif")
    served = (home.parent / "data" / (stem + ".gif"))
    assert shared.read_bytes() == copy, "the shared file is not the uploaded GIF"
    sent = messages(home)
    kinds = [m["kind"] for _, m in sent]
    assert kinds == ["emoticon", "link", "link"], kinds
    folder, emoticon = sent[0]
    assert emoticon["scene"] == 0 and re.fullmatch(r"\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}", emoticon["title"]), emoticon
    assert (folder / "emoticon.gif").read_bytes() == copy
    assert not served.exists()

    # The links: to a chat and to the timeline, the still as thumbnail, the page of the GIF.
    page = ctx.server.site_root + "Micro/index.html?src=" + ctx.server.asset_base + stem + ".gif"
    for (folder, link), scene in zip(sent[1:], (0, 1)):
        assert link["scene"] == scene and link["url"] == page, link
        assert link["title"] == LINK_TITLE and link["description"] == LINK_TITLE, link
    shown = ctx.server.get(page[len(ctx.server.site_root):]).decode()
    assert '<img src="%s%s.gif"' % (ctx.server.asset_base, stem) in shown, shown
    temp = (home / "storage" / "temp.png").read_bytes()
    assert temp[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", temp[16:24]) == (320, 360)
    assert (sent[2][0] / "thumb.png").read_bytes() == temp
    stills = [r for r in state["requests"] if r["path"] == "/" + stem + ".jpg"]
    assert len(stills) == 3, stills  # the cell's and one per link

    # Closed by the sheet; delete mode put one mark at the cell's (79, 0).
    closed = ctx.png("g4-closed.png")
    assert not closed.near(620, 600, SHEET, 6), closed.pixel(620, 600)
    mark = bounds(ctx.json("g5-marked.json"), "DelectMark")
    assert near(mark[:2], [5 + 79, 792]), mark
    assert "删除成功" in json.loads(deletes[0]["reply"])["info"]
    assert reply["status"] == "y", reply
