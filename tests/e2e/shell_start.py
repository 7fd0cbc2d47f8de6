"""The harness itself: a fresh server and home, the app walks a short script."""


def check(ctx):
    assert "[t=500.0 ms f=30] 4 screenshot start.png" in ctx.stdout, ctx.stdout
    shot = ctx.png("start.png")
    assert (shot.width, shot.height) == (480, 720)
    tree = ctx.json("tree.json")
    assert tree["type"] == "Stage" and tree["shown"], tree
    # The root view is on the stage and its splash covers the screen.
    names = [child.get("name") for child in tree.get("children", [])]
    assert "ToviraMobile" in names and "UIStartPage" in names, names
    assert not shot.near(240, 360, "#FAD8E9", 2), shot.pixel(240, 360)
    assert ctx.json("app.json")["stageColor"] == "#FAD8E9"
    # The server answers its test hooks, and its data folder was fresh.
    state = ctx.server.state()
    assert isinstance(state, dict), state
