"""The photo pose that neither the package nor the server gives: no overlay left up for good."""

import os
import shutil

POSE = "wmocy_a999"


def setup(ctx):
    # The package as built, less the pose (linked, not copied), and a server that will not give it either.
    built = os.path.abspath(os.path.join(ctx.out, "..", "..", "package"))
    package = ctx.path("package-without-pose")
    shutil.rmtree(package, ignore_errors=True)
    shutil.copytree(built, package, copy_function=lambda src, dst: os.symlink(os.path.abspath(src), dst),
                    ignore=lambda folder, names: [n for n in names if n == POSE + ".m3d"])
    # The runner reads the package folder after the setup.
    global PACKAGE
    PACKAGE = package
    ctx.server.fault("asset:*%s*" % POSE, "404", times=0)


def check(ctx):
    before, failed, again = ctx.json("p0-app.json"), ctx.json("p1-app.json"), ctx.json("p2-app.json")
    for app in (failed, again):
        # Still the main screen as it was: its framing, the idle motion, synchronisation as before.
        assert app["overlay"] is False, app
        assert app["viewport"] == before["viewport"] == [0, 0, 480, 540], app["viewport"]
        assert app["motionNow"] == before["motionNow"] == "wmocy_a000", app["motionNow"]
        assert app["motionSynchroEnabled"] == before["motionSynchroEnabled"], app["motionSynchroEnabled"]
    assert ctx.stderr.count("the photo pose cannot be loaded") == 2, ctx.stderr
    # Both taps asked the server, which refused each time.
    asked = [r for r in ctx.server.state()["requests"] if r.get("path", "").endswith("/%s.m3d" % POSE)]
    assert len(asked) >= 2 and all(r["http_status"] == 404 for r in asked), asked
    # The screen is not dimmed by an overlay: the page's own colour at the top-left corner.
    assert all(c > 200 for c in ctx.png("p1-failed.png").pixel(5, 5)), ctx.png("p1-failed.png").pixel(5, 5)
