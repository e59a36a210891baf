#!/usr/bin/env python3
"""bench/convert: one 300-dpi legal page (2550 x 4200, 24-bit, as captured) converted by zu-convert as a whole
process, against the netpbm/libtiff/libjpeg-turbo chain doing the same work as whole processes, in turns (ours,
the chain, ours, ...), so that the machine's drift falls on both alike:
  MH fine:      bmptopnm | pnmscale -width 1728 -height 2800 | ppmtopgm | pgmtopbm -threshold | pnmtotiff,
                then tiffcp -c g3:1d
  MH 300 dpi:   the same with pnmpad (21 white columns each side) in place of pnmscale, as ours only pads there
  colour fine:  bmptopnm | pnmscale -width 1728 -height 2800 | cjpeg -quality 75
Each of our runs gets a fresh job folder with the page linked into it (zu-convert deletes the page it converted);
the link is made before the clock starts, as the chain's source is there before it starts.
The pages are those of bench_page_speed (--write-page). Prints per case the median wall time of each side and the
chain's time over ours, pair by pair: median (min-max).
Usage: bench/convert/bench_convert.py [--build DIR] [--runs N] [--case NAME ...]
(the build as it is; nothing is built)
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))

# name: (page content, zu-convert pipe, resolution, chain's fitting step, chain's coder)
CASES = {
    "MH_fine_text": ("text", "bw", "fine", "scale", "mh"),
    "MH_fine_halftone": ("halftone", "bw", "fine", "scale", "mh"),
    "MH_fine_photo": ("photo", "bw", "fine", "scale", "mh"),
    "colour_fine_photo": ("photo", "color", "fine", "scale", "jpeg"),
    "colour_fine_text": ("text", "color", "fine", "scale", "jpeg"),
    "MH_300_pad_text": ("text", "bw", "300", "pad", "mh"),
}


def quote(path):
    return "'" + path.replace("'", "'\\''") + "'"


def chain_command(source, fit, coder, work):
    step = ("pnmscale -width 1728 -height 2800" if fit == "scale" else "pnmpad -white -left 21 -right 21")
    command = "bmptopnm " + quote(source) + " 2>/dev/null | " + step + " 2>/dev/null | "
    if coder == "jpeg":
        return command + "cjpeg -quality 75 > " + quote(os.path.join(work, "out.jpg"))
    tif = quote(os.path.join(work, "page.tif"))
    return (command + "ppmtopgm | pgmtopbm -threshold 2>/dev/null | pnmtotiff > " + tif +
            " 2>/dev/null && tiffcp -c g3:1d " + tif + " " + quote(os.path.join(work, "out.tif")))


def timed(argv, env, shell=False):
    start = time.perf_counter()
    done = subprocess.run(argv, env=env, shell=shell, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("bench_convert: failed (%d): %s\n%s" % (done.returncode, argv, done.stderr.decode(errors="replace")))
    return seconds


def run_case(name, build, work, runs, env):
    content, pipe, resolution, fit, coder = CASES[name]
    source = os.path.join(work, "source-%s.bmp" % content)
    if not os.path.exists(source):
        writer = os.path.join(build, "bench", "bench_page_speed")
        subprocess.run([writer, "--write-page", content, "legal", source], check=True)
    tool = os.path.join(build, "tools", "zu-convert", "zu-convert")
    chain_work = os.path.join(work, name + "-chain")
    os.makedirs(chain_work, exist_ok=True)
    chain = chain_command(source, fit, coder, chain_work)
    ours, theirs = [], []
    for i in range(runs + 1):  # the first pair warms the caches and is not counted
        folder = tempfile.mkdtemp(prefix=name + "-", dir=work)
        os.link(source, os.path.join(folder, "CL2PG001.bmp"))
        a = timed([tool, "--pipe", pipe, "--resolution", resolution, "--media", "legal", folder], env)
        shutil.rmtree(folder)
        b = timed(chain, env, shell=True)
        if i > 0:
            ours.append(a)
            theirs.append(b)
    ratios = sorted(b / a for a, b in zip(ours, theirs))
    print("  %-20s ours %7.1f ms  chain %7.1f ms  chain/ours %5.2fx (%.2f-%.2f)" %
          (name, 1000 * statistics.median(ours), 1000 * statistics.median(theirs), statistics.median(ratios),
           ratios[0], ratios[-1]), flush=True)


def main():
    parser = argparse.ArgumentParser(description="zu-convert against the netpbm chains, whole processes")
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--case", action="append", choices=sorted(CASES), help="repeatable (default: all)")
    args = parser.parse_args()
    for tool in ("bmptopnm", "pnmscale", "pnmpad", "ppmtopgm", "pgmtopbm", "pnmtotiff", "tiffcp", "cjpeg"):
        if shutil.which(tool) is None:
            sys.exit("bench_convert: %s is not installed (scripts/install-deps)" % tool)
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="zu-convert-bench-")
    env = dict(os.environ, ZU_ROOT=os.path.join(work, "root"))
    try:
        print("300-dpi legal page, %d pairs a case (wall time, medians):" % args.runs, flush=True)
        for name in args.case or list(CASES):
            run_case(name, build, work, args.runs, env)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
