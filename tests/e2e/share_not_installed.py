"""--messenger not-installed: the share toasts, writes no picture and sends nothing."""

import os

from share_snapshot import messages

SCREEN = "480x800"
ARGS = ["--messenger", "not-installed"]


def check(ctx):
    assert messages(ctx.home) == [], messages(ctx.home)
    assert not os.path.exists(os.path.join(ctx.home, "storage", "temp.png"))
