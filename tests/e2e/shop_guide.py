"""While the guide runs: a suit change shows page 4 and a downloaded motion page 5, and the dress is saved."""

SCREEN = "640x960"


def check(ctx):
    page4 = ctx.json("guide-4.json")
    assert page4["guidePage"] == 4 and page4["me_info"]["suit"] == "wsuit_5001", page4
    page5 = ctx.json("guide-5.json")
    assert page5["guidePage"] == 5 and page5["companions"] == ["wmocy_b001_v"], page5
    # While the guide runs, a motion's title does not become the caption.
    assert page5["caption"]["text"] == "", page5["caption"]
    record = ctx.json("guide-5-record.json")
    assert record["isGuide"] in (1, True), record
    assert record["saveDress"]["suit"] == "wsuit_5001" and record["saveDress"]["motion"] == "wmocy_000", record
    gets = [r["path"] for r in ctx.server.state()["requests"] if "wmocy_b001" in r.get("path", "")]
    assert gets == ["/assets/w/motion/wmocy_b001.m3d", "/assets/w/motion/wmocy_b001_v.m3d"], gets
