"""A face from the camera in 3D mode, made during the guide and stored on the server."""


def check(ctx):
    pass
