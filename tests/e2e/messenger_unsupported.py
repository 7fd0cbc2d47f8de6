"""--messenger unsupported: the toast over the splash, no registration."""

ARGS = ["--messenger", "unsupported"]


def check(ctx):
    registered = [data for name, data in ctx.outbox() if name == "registrations.jsonl"]
    assert not any(data.strip() for data in registered), registered
