#!/usr/bin/env python3
"""scripts/demo end to end, without install and build: both faxes arrive and read back as they should; a page
of one's own is faxed; a number zu-print refuses stops the demo at once; old run folders are removed.

Each fax: two Group 3 pages 1728 wide, the letter's 2200 rows at fine resolution and the header line's above them,
that tifftopnm decodes without warning (nor did the device, fax.json says), the station's name and number in page
1's header line as tesseract reads it. The request log of one recipient: the job POST (text/xml) to the
Dovecast manifest's URI, 201; GETs of the job; per page the configuration POST to the status's resource URI, GETs,
the image POST (application/octet-stream, Content-Length and md5 those of the kept page); GETs until Completed.
Usage: demo_e2e.py --build DIR
"""

import argparse
import glob
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
NUMBERS = ["5551234", "5557654"]


def expect(cond, what):
    if not cond:
        raise AssertionError(what)


def leaves(path):
    text = open(path, encoding="utf-8").read()
    return re.findall(r"<(?:[A-Za-z0-9_]+:)?([A-Za-z0-9_]+)>([^<]*)</", text)


def check_fax(folder, number):
    meta = json.load(open(os.path.join(folder, "fax.json")))
    expect(meta["number"] == number and meta["state"] == "Completed", "%s: %s" % (folder, meta))
    info = subprocess.run(["tiffinfo", os.path.join(folder, "fax.tif")], capture_output=True, text=True)
    expect(info.returncode == 0, "tiffinfo: %s" % info.stderr)
    dirs = info.stdout.count("TIFF Directory")
    expect(dirs == 2, "two pages, not %d" % dirs)
    for page in meta["pages"]:
        expect("decode_warning" not in page and "error" not in page, "the device decoded a page badly: %s" % page)
        # The header line's rows come above the letter's 2200 (the first row gives way to them).
        expect(page["width"] == 1728 and 2200 + 20 <= page["height"] <= 2200 + 40, "page size %s" % page)
    sizes = "Image Width: 1728 Image Length: %d" % meta["pages"][0]["height"]
    expect(info.stdout.count(sizes) == 2, sizes + ":\n" + info.stdout)
    expect(info.stdout.count("Compression Scheme: CCITT Group 3") == 2, "Group 3:\n" + info.stdout)
    pnm = subprocess.run(["tifftopnm", os.path.join(folder, "fax.tif")], capture_output=True)
    warnings = [ln for ln in pnm.stderr.decode(errors="replace").splitlines()
                if ln.strip() and "writing PBM file" not in ln]
    expect(pnm.returncode == 0 and pnm.stdout and not warnings, "tifftopnm: %s" % warnings)
    # Page 1's header line, as tesseract reads it from the top of the page.
    top = subprocess.run("pngtopnm '%s' | pnmcut -top 0 -height 120" % os.path.join(folder, "page-01.png"),
                         shell=True, capture_output=True, check=True).stdout
    text = subprocess.run(["tesseract", "stdin", "stdout"], input=top, capture_output=True).stdout.decode()
    flat = " ".join(text.split())
    expect("Zu Test Office" in flat and "5550100" in flat, "header line read as %r" % flat)
    return meta


def check_log(device, fax_meta):
    log = [json.loads(line) for line in open(os.path.join(device, "log.jsonl"))]
    posts = [i for i, r in enumerate(log) if r["method"] == "POST" and r["uri"] == "/Dovecast/Jobs"]
    expect(len(posts) == 2, "one job POST per recipient: %d" % len(posts))
    first = log[posts[0]]
    expect(first["status"] == 201 and first["headers"].get("Content-Type", "").startswith("text/xml"),
           "job POST: %s" % first)
    doc = dict(leaves(os.path.join(device, first["body_file"])))
    names = [n for n, _ in leaves(os.path.join(device, first["body_file"]))]
    expect(doc["FaxTxPhoneNumber"] == NUMBERS[0] and doc["NumPages"] == "2" and doc["TTI_Control"] == "TTI_Off"
           and doc["DriverType"] == "discrete" and names[-1] == "MachineName", "job document %s" % names)
    url = fax_meta["job"]
    shape = []
    for r in log[posts[0] + 1:posts[1]]:
        if r["method"] == "GET" and r["uri"] == url:
            if not shape or shape[-1] != "GET":
                shape.append("GET")
            continue
        m = re.fullmatch(re.escape(url) + r"/Pages/(\d+)", r["uri"])
        expect(r["method"] == "POST" and m and r["status"] == 200, "unexpected %s %s" % (r["method"], r["uri"]))
        k = int(m.group(1))
        ctype = r["headers"].get("Content-Type", "")
        if ctype.startswith("text/xml"):
            shape.append("config %d" % k)
            page = leaves(os.path.join(device, r["body_file"]))
            height = str(fax_meta["pages"][k - 1]["height"])
            expect(page == [("PageNum", str(k)), ("Width", "1728"), ("Height", height), ("ImageType", "BW"),
                            ("Compression", "mh"), ("HorizontalDPI", "200"), ("VerticalDPI", "200")],
                   "page configuration %d: %s" % (k, page))
        else:
            shape.append("image %d" % k)
            kept = fax_meta["pages"][k - 1]
            expect(ctype == "application/octet-stream", "image type %r" % ctype)
            expect(r["headers"].get("Content-Length") == str(kept["size"]) and r["body_md5"] == kept["md5"],
                   "image %d: %s against %s" % (k, r, kept))
    expect(shape == ["GET", "config 1", "GET", "image 1", "GET", "config 2", "GET", "image 2", "GET"],
           "requests of one recipient: %s" % shape)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    args = ap.parse_args()
    env = dict(os.environ, ZU_BUILD_DIR=args.build)
    r = subprocess.run([os.path.join(TOP, "scripts", "demo"), "--no-build"], capture_output=True, text=True,
                       env=env, timeout=540)
    sys.stdout.write(r.stdout)
    sys.stderr.write(r.stderr)
    expect(r.returncode == 0, "scripts/demo exit %d" % r.returncode)
    folders = [ln[:-1] for ln in r.stdout.splitlines() if ln.endswith(":") and os.path.isdir(ln[:-1])]
    expect([os.path.basename(f) for f in folders] == ["fax-0001", "fax-0002"], "fax folders %s" % folders)
    metas = [check_fax(f, n) for f, n in zip(folders, NUMBERS)]
    check_log(os.path.dirname(folders[0]), metas[0])
    expect(not glob.glob(os.path.join(os.path.dirname(folders[0]), "unfinished", "*")), "nothing unfinished")
    # A line per state change, and at the end which folder holds which number with the recipient's result.
    for i, n in enumerate(NUMBERS):
        expect("demo: recipient %d, %s: sending" % (i, n) in r.stdout, "state lines of %s:\n%s" % (n, r.stdout))
    for n, f in zip(NUMBERS, ["fax-0001", "fax-0002"]):
        expect("demo: %s -> %s: Completed, 2 page(s); recipient sent" % (n, f) in r.stdout, "mapping:\n" + r.stdout)
    own_pages_and_failures(env)
    print("demo_e2e: ok")


def own_pages_and_failures(env):
    """A page of the user's own goes out; a number zu-print refuses stops the demo at once; old runs go."""
    page = os.path.join(TOP, "sim", "app-host", "samples", "letter-2.pbm")
    r = subprocess.run([os.path.join(TOP, "scripts", "demo"), "--no-build", page], capture_output=True, text=True,
                       env=dict(env, ZU_DEMO_NUMBERS="5550199"), timeout=300)
    expect(r.returncode == 0, "own page: exit %d\n%s%s" % (r.returncode, r.stdout, r.stderr))
    expect("demo: 5550199 -> fax-0001: Completed, 1 page(s); recipient sent" in r.stdout, "own page:\n" + r.stdout)
    started = time.time()
    r = subprocess.run([os.path.join(TOP, "scripts", "demo"), "--no-build"], capture_output=True, text=True,
                       env=dict(env, ZU_DEMO_NUMBERS="abc;rm 5551234", ZU_DEMO_KEEP="2"), timeout=120)
    expect(r.returncode == 1 and time.time() - started < 60, "refused number: exit %d after %.0f s"
           % (r.returncode, time.time() - started))
    expect("demo: zu-print failed, exit 2" in r.stderr and "The Fax number is invalid." in r.stderr, r.stderr)
    runs = glob.glob(os.path.join(env["ZU_BUILD_DIR"], "demo", "run-*"))
    expect(len(runs) <= 2, "ZU_DEMO_KEEP=2 keeps two runs: %s" % runs)
    r = subprocess.run([os.path.join(TOP, "scripts", "demo"), "--help"], capture_output=True, text=True, timeout=30)
    expect(r.returncode == 0 and "usage: scripts/demo [--no-build] [PAGE...]" in r.stdout
           and "ZU_DEMO_NUMBERS" in r.stdout and "ZU_DEMO_KEEP" in r.stdout, "--help:\n" + r.stdout)


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        print("demo_e2e: FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
