"""The harness itself: a fresh server and home, the app walks a short script."""


def check(ctx):
    assert "[t=500.0 ms f=30] 4 screenshot start.png" in ctx.stdout, ctx.stdout
    shot = ctx.png("start.png")
    assert (shot.width, shot.height) == (480, 720)
    for x, y in ((0, 0), (240, 360), (479, 719)):
        assert shot.near(x, y, "#FAD8E9", 2), (x, y, shot.pixel(x, y))
    tree = ctx.json("tree.json")
    assert tree["type"] == "Stage" and tree["shown"], tree
    assert ctx.json("app.json")["stageColor"] == "#FAD8E9"
    # The server answers its test hooks, and its data folder was fresh.
    state = ctx.server.state()
    assert isinstance(state, dict), state
