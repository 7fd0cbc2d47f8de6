#!/usr/bin/env python3
"""Runs end-to-end scenarios: each against a fresh tovira-server --test-hooks and a
fresh home, through `tovira --headless --script`, then the scenario's check.

    run.py --build BUILD_DIR NAME...

NAME is a scenario beside this file (NAME.tvs and NAME.py); see README.md.
"""

import argparse
import importlib.util
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import time
import traceback

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
DEVICE_ID = "e2e-device-0001"
SCREEN = "480x720"


def start_server(build, data, log):
    command = [os.path.join(build, "server", "tovira-server"), "--app-port", "0", "--asset-port", "0",
               "--data-dir", data, "--mirror-dir", os.path.join(build, "package", "Public"),
               "--extra-dir", os.path.join(build, "server-content", "extra"),
               "--catalogue", os.path.join(build, "server-content", "material.json"), "--test-hooks"]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=log)
    deadline = time.monotonic() + 20
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
            break
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            break
        line += chunk
    try:
        start = json.loads(line)
        return process, e2e.Server(start["site_root"], start["asset_base"])
    except (ValueError, KeyError):
        stop_server(process)
        raise RuntimeError("tovira-server did not start: " + line.decode(errors="replace"))


def stop_server(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def load_check(name):
    spec = importlib.util.spec_from_file_location("scenario_" + name, os.path.join(HERE, name + ".py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def run_scenario(build, name):
    artefacts = os.path.join(build, "test-artifacts", name)
    work = os.path.join(build, "e2e", name)
    for folder in (artefacts, work):
        shutil.rmtree(folder, ignore_errors=True)
    home, data = os.path.join(work, "home"), os.path.join(work, "data")
    os.makedirs(os.path.join(home, "storage"))
    os.makedirs(data)
    os.makedirs(artefacts)
    with open(os.path.join(home, "storage", "device_id"), "w") as f:
        f.write(DEVICE_ID)

    scenario = load_check(name)
    with open(os.path.join(work, "server.log"), "wb") as log:
        process, server = start_server(build, data, log)
        try:
            ctx = e2e.Context(name, server, home, artefacts)
            if hasattr(scenario, "setup"):
                scenario.setup(ctx)
            def command(script, args, screen=getattr(scenario, "SCREEN", SCREEN)):
                return [os.path.join(build, "app", "tovira"), "--headless", "--script", os.path.join(HERE, script + ".tvs"),
                        "--out", artefacts, "--home", home, "--screen", screen,
                        # A scenario's setup may name a package of its own.
                        "--package", getattr(scenario, "PACKAGE", os.path.join(build, "package")),
                        "--site-root", server.site_root, "--asset-base", server.asset_base,
                        # Virtual time decides every outcome; this only stops a hung run,
                        # with room for a loaded machine.
                        "--timeout", "240"] + list(args)
            # A later launch: FIRST names the scenario whose script runs before, on the same home and server.
            if hasattr(scenario, "FIRST"):
                first = load_check(scenario.FIRST)
                before = subprocess.run(command(scenario.FIRST, getattr(first, "ARGS", []), getattr(first, "SCREEN", SCREEN)),
                                        capture_output=True,
                                        text=True, timeout=300)
                if before.returncode != getattr(first, "EXIT", 0):
                    raise AssertionError("%s exited %d first:\n%s%s" % (scenario.FIRST, before.returncode,
                                                                      before.stdout, before.stderr))
                if hasattr(scenario, "between"):
                    scenario.between(ctx)
            app = subprocess.run(command(name, getattr(scenario, "ARGS", [])), capture_output=True, text=True,
                                 timeout=300)
            ctx.code, ctx.stdout, ctx.stderr = app.returncode, app.stdout, app.stderr
            expected = getattr(scenario, "EXIT", 0)
            if ctx.code != expected:
                raise AssertionError("exit code %d, expected %d" % (ctx.code, expected))
            scenario.check(ctx)
        except BaseException:
            print("--- %s: app stdout\n%s--- app stderr\n%s" % (name, locals().get("ctx") and ctx.stdout,
                                                              locals().get("ctx") and ctx.stderr))
            raise
        finally:
            stop_server(process)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("names", nargs="+")
    args = parser.parse_args()
    failed = []
    for name in args.names:
        started = time.monotonic()
        try:
            run_scenario(os.path.abspath(args.build), name)
            print("e2e %s: passed (%.1f s)" % (name, time.monotonic() - started))
        except Exception:
            traceback.print_exc()
            print("e2e %s: FAILED" % name)
            failed.append(name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
