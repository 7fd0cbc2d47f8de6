"""Hair, a shoe-including suit, shoes and variant tops chosen in the shop: what is fetched, selected, shown and
saved; glasses and a background put on last."""
import json

SCREEN = "640x960"
FEMALE = (250, 216, 233)
TEAL = (0x2A, 0xB0, 0xA0)
PURPLE = (0x7A, 0x2A, 0x8A)


def fields(request):
    return json.loads(request["fields"]) if request.get("fields") else {}


def dress(row):
    saved = row["saveDress"]
    return json.loads(saved) if isinstance(saved, str) else saved


def near(pixel, rgb, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, rgb))


def count(png, rgb, tolerance, box):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1, 2) for x in range(x0, x1, 2) if near(png.pixel(x, y), rgb, tolerance))


def changed(a, b, box):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1, 2) for x in range(x0, x1, 2)
               if sum(abs(p - q) for p, q in zip(a.pixel(x, y), b.pixel(x, y))) > 24)


FIGURE = (200, 250, 440, 700)
TORSO = (250, 330, 390, 460)
HEAD = (220, 80, 420, 330)


def check(ctx):
    state = ctx.server.state()
    requests = state["requests"]
    assets = [r.get("path", "") for r in requests if not r.get("command")]
    uid = state["users"][0]["uid"]
    # After the guide: the guest signed in, the record holds it and no dress yet; the photo list was asked for.
    first = ctx.json("e0-record.json")
    assert first["uid"] == uid and first["sex"] == "w" and first["facemode"] == 1, first
    assert first["firstUse"] in (0, False) and first["isGuide"] in (0, False), first
    assert first["saveDress"] is None, first
    commands = [r for r in requests if r.get("command")]
    assert [r["command"] for r in commands[:2]] == ["getUid", "onSelectPhotoShow"], commands[:2]
    photo = fields(commands[1])
    assert (photo["uid"], photo["limit"], photo["p"], photo["type"]) == (str(uid), "10", "1", "1"), photo
    tab = ctx.png("photo-tab.png")
    for x in (40, 600):
        assert near(tab.pixel(x, 400), FEMALE, 6), (x, tab.pixel(x, 400))

    # The catalogue tab lists every hair with the coming-soon cell after them; the worn one is selected.
    hair_tab = ctx.json("hair-tab.json")["shop"]
    assert hair_tab["cells"] == ["whair_0001", "whair_0002", "whair_0003"], hair_tab
    assert hair_tab["selected"] == "whair_0001", hair_tab
    # The chosen hair was worn and is what the screen shows; the dispatcher traced it; the whole dress was saved.
    worn = ctx.json("hair-worn.json")["me_info"]
    assert worn["hair"] == "whair_0002", worn
    assert "jdk:(1) replaceModel:whair_0002,ha" in ctx.stderr, ctx.stderr[-4000:]
    assert any(p == "/assets/w/model/whair_0002.m3d" for p in assets), assets
    assert near(ctx.png("hair-loading.png").pixel(40, 400), (100, 86, 93), 8), "the overlay dims the screen"
    assert not [p for p in assets if "whair_0001" in p], "the first hair is packaged and cached"
    saved = dress(ctx.json("hair-record.json"))
    assert saved == {"hair": "whair_0002", "face": "wface_0001", "suit": "wsuit_0000", "shoe": "wshoe_0000",
                     "yifu": "0", "kuzi": "0", "glasses": "wglasses_0000", "motion": "wmocy_000",
                     "realFace": "", "sex": "w", **({"body": saved["body"]} if "body" in saved else {})}, saved

    # A suit that includes its shoes takes them off, and the tops and trousers; it shows teal on the figure.
    suit = ctx.json("suit-worn.json")
    assert (suit["me_info"]["suit"], suit["me_info"]["shoe"]) == ("wsuit_5001", "0"), suit["me_info"]
    assert (suit["me_info"]["yifu"], suit["me_info"]["kuzi"]) == ("0", "0"), suit["me_info"]
    assert suit["shop"]["selected"] == "wsuit_5001", suit["shop"]
    assert any(p == "/material/w/wsuit_5001.png" for p in assets), assets
    assert count(ctx.png("suit-on.png"), TEAL, 40, FIGURE) > 50
    # Shoes over it: the bare body comes in its place and the teal goes.
    shoe = dress(ctx.json("shoe-record.json"))
    assert (shoe["suit"], shoe["shoe"]) == ("wsuit_0000", "wshoe_0001"), shoe
    assert count(ctx.png("shoe-on.png"), TEAL, 40, FIGURE) == 0

    # A variant top over the bare body brings the bare trousers; the suit is gone, the shoes stay.
    top1 = dress(ctx.json("top1-record.json"))
    assert (top1["yifu"], top1["kuzi"], top1["suit"], top1["shoe"]) == (
        "wyifu_wyifuT01_0001", "wkuzi_0000", "0", "wshoe_0001"), top1
    # The other picture of the same model: fetched from the asset server, shown, and worn in the record.
    assert "/assets/w/texture/wyifu_wyifuT01_0002.png" in assets, assets
    top2 = dress(ctx.json("top2-record.json"))
    assert {k: v for k, v in top2.items() if k != "yifu"} == {k: v for k, v in top1.items() if k != "yifu"}, top2
    assert top2["yifu"] == "wyifu_wyifuT01_0002", top2
    assert ctx.json("top2-app.json")["materials"]["yifu"]["wyifuT01"] == "wyifu_wyifuT01_0002.png"
    assert ctx.json("top1-app.json")["bodys"]["yifu"] == ctx.json("top2-app.json")["bodys"]["yifu"] == "wyifuT01"
    assert changed(ctx.png("top-1.png"), ctx.png("top-2.png"), TORSO) > 100
    # From a plain top, the same variant is a change of model and is saved too.
    top3 = ctx.json("top3-app.json")
    assert top3["bodys"]["yifu"] == "wyifuT01" and top3["materials"]["yifu"]["wyifuT01"] == "wyifu_wyifuT01_0002.png"
    assert dress(ctx.json("top3-record.json"))["yifu"] == "wyifu_wyifuT01_0002"

    # The glasses show purple on the head and the background its sky beside the figure, above the hills.
    accessories = ctx.png("accessories-on.png")
    assert count(accessories, PURPLE, 30, HEAD) > 20
    for x in (40, 600):
        r, g, b = accessories.pixel(x, 240)
        assert b > r + 8, (x, accessories.pixel(x, 240))
    # The record holds the last dress, without the glasses and the background of the end.
    rows = ctx.record()
    assert len(rows) == 1, rows
    last = dress(rows[0])
    assert last["hair"] == "whair_0001", last
    assert (last["yifu"], last["kuzi"], last["suit"], last["shoe"]) == (
        "wyifu_wyifuT01_0002", "wkuzi_0000", "0", "wshoe_0001"), last
    assert last["glasses"] == "wglasses_0000" and "bg" not in last, last
    assert last["sex"] == "w" and last["realFace"] == "", last
    # The photo tab the main screen opened on was the only list asked for: catalogue tabs ask the app server nothing.
    lists = [r for r in requests if r.get("command") in ("onSelectPhotoShow", "onSelectMakes")]
    assert [r["command"] for r in lists] == ["onSelectPhotoShow"], lists
    assert [r["command"] for r in commands] == ["getUid", "onSelectPhotoShow"], [r["command"] for r in commands]
