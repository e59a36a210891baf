#!/usr/bin/env python3
"""bench/road: a 20-page fax from print to the device emulator on loopback, on a closing device (each answer
ends its connection) and on a keep-alive device (one connection serves request after request, as a device does).

For each device, from the emulator's request log (arrival and answer times, the connection of each request):
- the XML job's pages per second from the first page configuration's arrival to the last image's answer,
  against curl replaying the same requests and bodies to a fresh emulator of the same kind (several replays,
  their median);
- on the keep-alive device, the same span outside the client's drain waits: before each request on a kept
  connection the client reads what may be left of an earlier answer (a 50 ms read, then the read's 100 ms before
  it is cancelled; 151 ms in all, as the wait is the time left plus one millisecond); of each gap between an
  answer and the next request on its connection, up to that much counts as that wait;
- for each side, the span split into the device at work (each request's arrival to its answer) and the gaps
  between an answer and the next request (the client's own work, its connect and its drain);
- the whole road, zu-print's start to the stored fax, in pages per second.
The replay must make the same requests with the same bodies (method, resource, body digest), or the bench stops.
Usage: bench/road/bench_road.py [--build DIR] [--pages N] [--device close|keep-alive|both] [--replays N]
(the build as it is; nothing is built)
"""

import argparse
import glob
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))


def log_of(device):
    return [json.loads(line) for line in open(os.path.join(device, "log.jsonl"))]


def page_span(log):
    """The requests of the first fax job from its first page configuration to its last image, and their span."""
    job = next(r for r in log if r["method"] == "POST" and r["uri"] == "/Dovecast/Jobs")
    pages = [i for i, r in enumerate(log) if r["method"] == "POST" and "/Pages/" in r["uri"]]
    first, last = pages[0], pages[-1]
    return job, log[first:last + 1], log[last]["answered"] - log[first]["arrived"]


# The client's drain before a request on a kept connection: a read with a 50 ms time-out, whose wait is the time
# left before its deadline plus one millisecond (51 ms), then 100 ms before the read is cancelled.
DRAIN_SECONDS = 0.151


def drain_waits(span):
    """The part of the span spent in the client's drain waits: of each gap between an answer and the next request
    on the same connection, up to DRAIN_SECONDS; and how many requests came on a kept connection."""
    waits, kept = 0.0, 0
    for before, r in zip(span, span[1:]):
        if r.get("connection") is not None and r.get("connection") == before.get("connection"):
            kept += 1
            waits += min(max(0.0, r["arrived"] - before["answered"]), DRAIN_SECONDS)
    return waits, kept


def split_span(span):
    """The span's time with the device at work on a request (arrival to answer) and each gap between an answer
    and the next request's arrival (the client's share: its own work, the connect, the drain)."""
    serving = sum(r["answered"] - r["arrived"] for r in span)
    between = [max(0.0, r["arrived"] - before["answered"]) for before, r in zip(span, span[1:])]
    return serving, between


def replay_with_curl(span, device_dir, fax_dir, work, connection):
    """The span's requests once more, with one curl, to a fresh emulator of the same kind; their span there."""
    out = os.path.join(work, "replay")
    p = subprocess.Popen([sys.executable, os.path.join(TOP, "sim", "device", "zu-device"), "--address", "127.0.0.1",
                          "--port", "0", "--model", "xml", "--out", out, "--connection", connection],
                         stdout=subprocess.PIPE, text=True)
    try:
        base = p.stdout.readline().strip().split(" ", 1)[1]
        old_url = re.match(r"(/Jobs/JobList/\d+)", span[0]["uri"]).group(1)
        pages = len([r for r in span if r["method"] == "POST" and "/Pages/" in r["uri"]]) // 2
        job_doc = os.path.join(work, "job.xml")
        with open(job_doc, "w") as f:
            f.write('<?xml version="1.0"?><DovecastDyn xmlns="%s"><DovecastConfig><FaxTxPhoneNumber>5551234'
                    '</FaxTxPhoneNumber><NumPages>%d</NumPages></DovecastConfig></DovecastDyn>'
                    % (namespace_base() + "/schemas/imaging/con/vedra/printtofaxdyn/2008/11/24", pages))
        head = subprocess.run(["curl", "-s", "-D", "-", "-o", "/dev/null", "-H", "Content-Type: text/xml",
                               "--data-binary", "@" + job_doc, base + "/Dovecast/Jobs"],
                              capture_output=True, text=True, check=True).stdout
        new_url = re.search(r"Location: (\S+)", head).group(1)
        args = ["curl", "-s", "-o", "/dev/null"]
        images = sorted(glob.glob(os.path.join(fax_dir, "page-*.mh")))
        k = 0
        for n, r in enumerate(span):
            uri = r["uri"].replace(old_url, new_url)
            if n:
                args.append("--next")
            args += ["-o", "/dev/null", "-s"]
            if r["method"] == "GET":
                args.append(base + uri)
            elif r.get("body_file"):
                args += ["-H", "Content-Type: text/xml", "--data-binary",
                         "@" + os.path.join(device_dir, r["body_file"]), base + uri]
            else:
                args += ["-H", "Content-Type: application/octet-stream", "--data-binary", "@" + images[k],
                         base + uri]
                k += 1
        subprocess.run(args, check=True)
        _, replayed, theirs = page_span(log_of(out))
        return replayed, theirs
    finally:
        p.terminate()
        p.wait()


def namespace_base():
    text = open(os.path.join(TOP, "datamodel", "vedraxml", "NamespaceBase.h")).read()
    return re.search(r'ZU_NAMESPACE_BASE_UTF8\s+"([^"]+)"', text).group(1)


def road(args, connection):
    """One road and its replay on a device of that kind; the figures printed."""
    env = dict(os.environ, ZU_BUILD_DIR=args.build, ZU_DEMO_PAGES=str(args.pages), ZU_DEMO_NUMBERS="5551234",
               ZU_DEVICE_CONNECTION=connection)
    started = time.time()
    # The road in a process group of its own, so that nothing it started (a status monitor) outlives it.
    p = subprocess.Popen([os.path.join(TOP, "scripts", "demo"), "--no-build"], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, env=env, start_new_session=True)
    out, err = p.communicate()
    try:
        os.killpg(p.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    r = subprocess.CompletedProcess(p.args, p.returncode, out, err)
    if r.returncode != 0:
        sys.exit("bench_road: the road failed:\n" + r.stdout + r.stderr)
    fax = [ln[:-1] for ln in r.stdout.splitlines() if ln.endswith(":") and os.path.isdir(ln[:-1])][0]
    device = os.path.dirname(fax)
    stored = os.path.getmtime(os.path.join(fax, "fax.json"))
    _, span, ours = page_span(log_of(device))
    # The machine's load moves between the road and its replay: the replay runs several times, each to a fresh
    # emulator, and its median stands against the road.
    replays = []
    for _ in range(args.replays):
        with tempfile.TemporaryDirectory() as work:
            replays.append(replay_with_curl(span, device, fax, work, connection))
    replays.sort(key=lambda r: r[1])
    replayed, theirs = replays[len(replays) // 2]
    if [(r["method"], r["uri"].rsplit("/", 1)[-1], r.get("body_md5")) for r in replayed] != \
            [(r["method"], r["uri"].rsplit("/", 1)[-1], r.get("body_md5")) for r in span]:
        sys.exit("bench_road: curl's replay did not make the same requests with the same bodies")
    pages = args.pages
    waits, kept = drain_waits(span)
    connections = len({r.get("connection") for r in span})
    print("%s device: pages: %d, requests from the first configuration to the last image: %d on %d connections"
          % (connection, pages, len(span), connections))
    print("  XML job: %.3f s, %.1f pages/s" % (ours, pages / ours))
    print("  curl, the same requests: %.3f s, %.1f pages/s (median of %d replays, %.3f-%.3f s)"
          % (theirs, pages / theirs, len(replays), replays[0][1], replays[-1][1]))
    for who, log in (("job", span), ("curl", replayed)):
        serving, between = split_span(log)
        print("    %s: the device serving %.3f s, between an answer and the next request %.3f s (median %.2f ms)"
              % (who, serving, sum(between), sorted(between)[len(between) // 2] * 1000))
    print("  ratio (job / curl): %.2f (goal >= 0.8%s)" % (theirs / ours, " on the closing device"
                                                          if connection == "keep-alive" else ""))
    if connection == "keep-alive":
        outside = ours - waits
        print("  drain waits of %d requests on a kept connection: %.3f s; outside them: %.3f s, ratio %.2f "
              "(goal >= 0.8)" % (kept, waits, outside, theirs / outside if outside > 0 else float("inf")))
    print("  whole road, print to stored fax: %.2f s, %.2f pages/s" % (stored - started,
                                                                       pages / (stored - started)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(TOP, "build"))
    ap.add_argument("--pages", type=int, default=20)
    ap.add_argument("--device", choices=("close", "keep-alive", "both"), default="both")
    ap.add_argument("--replays", type=int, default=3, help="curl replays per road; their median counts")
    args = ap.parse_args()
    if args.replays < 1:
        ap.error("--replays is at least 1")
    for connection in ("close", "keep-alive"):
        if args.device in (connection, "both"):
            road(args, connection)


if __name__ == "__main__":
    main()
