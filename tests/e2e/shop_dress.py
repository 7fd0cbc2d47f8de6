"""Hair and a shoe-including suit chosen in the shop: what is fetched, selected and saved."""
import json

SCREEN = "640x960"


def check(ctx):
    state = ctx.server.state()
    requests = state["requests"]
    # The catalogue tab lists every hair with the coming-soon cell after them; the worn one is selected.
    hair_tab = ctx.json("hair-tab.json")["shop"]
    assert hair_tab["cells"] == ["whair_0001", "whair_0002", "whair_0003"], hair_tab
    assert hair_tab["selected"] == "whair_0001", hair_tab
    # The chosen hair was worn and is what the screen shows; the dispatcher traced it.
    worn = ctx.json("hair-worn.json")["me_info"]
    assert worn["hair"] == "whair_0002", worn
    assert "jdk:(1) replaceModel:whair_0002,ha" in ctx.stderr, ctx.stderr[-4000:]
    # A suit that includes its shoes takes them off, and the tops and trousers.
    suit = ctx.json("suit-worn.json")
    assert (suit["me_info"]["suit"], suit["me_info"]["shoe"]) == ("wsuit_5001", "0"), suit["me_info"]
    assert (suit["me_info"]["yifu"], suit["me_info"]["kuzi"]) == ("0", "0"), suit["me_info"]
    assert suit["shop"]["selected"] == "wsuit_5001", suit["shop"]
    # The record holds the last dress: the first hair again, the worn suit taken off.
    rows = ctx.record()
    assert len(rows) == 1, rows
    dress = json.loads(rows[0]["saveDress"])
    assert dress["hair"] == "whair_0001", dress
    assert dress["suit"] == "wsuit_0000", dress
    assert dress["sex"] == "w" and dress["realFace"] == "", dress
    # The photo tab the main screen opened on was the only list asked for.
    lists = [r for r in requests if r.get("command") in ("onSelectPhotoShow", "onSelectMakes")]
    assert [r["command"] for r in lists] == ["onSelectPhotoShow"], lists
