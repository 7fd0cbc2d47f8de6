"""What an end-to-end scenario's check sees: the run, the server, the files.

Standard library only. A scenario is `NAME.tvs` (the script) beside `NAME.py`,
which defines `check(ctx)` and may define `ARGS` (extra flags for the app),
`EXIT` (the expected exit code, default 0) and `setup(ctx)` (runs after the
server started, before the app: arm faults, seed files).
"""

import json
import os
import sqlite3
import struct
import subprocess
import threading
import time
import urllib.parse
import urllib.request
import zlib


class Server:
    """The scenario's own tovira-server, started with --test-hooks."""

    def __init__(self, site_root, asset_base):
        self.site_root = site_root
        self.asset_base = asset_base

    def get(self, path):
        with urllib.request.urlopen(self.site_root + path, timeout=10) as answer:
            return answer.read()

    def post_json(self, path, value):
        request = urllib.request.Request(self.site_root + path, data=json.dumps(value).encode(),
                                         headers={"Content-Type": "application/json"}, method="POST")
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read() or b"null")

    def command(self, name, fields):
        """POST App/<name> with form variables, as the app sends them; the reply object."""
        body = urllib.parse.urlencode(fields).encode()
        request = urllib.request.Request(self.site_root + "App/" + name, data=body, method="POST",
                                         headers={"Content-Type": "application/x-www-form-urlencoded"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read())

    def state(self):
        """GET __test/state: the server's tables (no password verifiers)."""
        return json.loads(self.get("__test/state"))

    def fault(self, target, mode, ms=0, info="", times=1):
        """Arms a fault (see server/README.md)."""
        return self.post_json("__test/fault", {"target": target, "mode": mode, "ms": ms, "info": info,
                                               "times": times})


class Png:
    """A decoded 8-bit RGB or RGBA PNG (what the driver writes), pixels by (x, y)."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError(path + " is not a PNG")
        pos, idat = 8, b""
        while pos < len(data):
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + length]
            if kind == b"IHDR":
                self.width, self.height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
                if depth != 8 or colour not in (2, 6) or interlace:
                    raise ValueError(path + ": only 8-bit RGB/RGBA without interlace")
                self.channels = 4 if colour == 6 else 3
            elif kind == b"IDAT":
                idat += body
            pos += 12 + length
        raw = zlib.decompress(idat)
        stride = self.width * self.channels
        rows, previous = [], bytearray(stride)
        for y in range(self.height):
            start = y * (stride + 1)
            kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
            for i in range(stride):
                left = line[i - self.channels] if i >= self.channels else 0
                up = previous[i]
                corner = previous[i - self.channels] if i >= self.channels else 0
                if kind == 1:
                    line[i] = (line[i] + left) & 0xFF
                elif kind == 2:
                    line[i] = (line[i] + up) & 0xFF
                elif kind == 3:
                    line[i] = (line[i] + (left + up) // 2) & 0xFF
                elif kind == 4:
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
            rows.append(bytes(line))
            previous = line
        self.rows = rows

    def pixel(self, x, y):
        """(r, g, b) at screen pixel (x, y), top-left origin."""
        at = x * self.channels
        return tuple(self.rows[y][at:at + 3])

    def near(self, x, y, rgb, tolerance=8):
        """Whether the pixel is within `tolerance` of "#RRGGBB" (or an (r, g, b) tuple) in every channel."""
        if isinstance(rgb, str):
            rgb = tuple(int(rgb.lstrip("#")[i:i + 2], 16) for i in (0, 2, 4))
        return all(abs(a - b) <= tolerance for a, b in zip(self.pixel(x, y), rgb))


def region_difference(shot, picture, px, py, rect=None, skip=(), scale=1):
    """(mean, max) of |shot - picture| per channel over the pixels where `picture` (placed with its
    top-left at screen (px, py)) is fully opaque, inside `rect` (x, y, w, h, screen pixels) when given
    and outside every `skip` rectangle (picture-local x, y, w, h). (inf, inf) when no pixel counts.
    With `scale` the picture is drawn that many times its size, sampled bilinearly as a scaled
    bitmap is drawn."""
    total, peak, count = 0, 0, 0
    left, top, right, bottom = 0, 0, shot.width, shot.height
    if rect:
        left, top = max(left, rect[0]), max(top, rect[1])
        right, bottom = min(right, rect[0] + rect[2]), min(bottom, rect[1] + rect[3])
    if scale != 1:
        return _scaled_difference(shot, picture, px, py, (left, top, right, bottom), skip, scale)
    for y in range(max(0, top - py), min(picture.height, bottom - py)):
        sy = py + y
        row = picture.rows[y]
        for x in range(max(0, left - px), min(picture.width, right - px)):
            sx = px + x
            if any(k[0] <= x < k[0] + k[2] and k[1] <= y < k[1] + k[3] for k in skip):
                continue
            at = x * picture.channels
            if picture.channels == 4 and row[at + 3] != 255:
                continue
            for a, b in zip(shot.pixel(sx, sy), row[at:at + 3]):
                d = abs(a - b)
                total += d
                peak = max(peak, d)
            count += 3
    return (total / count, peak) if count else (float("inf"), float("inf"))


def _source(screen, origin, scale):
    """The picture's pixel left of (or above) a screen pixel's centre, and the fraction past it."""
    u = (screen + 0.5 - origin) / scale - 0.5
    i = int(u // 1)
    return i, u - i


def _scaled_difference(shot, picture, px, py, box, skip, scale):
    left, top, right, bottom = box
    n = picture.channels
    total, peak, count = 0, 0, 0
    for sy in range(top, bottom):
        y0, fy = _source(sy, py, scale)
        if y0 < 0 or y0 + 1 >= picture.height:
            continue
        upper, lower = picture.rows[y0], picture.rows[y0 + 1]
        line = shot.rows[sy]
        for sx in range(left, right):
            x0, fx = _source(sx, px, scale)
            if x0 < 0 or x0 + 1 >= picture.width:
                continue
            if any(k[0] <= x0 < k[0] + k[2] and k[1] <= y0 < k[1] + k[3] for k in skip):
                continue
            a, b = x0 * n, (x0 + 1) * n
            if n == 4 and min(upper[a + 3], upper[b + 3], lower[a + 3], lower[b + 3]) != 255:
                continue
            at = sx * shot.channels
            for c in range(3):
                top_c = upper[a + c] + (upper[b + c] - upper[a + c]) * fx
                low_c = lower[a + c] + (lower[b + c] - lower[a + c]) * fx
                d = abs(line[at + c] - (top_c + (low_c - top_c) * fy))
                total += d
                peak = max(peak, d)
            count += 3
    return (total / count, peak) if count else (float("inf"), float("inf"))


def matches(shot, picture, px, py, rect=None, skip=(), scale=1):
    """The region probe: mean |d| <= 4 and max <= 48 per channel (anti-aliasing allowed)."""
    mean, peak = region_difference(shot, picture, px, py, rect, skip, scale)
    return mean <= 4 and peak <= 48


class Context:
    """One scenario's run: `server`, `home`, `out`, and after the app ran `code`, `stdout`, `stderr`."""

    def __init__(self, name, server, home, out):
        self.name = name
        self.server = server
        self.home = home
        self.out = out
        self.code = None
        self.stdout = ""
        self.stderr = ""

    def path(self, relative):
        return os.path.join(self.out, relative)

    def release_when_held(self, screenshot, hook, within_s):
        """Starts a thread that, once the script has written `screenshot` and the server holds one
        request, posts `hook` (`__test/reset` or `__test/release`); the Event it returns is set then."""
        released = threading.Event()

        def release():
            deadline = time.monotonic() + within_s
            while time.monotonic() < deadline:
                if os.path.exists(self.path(screenshot)) and self.server.state()["faults"]["held"] == 1:
                    self.server.post_json(hook, {})
                    released.set()
                    return
                time.sleep(0.02)

        threading.Thread(target=release, daemon=True).start()
        return released

    def json(self, relative):
        """A JSON file the script dumped (relative to the output folder)."""
        with open(self.path(relative), encoding="utf-8") as f:
            return json.load(f)

    def png(self, relative):
        return Png(self.path(relative))

    def symbol(self, name, frame=1):
        """Frame `frame` of a packaged interface symbol's picture."""
        return self.package_png(os.path.join("res", "symbols", name, "f%d.png" % frame))

    def package_png(self, relative):
        """A picture of the package (decoded once per run)."""
        cache = self.__dict__.setdefault("_pictures", {})
        if relative not in cache:
            cache[relative] = Png(os.path.join(self.out, "..", "..", "package", relative))
        return cache[relative]

    def record(self, stem="AppQelu"):
        """The rows of the local record (documents/<stem>.db, table Record) as dicts; [] without the file."""
        db = os.path.join(self.home, "documents", stem + ".db")
        if not os.path.exists(db):
            return []
        connection = sqlite3.connect("file:" + db + "?mode=ro", uri=True)
        try:
            connection.row_factory = sqlite3.Row
            return [dict(row) for row in connection.execute("SELECT * FROM Record ORDER BY Id")]
        finally:
            connection.close()

    def gif(self, path, frames=()):
        """Decodes a GIF with the build's checker (giflib): its info.json as a dict, plus "frame": a
        function from a frame index to the Png of the composited canvas (only `frames`, or all)."""
        # The artefacts folder is build/test-artifacts/NAME.
        build = os.path.dirname(os.path.dirname(self.out))
        where = self.path("gif-" + os.path.basename(path))
        tool = os.path.join(build, "tests", "e2e", "e2e_gif_frames")
        subprocess.run([tool, path, where] + [str(f) for f in frames], check=True, timeout=120)
        with open(os.path.join(where, "info.json"), encoding="utf-8") as f:
            info = json.load(f)
        info["frame"] = lambda i: Png(os.path.join(where, "f%03d.png" % i))
        return info

    def outbox(self, folder="outbox"):
        """What the app handed to the messenger: the files of the first folder named `folder` under the
        home, oldest first, as (name, bytes); [] when there is none."""
        for root, dirs, _ in os.walk(self.home):
            if folder in dirs:
                where = os.path.join(root, folder)
                names = sorted(os.listdir(where), key=lambda n: (os.path.getmtime(os.path.join(where, n)), n))
                result = []
                for n in names:
                    with open(os.path.join(where, n), "rb") as f:
                        result.append((n, f.read()))
                return result
        return []
