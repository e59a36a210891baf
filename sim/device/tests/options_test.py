#!/usr/bin/env python3
"""zu-device's command line: the bad-input table every tool meets (its --script file missing, a directory, empty,
unreadable, garbage), a port out of range or in use, --out naming a file, an unknown model, and --help. Each bad
start ends at once with exit 2 (1 for a port in use), a reason in words on stderr and no traceback, and leaves no
OUT folder behind.
Usage: options_test.py --address 127.0.23.N [--soap EXE]
"""

import argparse
import ctypes
import json
import os
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EMULATOR = os.path.join(os.path.dirname(HERE), "zu-device")
PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH = 24, 1, 2


def without_override():
    # Root reads any file; without these two it reads as the files' owner, so mode 000 is unreadable.
    libc = ctypes.CDLL(None, use_errno=True)
    for cap in (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH):
        if os.geteuid() == 0 and libc.prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0:
            os._exit(126)


def run(args, extra):
    return subprocess.run([sys.executable, EMULATOR] + extra, capture_output=True, text=True, timeout=60,
                          preexec_fn=without_override)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--address", required=True)
    ap.add_argument("--soap")
    args = ap.parse_args()
    failures = []
    work = tempfile.mkdtemp(prefix="zu-device-options ")
    bad = os.path.join(work, "bad inputs")
    os.mkdir(bad)
    files = {"missing": os.path.join(bad, "missing.json"), "a directory": os.path.join(bad, "a directory"),
             "empty": os.path.join(bad, "empty.json"), "unreadable": os.path.join(bad, "unreadable.json"),
             "garbage": os.path.join(bad, "garbage.json")}
    os.mkdir(files["a directory"])
    open(files["empty"], "w").close()
    with open(files["unreadable"], "w") as f:
        json.dump({}, f)
    os.chmod(files["unreadable"], 0)
    with open(files["garbage"], "wb") as f:
        f.write(b"this is not what the tool reads\n\x01\x02\x03")
    says = {"missing": "does not exist", "a directory": "is a directory", "empty": "is empty",
            "unreadable": "cannot be read (access denied)", "garbage": "is no JSON fault script"}
    a_file = os.path.join(work, "a file")
    open(a_file, "w").close()
    busy = socket.socket()
    busy.bind((args.address, 0))
    busy.listen()
    busy_port = busy.getsockname()[1]

    cases = [("--script " + what, ["--script", path], 2, says[what]) for what, path in files.items()]
    cases += [
        ("port 99999", ["--port", "99999"], 2, "--port 99999 is no port"),
        ("port -1", ["--port", "-1"], 2, "is no port"),
        ("port in use", ["--port", str(busy_port)], 1, "port %d is in use" % busy_port),
        ("unknown model", ["--model", "nosuch"], 2, "--model nosuch: no such model (models: "),
        ("a model name that is a path", ["--model", "../xml"], 2, "no such model"),
    ]
    for i, (what, extra, code, words) in enumerate(cases):
        out = os.path.join(work, "out %d" % i)
        base = {"--address": args.address, "--port": "0", "--model": "xml", "--out": out}
        for k in range(0, len(extra), 2):
            base[extra[k]] = extra[k + 1]
        argv = [x for kv in base.items() for x in kv]
        r = run(args, argv)
        if r.returncode != code or words not in r.stderr or "Traceback" in r.stderr:
            failures.append("%s: exit %d, stderr %r" % (what, r.returncode, r.stderr[-600:]))
        if os.path.exists(out):
            failures.append("%s: left %s behind" % (what, out))

    r = run(args, ["--address", args.address, "--port", "0", "--model", "xml", "--out", a_file])
    if r.returncode != 2 or "is a file, not a folder" not in r.stderr or "Traceback" in r.stderr:
        failures.append("--out naming a file: exit %d, %r" % (r.returncode, r.stderr[-600:]))
    if os.path.getsize(a_file) != 0:
        failures.append("--out naming a file: the file was changed")

    r = run(args, ["--help"])
    if r.returncode != 0 or "--script" not in r.stdout or "--soap" not in r.stdout:
        failures.append("--help: exit %d, %r" % (r.returncode, r.stdout))
    if args.soap:
        r = subprocess.run([args.soap, "--help"], capture_output=True, text=True, timeout=30)
        if r.returncode != 0 or "usage: zu-device-soap" not in r.stdout:
            failures.append("zu-device-soap --help: exit %d, %r" % (r.returncode, r.stdout + r.stderr))
        r = subprocess.run([args.soap, "--spool", os.path.join(work, "spool"), "--port", "99999"],
                           capture_output=True, text=True, timeout=30)
        if r.returncode != 2 or "is no port" not in r.stderr:
            failures.append("zu-device-soap --port 99999: exit %d, %r" % (r.returncode, r.stderr))
    busy.close()
    os.chmod(files["unreadable"], 0o644)
    subprocess.run(["rm", "-rf", work])
    for f in failures:
        print("FAILED: " + f, file=sys.stderr)
    print("options_test: %s" % ("ok" if not failures else "%d failed" % len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
