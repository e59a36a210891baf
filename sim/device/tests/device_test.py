#!/usr/bin/env python3
"""Tests of zu-device against peers: curl, tifftopnm, tiffinfo, xmllint and the gSOAP test client.

Each case starts its own emulator on its own loopback address and stops it also when the case fails.
Usage: device_test.py CASE --address 127.0.23.N [--soap EXE] [--client EXE]
"""

import argparse
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
EMULATOR = os.path.join(os.path.dirname(HERE), "zu-device")
HEADER = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(HERE))), "datamodel", "vedraxml",
                      "NamespaceBase.h")


def die_with_parent():
    # An emulator left behind by a killed test would keep its address busy.
    import ctypes
    ctypes.CDLL(None).prctl(1, 15)  # PR_SET_PDEATHSIG, SIGTERM


class Device:
    def __init__(self, args, work, model="xml", script=None, soap=False, connection=None):
        self.out = os.path.join(work, "out " + model)
        cmd = [sys.executable, EMULATOR, "--address", args.address, "--port", "0", "--model", model,
               "--out", self.out]
        if script is not None:
            path = os.path.join(work, "script.json")
            with open(path, "w") as f:
                json.dump(script, f)
            cmd += ["--script", path]
        if soap:
            cmd += ["--soap", args.soap]
        if connection:
            cmd += ["--connection", connection]
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True, preexec_fn=die_with_parent)
        line = self.proc.stdout.readline().strip()
        if not line.startswith("ready "):
            self.stop()
            raise AssertionError("emulator did not start: %r" % line)
        self.url = line.split(" ", 1)[1]
        self.address = args.address

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def log(self):
        with open(os.path.join(self.out, "log.jsonl")) as f:
            return [json.loads(line) for line in f]


def curl(dev, method, path, data=None, headers=(), extra=(), ctype="text/xml", check=True):
    """Status, headers (lower-case names) and body of one request; curl's exit code when it failed."""
    cmd = ["curl", "-sS", "-i", "-X", method, "--max-time", "30"]
    for h in headers:
        cmd += ["-H", h]
    tmp = None
    if data is not None:
        tmp = tempfile.NamedTemporaryFile(delete=False)
        tmp.write(data if isinstance(data, bytes) else data.encode())
        tmp.close()
        cmd += ["-H", "Content-Type: " + ctype, "--data-binary", "@" + tmp.name]
    cmd += list(extra) + [dev.url + path]
    r = subprocess.run(cmd, capture_output=True)
    if tmp:
        os.unlink(tmp.name)
    if r.returncode != 0:
        if check:
            raise AssertionError("curl %s %s failed %d: %s" % (method, path, r.returncode, r.stderr))
        return r.returncode, {}, r.stdout
    raw = r.stdout
    # Skip interim 401 answers that curl printed while authenticating.
    while True:
        head, _, body = raw.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        status = int(lines[0].split()[1])
        hdrs = {}
        for ln in lines[1:]:
            k, _, v = ln.partition(":")
            hdrs[k.strip().lower()] = v.strip()
        if status == 401 and body.startswith(b"HTTP/1.1"):
            raw = body
            continue
        return status, hdrs, body


def expect(cond, what):
    if not cond:
        raise AssertionError(what)


def ns_base():
    with open(HEADER) as f:
        return re.search(r'ZU_NAMESPACE_BASE_UTF8\s+"([^"]+)"', f.read()).group(1)


def xml(body):
    return ET.fromstring(body)


def find(root, name):
    for e in root.iter():
        if e.tag.rsplit("}", 1)[-1] == name:
            return e
    return None


def ftext(root, name):
    e = find(root, name)
    return None if e is None else (e.text or "")


def xmllint_all(dev):
    files = glob.glob(os.path.join(dev.out, "body-*.xml"))
    expect(files, "no saved bodies")
    for f in files:
        r = subprocess.run(["xmllint", "--noout", "--nonet", f], capture_output=True)
        expect(r.returncode == 0, "xmllint refuses %s: %s" % (f, r.stderr))


# ---------------------------------------------------------------------------------------------------------------

def case_resources(args, work):
    dev = Device(args, work)
    try:
        st, h, body = curl(dev, "GET", "/DevMgmt/DiscoveryTree.xml")
        expect(st == 200 and h.get("etag") and int(h["content-length"]) == len(body), "tree: %d %s" % (st, h))
        # The job list answers 304 to a reader whose token is the newest JobStateUpdate.
        _, _, jl = curl(dev, "GET", "/Jobs/JobList")
        newest = max(int(e.text) for e in xml(jl).iter() if e.tag.endswith("}JobStateUpdate"))
        expect(curl(dev, "GET", "/Jobs/JobList", headers=["If-None-Match: %d" % newest])[0] == 304, "list 304")
        expect(curl(dev, "GET", "/Jobs/JobList", headers=["If-None-Match: %d" % (newest - 1)])[0] == 200,
               "list 200 to an older token")
        root = xml(body)
        expect(root.tag == "{%s/schemas/imaging/con/vedra/2007/09/21}DiscoveryTree" % ns_base(),
               "tree namespace follows the shared base: " + root.tag)
        tag = h["etag"]
        # Every resource the tree lists is there, and the manifest's resource map leads to the job URI.
        for e in root:
            uri = ftext(e, "ResourceURI") or ftext(e, "ManifestURI")
            if uri:
                expect(curl(dev, "GET", uri)[0] == 200, "listed %s answers" % uri)
        _, _, man = curl(dev, "GET", "/DevMgmt/DovecastManifest.xml")
        rmap = find(xml(man), "ResourceMap")
        base = ftext([c for c in rmap if c.tag.endswith("}ResourceLink")][0], "ResourceURI")
        for node in rmap:
            if node.tag.endswith("}ResourceNode") and ftext(node, "DovecastResourceType") == "DovecastConfig":
                job_uri = base + ftext(node, "ResourceURI")
        st, _, _ = curl(dev, "POST", job_uri, job_doc(ns_base() + "/schemas/imaging/con/", 1))
        expect(st == 201, "the manifest's job URI %s takes a job: %d" % (job_uri, st))
        for sent in (tag, tag.strip('"'), "W/" + tag, '"other", ' + tag):
            st, h2, b2 = curl(dev, "GET", "/DevMgmt/DiscoveryTree.xml", headers=["If-None-Match: " + sent])
            expect(st == 304 and b2 == b"" and h2.get("etag") == tag and h2.get("content-length") == "0",
                   "304 for %s: %d" % (sent, st))
        st, _, _ = curl(dev, "GET", "/DevMgmt/DiscoveryTree.xml", headers=['If-None-Match: "nope"'])
        expect(st == 200, "other tag gives 200")

        # PUT merges and makes a new tag; If-None-Match does not stop it.
        st, h, body = curl(dev, "GET", "/DevMgmt/FaxConfigDyn.xml")
        old = h["etag"]
        expect(ftext(xml(body), "ReceiveBlockJunkFaxes") == "disabled", "starts disabled")
        b = ns_base() + "/schemas/imaging/con/"
        put = ('<?xml version="1.0"?><FaxConfigDyn xmlns="%svedra/faxconfigdyn/2009/03/03"><ReceiveSettings>'
               '<ReceiveBlockJunkFaxes xmlns="%sfax/2008/06/13">enabled</ReceiveBlockJunkFaxes>'
               '</ReceiveSettings></FaxConfigDyn>' % (b, b))
        st, h, _ = curl(dev, "PUT", "/DevMgmt/FaxConfigDyn.xml", put, headers=["If-None-Match: " + old])
        expect(st == 200 and h.get("etag") and h["etag"] != old, "PUT: %d %s" % (st, h))
        st, h, body = curl(dev, "GET", "/DevMgmt/FaxConfigDyn.xml", headers=["If-None-Match: " + old])
        expect(st == 200 and h["etag"] != old, "changed resource is sent again")
        root = xml(body)
        expect(ftext(root, "ReceiveBlockJunkFaxes") == "enabled", "PUT shows")
        expect(ftext(root, "CompanyName") == "Zu Test Office" and ftext(root, "FaxRingsToAnswer") == "5",
               "PUT merged, kept the rest")

        # Entries at URI/id.
        st, _, _ = curl(dev, "DELETE", "/DevMgmt/FaxBlockListDyn.xml/7")
        expect(st == 200, "DELETE entry 7: %d" % st)
        st, _, _ = curl(dev, "DELETE", "/DevMgmt/FaxBlockListDyn.xml/7")
        expect(st == 404, "DELETE entry 7 again: %d" % st)
        st, _, _ = curl(dev, "PUT", "/DevMgmt/FaxBlockListDyn.xml/9", "<BlockedFaxNumbers/>")
        expect(st == 404, "PUT of a missing entry: %d" % st)
        st, _, _ = curl(dev, "PUT", "/DevMgmt/FaxBlockListDyn.xml/3",
                        '<BlockedFaxNumbers xmlns:dd="%sdictionaries/1.0/"><dd:BlockedFaxNumber>5550000'
                        '</dd:BlockedFaxNumber></BlockedFaxNumbers>' % b)
        expect(st == 200, "PUT entry 3")
        post = ('<FaxBlockListDyn xmlns="%svedra/faxblklistdyn/2008/04/03"><BlockedFaxNumbers>'
                '<BlockedFaxNumber xmlns="%sdictionaries/1.0/">5551234</BlockedFaxNumber>'
                '<BlockedFaxMatch xmlns="%sfax/2008/06/13">matchAny</BlockedFaxMatch></BlockedFaxNumbers>'
                '</FaxBlockListDyn>' % (b, b, b))
        st, h, _ = curl(dev, "POST", "/DevMgmt/FaxBlockListDyn.xml", post)
        expect(st == 201 and h.get("location") == "/DevMgmt/FaxBlockListDyn.xml/4", "POST appends: %s" % h)
        st, _, body = curl(dev, "GET", "/DevMgmt/FaxBlockListDyn.xml")
        nums = [e.text for e in xml(body).iter() if e.tag.endswith("}BlockedFaxNumber")]
        expect(nums == ["5550000", "5551234"], "block list now %s" % nums)
        st, _, body = curl(dev, "GET", "/DevMgmt/FaxBlockListDyn.xml/4")
        expect(st == 200 and ftext(xml(body), "BlockedFaxNumber") == "5551234", "GET entry 4")

        # Hostile and broken bodies change nothing.
        st, h, before = curl(dev, "GET", "/DevMgmt/FaxConfigDyn.xml")
        bad = ["<FaxConfigDyn><unclosed>", "", "not xml",
               '<?xml version="1.0"?><!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]><FaxConfigDyn>&e;'
               '</FaxConfigDyn>']
        for body in bad:
            st, _, _ = curl(dev, "PUT", "/DevMgmt/FaxConfigDyn.xml", body)
            expect(st == 400, "bad PUT %r gives %d" % (body[:20], st))
            st, _, _ = curl(dev, "POST", "/DevMgmt/FaxBlockListDyn.xml", body)
            expect(st == 400, "bad POST %r gives %d" % (body[:20], st))
        st, h2, after = curl(dev, "GET", "/DevMgmt/FaxConfigDyn.xml")
        expect(after == before and h2["etag"] == h["etag"], "bad bodies left the resource alone")
        r = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-X", "PUT", "-H",
                            "Content-Length: many", dev.url + "/DevMgmt/FaxConfigDyn.xml"], capture_output=True,
                           text=True)
        expect(r.stdout == "400", "bad Content-Length: %s" % r.stdout)
        st, _, _ = curl(dev, "GET", "/DevMgmt/NoSuch.xml")
        expect(st == 404, "unknown resource")
        st, _, _ = curl(dev, "GET", "/../../etc/passwd", extra=["--path-as-is"])
        expect(st == 404, "no path outside the model")
        # Each answer carried a Content-Length and every saved body is well-formed.
        xmllint_all(dev)
    finally:
        dev.stop()


def make_pbm(work, name, text):
    path = os.path.join(work, name + ".pbm")
    src = subprocess.run(["pbmtext", text], capture_output=True, check=True).stdout
    # Pad to the fax width of 1728 dots.
    r = subprocess.run("pnmpad -white -width 1728 -halign 0 | pnmpad -white -bottom 20", shell=True, input=src,
                       capture_output=True, check=True)
    with open(path, "wb") as f:
        f.write(r.stdout)
    return path


def pbm_dims_and_bits(data):
    m = re.match(rb"P4\s+(\d+)\s+(\d+)\s", data)
    expect(m, "not a raw PBM")
    return int(m.group(1)), int(m.group(2)), data[m.end():]


def job_state(dev, url):
    st, h, body = curl(dev, "GET", url)
    expect(st == 200, "job GET %d" % st)
    root = xml(body)
    kids = [e.tag.rsplit("}", 1)[-1] for e in root]
    expect(kids[:4] == ["JobUrl", "JobCategory", "JobState", "JobStateUpdate"], "job children " + str(kids))
    ps = find(root, "PageStatus")
    page = None if ps is None else (int(ftext(ps, "PageNumber")), ftext(ps, "State"))
    return {"state": ftext(root, "JobState"), "machine": ftext(root, "FaxTxMachineStatus"),
            "error": ftext(root, "FaxTxErrorStatus"), "page": page, "uri": ftext(root, "ResourceURI"),
            "update": ftext(root, "JobStateUpdate"), "payload_index": kids.index("DovecastStatus")
            if "DovecastStatus" in kids else -1}


def job_doc(b, pages, number="5550123"):
    return ('<?xml version="1.0"?><DovecastDyn xmlns="%svedra/printtofaxdyn/2008/11/24"><DovecastConfig>'
            '<FaxTxPhoneNumber>%s</FaxTxPhoneNumber><NumPages>%d</NumPages><TTI_Control>TTI_Off</TTI_Control>'
            '</DovecastConfig><SourceInfo><UserName>tester</UserName><UserDomain>ZU</UserDomain><Application>'
            'test</Application><FileName>doc.txt</FileName><DriverType>discrete</DriverType><MachineName>pc'
            '</MachineName></SourceInfo></DovecastDyn>' % (b, number, pages))


def page_doc(b, k, width, height, comp="mh", kind="BW", dpi=(200, 200)):
    return ('<?xml version="1.0"?><DovecastDyn xmlns="%svedra/printtofaxdyn/2008/11/24"><PageConfig>'
            '<PageNum>%d</PageNum><Width>%d</Width><Height>%d</Height><ImageType>%s</ImageType><Compression>%s'
            '</Compression><HorizontalDPI>%d</HorizontalDPI><VerticalDPI>%d</VerticalDPI></PageConfig>'
            '</DovecastDyn>' % (b, k, width, height, kind, comp, dpi[0], dpi[1]))


def case_xmljob(args, work):
    b = ns_base() + "/schemas/imaging/con/"
    dev = Device(args, work, script={"location": "absolute", "rules": []})
    try:
        pbms = [make_pbm(work, "p1", "Page one of the fax"), make_pbm(work, "p2", "Second page, last")]
        g3 = [subprocess.run(["pbmtog3", p], capture_output=True, check=True).stdout for p in pbms]
        st, h, _ = curl(dev, "POST", "/Dovecast/Jobs", job_doc(b, 2))
        expect(st == 201, "job POST %d" % st)
        loc = h["location"]
        expect(loc.startswith("http://%s:" % dev.address) and "/Jobs/JobList/" in loc, "absolute Location " + loc)
        url = "/" + loc.split("/", 3)[3]
        s = job_state(dev, url)
        expect((s["state"], s["machine"], s["error"]) == ("Processing", "Idle", "OK"), "after POST %s" % s)
        expect(s["payload_index"] == 4, "payload is the fifth child")
        last_update = int(s["update"])
        for k, (pbm, data) in enumerate(zip(pbms, g3), 1):
            w, hgt, _ = pbm_dims_and_bits(open(pbm, "rb").read())
            uri = s["uri"]
            expect(uri, "a resource URI for page %d" % k)
            st, _, _ = curl(dev, "POST", uri, page_doc(b, k, w, hgt))
            expect(st == 200, "page config %d: %d" % (k, st))
            s = job_state(dev, url)
            expect((s["state"], s["machine"], s["page"]) == ("Processing", "Transmitting", (k, "Buffering")),
                   "after config %d: %s" % (k, s))
            expect(int(s["update"]) > last_update, "state update counts up")
            last_update = int(s["update"])
            st, _, _ = curl(dev, "POST", s["uri"], data, ctype="application/octet-stream")
            expect(st == 200, "image %d: %d" % (k, st))
            s = job_state(dev, url)
            expect((s["state"], s["machine"], s["page"]) == ("Processing", "Transmitting", (k, "Sent")),
                   "after image %d: %s" % (k, s))
        s = job_state(dev, url)
        expect(s["state"] == "Completed" and s["page"] == (2, "Sent"), "then Completed: %s" % s)

        faxes = sorted(glob.glob(os.path.join(dev.out, "fax-*")))
        expect(len(faxes) == 1, "one fax kept: %s" % faxes)
        fax = faxes[0]
        meta = json.load(open(os.path.join(fax, "fax.json")))
        expect(meta["number"] == "5550123" and len(meta["pages"]) == 2, "fax.json %s" % meta)
        for k, data in enumerate(g3, 1):
            expect(open(os.path.join(fax, "page-%02d.mh" % k), "rb").read() == data, "page %d byte for byte" % k)
            expect(os.path.getsize(os.path.join(fax, "page-%02d.png" % k)) > 0, "PNG %d" % k)
        info = subprocess.run(["tiffinfo", os.path.join(fax, "fax.tif")], capture_output=True, text=True)
        expect(info.returncode == 0 and not info.stderr.strip(), "tiffinfo: " + info.stderr)
        expect(info.stdout.count("CCITT Group 3") == 2, "two Group 3 pages")
        widths = re.findall(r"Image Width: (\d+) Image Length: (\d+)", info.stdout)
        hts = [pbm_dims_and_bits(open(p, "rb").read())[:2] for p in pbms]
        expect([(int(a), int(c)) for a, c in widths] == hts, "sizes %s vs %s" % (widths, hts))
        expect(all(w == 1728 for w, _ in hts), "1728 wide")
        split = os.path.join(work, "split-")
        subprocess.run(["tiffsplit", os.path.join(fax, "fax.tif"), split], check=True)
        for k, part in enumerate(sorted(glob.glob(split + "*.tif"))):
            r = subprocess.run(["tifftopnm", part], capture_output=True)
            warn = [ln for ln in r.stderr.decode().splitlines() if ln.strip() and "writing PBM file" not in ln]
            expect(r.returncode == 0 and not warn, "tifftopnm page %d: %s" % (k + 1, r.stderr))
            expect(pbm_dims_and_bits(r.stdout) == pbm_dims_and_bits(open(pbms[k], "rb").read()),
                   "page %d decodes to its source" % (k + 1))

        # A second job is cancelled by a PUT of Canceled.
        st, h, _ = curl(dev, "POST", "/Dovecast/Jobs", job_doc(b, 1))
        url2 = "/" + h["location"].split("/", 3)[3]
        cancel = ('<Job xmlns="%svedra/jobs/2009/04/30"><JobUrl>%s</JobUrl><JobState>Canceled</JobState></Job>'
                  % (b, url2))
        st, _, _ = curl(dev, "PUT", url2, cancel)
        expect(st == 200, "cancel PUT %d" % st)
        expect(job_state(dev, url2)["state"] == "Canceled", "reads back Canceled")
        st, _, _ = curl(dev, "POST", url2 + "/Pages/1", page_doc(b, 1, 1728, 100))
        expect(st == 409, "no page into a cancelled job: %d" % st)
        # A fax cancelled after its first page is no received fax: what arrived is kept apart.
        faxes = sorted(glob.glob(os.path.join(dev.out, "fax-*")))
        st, h, _ = curl(dev, "POST", "/Dovecast/Jobs", job_doc(b, 2, number="5550999"))
        url4 = "/" + h["location"].split("/", 3)[3]
        uri = job_state(dev, url4)["uri"]
        w, hgt, _ = pbm_dims_and_bits(open(pbms[0], "rb").read())
        curl(dev, "POST", uri, page_doc(b, 1, w, hgt))
        curl(dev, "POST", uri, g3[0], ctype="application/octet-stream")
        apart = os.path.join(dev.out, "unfinished", "job-%04d" % int(url4.rsplit("/", 1)[1]))
        meta = json.load(open(os.path.join(apart, "job.json")))
        expect(meta["state"] == "Processing" and len(meta["pages"]) == 1, "a page kept as it arrives: %s" % meta)
        expect(curl(dev, "PUT", url4, cancel.replace(url2, url4))[0] == 200, "cancel after one page")
        meta = json.load(open(os.path.join(apart, "job.json")))
        expect(meta["number"] == "5550999" and meta["state"] == "Canceled" and len(meta["pages"]) == 1 and
               meta["pages"][0]["md5"] == hashlib.md5(g3[0]).hexdigest(), "cancelled fax kept apart: %s" % meta)
        expect(open(os.path.join(apart, "page-01.mh"), "rb").read() == g3[0], "its page byte for byte")
        expect(sorted(glob.glob(os.path.join(dev.out, "fax-*"))) == faxes, "no received fax for it")
        # A completed fax leaves nothing apart.
        expect(not os.path.exists(os.path.join(dev.out, "unfinished", "job-%04d" % int(url.rsplit("/", 1)[1]))),
               "nothing apart for the completed job")
        # Each request's arrival and answer times, in the order of arrival.
        recs = dev.log()
        expect(all(r["arrived"] <= r["answered"] for r in recs), "arrived before answered")
        expect([r["arrived"] for r in recs] == sorted(r["arrived"] for r in recs), "arrival order")

        # Broken job and page documents are refused; the job goes on.
        for bad in (job_doc(b, 0), job_doc(b, 1).replace("<NumPages>1", "<NumPages>x"), "<DovecastDyn/>"):
            st, _, _ = curl(dev, "POST", "/Dovecast/Jobs", bad)
            expect(st == 400, "bad job document: %d" % st)
        st, h, _ = curl(dev, "POST", "/Dovecast/Jobs", job_doc(b, 1))
        url3 = "/" + h["location"].split("/", 3)[3]
        uri = job_state(dev, url3)["uri"]
        for bad in (page_doc(b, 2, 1728, 10), page_doc(b, 1, 1728, 10, comp="zip"), page_doc(b, 1, 0, 10),
                    "<DovecastDyn><PageConfig><PageNum>one</PageNum></PageConfig></DovecastDyn>"):
            st, _, _ = curl(dev, "POST", uri, bad)
            expect(st == 400, "bad page config: %d" % st)
        s = job_state(dev, url3)
        expect(s["state"] == "Processing" and s["page"] is None, "job untouched by bad configs: %s" % s)
        xmllint_all(dev)
    finally:
        dev.stop()


def case_upload(args, work):
    dev = Device(args, work, script={"rules": [{"name": "test-412", "method": "POST", "uri": "/TestFaxSetup/Jobs",
                                                "after": 1, "status": 412}]})
    try:
        import random
        want = hashlib.md5(random.Random(23).randbytes(12000000)).hexdigest()
        st, _, body = curl(dev, "GET", "/Jobs/JobList")
        root = xml(body)
        jobs = [j for j in root if ftext(j, "JobCategory") == "FaxUpload"]
        expect(len(jobs) == 1, "one received fax offered")
        kids = [e.tag.rsplit("}", 1)[-1] for e in jobs[0]]
        expect(kids[4] == "FaxUploadJob", "upload payload is the fifth child: %s" % kids)
        pages = [e.text for e in jobs[0].iter() if e.tag.endswith("}ResourceURI")]
        st, h, data = curl(dev, "GET", pages[0])
        expect(st == 200 and len(data) == 12000000 and int(h["content-length"]) == 12000000, "big page")
        expect(hashlib.md5(data).hexdigest() == want, "big page keeps its md5")
        st, _, _ = curl(dev, "DELETE", pages[0])
        expect(st == 200, "DELETE page")
        st, _, _ = curl(dev, "DELETE", pages[0])
        expect(st == 404, "DELETE page again")
        st, _, _ = curl(dev, "GET", pages[0])
        expect(st == 404, "deleted page is gone")
        st, _, body = curl(dev, "GET", "/Jobs/JobList")
        left = [e.text for e in xml(body).iter() if e.tag.endswith("}ResourceURI")]
        expect(left == pages[1:], "job lists the other page: %s" % left)

        # Fax test: 201 with a Location; the job ends Completed with its results; then the script's 412.
        st, h, _ = curl(dev, "POST", "/TestFaxSetup/Jobs")
        expect(st == 201 and h.get("location", "").startswith("/Jobs/JobList/"), "fax test %d %s" % (st, h))
        states = []
        for _ in range(3):
            st, _, body = curl(dev, "GET", h["location"])
            r = xml(body)
            states.append(ftext(r, "JobState"))
            expect(ftext(r, "JobCategory") == "FaxTest" and
                   [e.tag.rsplit("}", 1)[-1] for e in r][4] == "FaxTestStatus", "fax test job")
        expect(states == ["Processing", "Completed", "Completed"], "fax test states %s" % states)
        expect(ftext(r, "FaxOverallTestStatus") == "passed", "results")
        st, _, _ = curl(dev, "POST", "/TestFaxSetup/Jobs")
        expect(st == 412, "scripted 412: %d" % st)

        # Internal print: a Print job with an absolute Location.
        b = ns_base() + "/schemas/imaging/con/"
        st, h, _ = curl(dev, "POST", "/DevMgmt/InternalPrintDyn.xml",
                        '<InternalPrintDyn xmlns="%svedra/internalprintdyn/2008/03/21"><JobType>faxActivityLog'
                        '</JobType></InternalPrintDyn>' % b)
        expect(st == 201 and h["location"].startswith("http://%s:" % dev.address), "internal print %s" % h)
        st, _, body = curl(dev, "GET", "/" + h["location"].split("/", 3)[3])
        expect(ftext(xml(body), "JobCategory") == "Print", "Print job")
        xmllint_all(dev)
    finally:
        dev.stop()


def case_faults(args, work):
    rules = [
        {"name": "r503", "method": "GET", "uri": "/DevMgmt/ProductConfigDyn.xml", "status": 503},
        {"name": "r500", "method": "GET", "uri": "/DevMgmt/ProductStatusDyn.xml", "status": 500},
        {"name": "r400", "method": "GET", "uri": "/DevMgmt/FaxTestCap.xml", "status": 400},
        {"name": "r404", "method": "GET", "uri": "/DevMgmt/FaxConfigCap.xml", "status": 404, "after": 1},
        {"name": "r412", "method": "PUT", "uri": "/DevMgmt/FaxUploadDyn.xml", "status": 412},
        {"name": "rempty", "method": "GET", "uri": "/DevMgmt/CallerIdList.xml", "empty200": True},
        {"name": "rbasic", "uri": "/DevMgmt/FaxPhoneBook.xml", "auth": "Basic", "user": "admin",
         "password": "s3cret"},
        {"name": "rdigest", "uri": "/DevMgmt/FaxPhoneBookCap.xml", "auth": "Digest", "user": "admin",
         "password": "d1gest"},
        {"name": "rcut", "method": "GET", "uri": "/DevMgmt/FaxActivityLogCap.xml", "close_mid_body": True},
        {"name": "rsilent", "method": "GET", "uri": "/DevMgmt/FaxUploadCap.xml", "silence": 3},
        {"name": "rslow", "method": "GET", "uri": "/DevMgmt/FaxBlockListCap.xml", "slow": 0.02,
         "slow_bytes": 100},
        {"name": "rchunked", "method": "GET", "uri": "/DevMgmt/ConsumableConfigCap.xml", "chunked": True},
        {"name": "rclose", "method": "GET", "uri": "/DevMgmt/Disc*", "connection_close": True},
        {"name": "r204", "method": "PUT", "uri": "/DevMgmt/FaxConfigDyn.xml", "no_content": True},
        {"name": "rhalf", "method": "POST", "uri": "/Dovecast/Jobs", "close_mid_upload": True},
    ]
    dev = Device(args, work, script={"rules": rules})
    try:
        for uri, want in (("/DevMgmt/ProductConfigDyn.xml", 503), ("/DevMgmt/ProductStatusDyn.xml", 500),
                          ("/DevMgmt/FaxTestCap.xml", 400)):
            st, _, _ = curl(dev, "GET", uri)
            expect(st == want, "%s gives %d, not %d" % (uri, st, want))
            st, _, _ = curl(dev, "GET", uri)
            expect(st == 200, "%s fires once" % uri)
        expect(curl(dev, "GET", "/DevMgmt/FaxConfigCap.xml")[0] == 200, "404 after one")
        expect(curl(dev, "GET", "/DevMgmt/FaxConfigCap.xml")[0] == 404, "404 on the second")
        expect(curl(dev, "PUT", "/DevMgmt/FaxUploadDyn.xml", "<FaxUploadDyn/>")[0] == 412, "412 on PUT")
        st, h, body = curl(dev, "GET", "/DevMgmt/CallerIdList.xml")
        expect(st == 200 and body == b"" and h["content-length"] == "0", "empty 200")
        _, _, before = curl(dev, "GET", "/DevMgmt/FaxConfigDyn.xml")
        st, h, body = curl(dev, "PUT", "/DevMgmt/FaxConfigDyn.xml", before)
        expect(st == 204 and body == b"" and "content-length" not in h and h.get("etag"),
               "no_content: 204 with its ETag and no body")
        expect(curl(dev, "PUT", "/DevMgmt/FaxConfigDyn.xml", before)[0] == 200, "no_content fires once")

        st, h, _ = curl(dev, "GET", "/DevMgmt/FaxPhoneBook.xml")
        expect(st == 401 and h["www-authenticate"].startswith("Basic"), "Basic challenge")
        expect(curl(dev, "GET", "/DevMgmt/FaxPhoneBook.xml", extra=["-u", "admin:wrong"])[0] == 401, "wrong pw")
        st, _, body = curl(dev, "GET", "/DevMgmt/FaxPhoneBook.xml", extra=["-u", "admin:s3cret"])
        expect(st == 200 and b"FaxPhoneBookDyn" in body, "Basic accepted")
        st, h, _ = curl(dev, "GET", "/DevMgmt/FaxPhoneBookCap.xml")
        expect(st == 401 and h["www-authenticate"].startswith("Digest"), "Digest challenge")
        st, _, _ = curl(dev, "GET", "/DevMgmt/FaxPhoneBookCap.xml", extra=["--digest", "-u", "admin:nope"])
        expect(st == 401, "wrong Digest")
        st, _, body = curl(dev, "GET", "/DevMgmt/FaxPhoneBookCap.xml", extra=["--digest", "-u", "admin:d1gest"])
        expect(st == 200 and b"FaxPhoneBookCap" in body, "Digest accepted")

        rc, _, _ = curl(dev, "GET", "/DevMgmt/FaxActivityLogCap.xml", check=False)
        expect(rc == 18, "cut body: curl %s" % rc)
        rc, _, _ = curl(dev, "GET", "/DevMgmt/FaxUploadCap.xml", extra=["--max-time", "1"], check=False)
        expect(rc == 28, "silence: curl %s" % rc)
        # Half the upload is read, then the connection ends and the request is not handled.
        b = ns_base() + "/schemas/imaging/con/"
        doc = job_doc(b, 1)
        rc, _, _ = curl(dev, "POST", "/Dovecast/Jobs", doc, check=False)
        expect(rc in (52, 55, 56), "cut upload: curl %s" % rc)
        _, _, jobs = curl(dev, "GET", "/Jobs/JobList")
        expect(b"Dovecast" not in jobs, "no job from a cut upload")
        cut = [r for r in dev.log() if r["rule"] == "rhalf"]
        expect(len(cut) == 1 and cut[0]["status"] == 0 and cut[0]["body_size"] == len(doc) // 2,
               "cut upload logged: %s" % cut)
        st, h, body = curl(dev, "GET", "/DevMgmt/FaxBlockListCap.xml")
        expect(st == 200 and b"FaxBlockListCap" in body, "slow body arrives whole")
        st, h, body = curl(dev, "GET", "/DevMgmt/ConsumableConfigCap.xml", extra=["--raw"])
        expect(h.get("transfer-encoding") == "chunked" and body.endswith(b"0\r\n\r\n"), "chunked body")
        st, h, _ = curl(dev, "GET", "/AddressBook/AddressBookManifest.xml")
        expect(st == 200 and "connection" not in h, "prefix rule spares other paths")
        st, h, _ = curl(dev, "GET", "/DevMgmt/DiscoveryTree.xml")
        expect(st == 200 and h.get("connection") == "close", "prefix rule: Connection: close")
        dev_rules = {"rules": [{"name": "rtclose", "uri": "/AddressBook/*", "connection_close": True},
                               {"name": "rbusy", "method": "GET", "uri": "/Jobs/JobList/*", "job_error": "Busy"}],
                     "location": "relative"}
        st, _, _ = curl(dev, "POST", "/zu-device/script", json.dumps(dev_rules), ctype="application/json")
        expect(st == 200, "script posted at run time")
        st, h, _ = curl(dev, "GET", "/AddressBook/AddressBooks")
        expect(h.get("connection") == "close", "Connection: close")
        b = ns_base() + "/schemas/imaging/con/"
        st, h, _ = curl(dev, "POST", "/Dovecast/Jobs", job_doc(b, 1))
        expect(st == 201 and h["location"].startswith("/Jobs/JobList/"), "relative Location")
        s = job_state(dev, h["location"])
        expect(s["error"] == "Busy" and s["state"] == "Processing", "job error Busy: %s" % s)
        # Job error statuses, each from the second read of a job on.
        for err in ("Busy", "NoAnswer", "CommunicationError", "Stop"):
            st, h, _ = curl(dev, "POST", "/Dovecast/Jobs", job_doc(b, 1))
            url = h["location"]
            rule = {"rules": [{"name": "e-" + err, "method": "GET", "uri": url, "after": 1, "job_error": err}]}
            expect(curl(dev, "POST", "/zu-device/script", json.dumps(rule), ctype="application/json")[0] == 200,
                   "script")
            expect(job_state(dev, url)["error"] == "OK", "%s not before its count" % err)
            expect(job_state(dev, url)["error"] == err, "%s on the second read" % err)
            expect(curl(dev, "POST", url + "/Pages/1", page_doc(b, 1, 1728, 10))[0] == 409, "no page after " + err)
        for bad in ("{", "[]", '{"rules": [1]}', '{"rules": [{"after": "x"}]}', '{"rules": [{"status": 99}]}',
                    '{"rules": [{"auth": "NTLM"}]}', b'\xff\xfe'):
            st, _, _ = curl(dev, "POST", "/zu-device/script", bad, ctype="application/json")
            expect(st == 400, "bad script %r: %d" % (bad, st))

        log = dev.log()
        fired = set()
        for rec in log:
            for name in (rec["rule"] or "").split(","):
                fired.add(name)
            for k, v in rec["headers"].items():
                if k.lower() == "authorization":
                    expect(v.endswith(" ***") and "s3cret" not in v and "admin" not in v, "masked: " + v)
        everything = {r["name"] for r in rules} | {"rtclose", "rbusy"} | {"e-" + e for e in (
            "Busy", "NoAnswer", "CommunicationError", "Stop")}
        expect(everything <= fired, "rules not logged: %s" % (everything - fired))
        raw = open(os.path.join(dev.out, "log.jsonl")).read()
        expect("s3cret" not in raw and "YWRtaW46czNjcmV0" not in raw, "no credentials in the log")
        for rec in log:
            expect({"method", "uri", "headers", "body_size", "body_md5", "rule"} <= set(rec), "log fields")
        xmllint_all(dev)
    finally:
        dev.stop()


def tiff_strip(path):
    """The one strip of a single-page, little- or big-endian TIFF."""
    import struct
    data = open(path, "rb").read()
    e = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack(e + "I", data[4:8])[0]
    n = struct.unpack(e + "H", data[ifd:ifd + 2])[0]
    tags = {}
    for i in range(n):
        tag, typ, cnt, val = struct.unpack(e + "HHII", data[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
        if typ == 3 and cnt == 1:
            val = struct.unpack(e + "H", data[ifd + 10 + 12 * i:ifd + 12 + 12 * i])[0]
        tags[tag] = (cnt, val)
    expect(tags[273][0] == 1, "one strip")
    return data[tags[273][1]:tags[273][1] + tags[279][1]], tags[256][1], tags[257][1]


def case_soap(args, work):
    pbm = os.path.join(work, "wide.pbm")
    src = subprocess.run(["pbmtext", "A SOAP page"], capture_output=True, check=True).stdout
    with open(pbm, "wb") as f:
        f.write(subprocess.run("pnmpad -white -width 2528 -halign 0 | pnmpad -white -bottom 40", shell=True,
                               input=src, capture_output=True, check=True).stdout)
    w, h, _ = pbm_dims_and_bits(open(pbm, "rb").read())
    tif = os.path.join(work, "wide.tif")
    with open(tif, "wb") as f:
        f.write(subprocess.run(["pnmtotiff", "-g4", "-rowsperstrip", str(h), pbm], capture_output=True,
                               check=True).stdout)
    strip, tw, th = tiff_strip(tif)
    expect((tw, th) == (2528, h), "pnmtotiff page")
    page = os.path.join(work, "page.g4")
    with open(page, "wb") as f:
        f.write(strip)
    script = {"rules": [{"name": "busy", "method": "SOAP", "uri": "BeginJob", "after": 1,
                         "soap_fault": "Device busy"},
                        {"name": "linebusy", "method": "SOAP", "uri": "EndJob", "after": 1, "result_code": "busy"}]}
    dev = Device(args, work, model="soap", script=script, soap=True)
    try:
        st, _, body = curl(dev, "GET", "/DevMgmt/DiscoveryTree.xml")
        expect(b"DovecastManifest" not in body, "the SOAP model has no Dovecast interface")
        # Junk on the SOAP port is refused (the runtime drops what is no SOAP envelope, and answers an unknown
        # operation with a fault) and the service goes on.
        unknown = ('<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/'
                   'envelope/"><SOAP-ENV:Body><x:Nope xmlns:x="urn:Fax"/></SOAP-ENV:Body></SOAP-ENV:Envelope>')
        for junk in ("junk", "<Envelope/>", unknown):
            r = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "20",
                                "--data-binary", junk, "http://%s:8295/" % dev.address], capture_output=True,
                               text=True)
            expect(r.stdout.strip() != "200" and (junk != unknown or r.stdout.strip() == "500"),
                   "junk answered %r" % r.stdout)
        r = subprocess.run([args.client, "fax", dev.address, "5550123", page, str(h)], capture_output=True,
                           text=True, timeout=60)
        expect(r.returncode == 0, "client fax: %s %s" % (r.stdout, r.stderr))
        faxes = sorted(glob.glob(os.path.join(dev.out, "fax-*")))
        expect(len(faxes) == 1, "one fax kept")
        meta = json.load(open(os.path.join(faxes[0], "fax.json")))
        expect(meta["pages"][0]["md5"] == hashlib.md5(strip).hexdigest(), "page md5 kept")
        expect(meta["jobId"] and meta["jobId"] in r.stdout, "job id of the ticket")
        info = subprocess.run(["tiffinfo", os.path.join(faxes[0], "fax.tif")], capture_output=True, text=True)
        expect("CCITT Group 4" in info.stdout and "Image Width: 2528 Image Length: %d" % h in info.stdout,
               "fax.tif: " + info.stdout)
        dec = subprocess.run(["tifftopnm", os.path.join(faxes[0], "fax.tif")], capture_output=True)
        expect(pbm_dims_and_bits(dec.stdout) == pbm_dims_and_bits(open(pbm, "rb").read()), "decodes to source")
        codes = []
        for _ in range(2):
            st, _, body = curl(dev, "GET", "/DevMgmt/FaxActivityLogDyn.xml")
            entries = [e for e in xml(body) if e.tag.endswith("}FaxLogEntry")]
            codes.append(ftext(entries[-1], "ResultCode"))
            expect(ftext(entries[-1], "SessionType") == "send" and ftext(entries[-1], "PhoneNumber") == "5550123"
                   and ftext(entries[-1], "DownloadID"), "send entry")
        expect(codes == ["pending", "ok"], "log goes %s" % codes)
        r = subprocess.run([args.client, "begin", dev.address, "5550123"], capture_output=True, text=True,
                           timeout=60)
        expect(r.returncode == 3 and "HTTP 500" in r.stdout and "fault [Device busy]" in r.stdout,
               "busy: %s %s" % (r.stdout, r.stderr))
        # A scripted result code replaces "ok".
        r = subprocess.run([args.client, "fax", dev.address, "5550124", page, str(h)], capture_output=True,
                           text=True, timeout=60)
        expect(r.returncode == 0, "second fax: %s %s" % (r.stdout, r.stderr))
        codes = []
        for _ in range(2):
            st, _, body = curl(dev, "GET", "/DevMgmt/FaxActivityLogDyn.xml")
            entries = [e for e in xml(body) if e.tag.endswith("}FaxLogEntry")]
            codes.append((ftext(entries[-1], "PhoneNumber"), ftext(entries[-1], "ResultCode")))
        expect(codes == [("5550124", "pending"), ("5550124", "busy")], "scripted result %s" % codes)
        # EndJob and CancelJob check the header's job id; a DIME attachment is taken on any call.
        r = subprocess.run([args.client, "mismatch", dev.address, "5550123", page], capture_output=True,
                           text=True, timeout=60)
        expect(r.returncode == 0, "header checks: %s %s" % (r.stdout, r.stderr))
        meta = json.load(open(os.path.join(max(glob.glob(os.path.join(dev.out, "fax-*"))), "fax.json")))
        expect(meta["state"] == "canceled" and len(meta["pages"]) == 1, "cancelled SOAP fax kept: %s" % meta)
        log = [rec for rec in dev.log() if rec["method"] == "SOAP"]
        expect([rec["uri"] for rec in log][:3] == ["BeginJob", "DownloadPage", "EndJob"], "calls logged")
        expect(any(rec["rule"] == "busy" for rec in log), "busy rule logged")
    finally:
        dev.stop()


def lab_jpeg(work, w, h, lab):
    """A colour fax page: JPEG of CIELAB samples (T.42 ranges), written without a colour transform."""
    v = bytes((round(lab[0] * 255 / 100), round((lab[1] + 85) * 255 / 170), round((lab[2] + 75) * 255 / 200)))
    ppm = b"P6\n%d %d\n255\n" % (w, h) + v * (w * h)
    return subprocess.run(["cjpeg", "-rgb", "-quality", "100"], input=ppm, capture_output=True, check=True).stdout


def send_fax(dev, b, pages):
    """One fax job of (config, data) pages; returns the fax folder."""
    st, h, _ = curl(dev, "POST", "/Dovecast/Jobs", job_doc(b, len(pages)))
    url = h["location"]
    for k, (cfg, data) in enumerate(pages, 1):
        uri = job_state(dev, url)["uri"]
        expect(curl(dev, "POST", uri, cfg)[0] == 200, "config %d" % k)
        expect(curl(dev, "POST", uri, data, ctype="application/octet-stream")[0] == 200, "image %d" % k)
        job_state(dev, url)
    expect(job_state(dev, url)["state"] == "Completed", "fax completed")
    kept = [d for d in glob.glob(os.path.join(dev.out, "fax-*"))]
    expect(not [d for d in kept if d.endswith(".partial")], "no partial fax folder")
    return max(kept)


def case_pagekinds(args, work):
    b = ns_base() + "/schemas/imaging/con/"
    dev = Device(args, work)
    try:
        pbm = make_pbm(work, "p", "Every page kind")
        w, h, _ = pbm_dims_and_bits(open(pbm, "rb").read())
        mh = subprocess.run(["pbmtog3", pbm], capture_output=True, check=True).stdout
        tif = os.path.join(work, "p.tif")
        with open(tif, "wb") as f:
            f.write(subprocess.run(["pnmtotiff", "-g4", "-rowsperstrip", str(h), pbm], capture_output=True,
                                   check=True).stdout)
        mmr = tiff_strip(tif)[0]
        grey = lab_jpeg(work, 64, 48, (50, 0, 0))
        kinds = [("mh", "BW", w, h, mh, "CCITT Group 3"), ("mmr", "BW", w, h, mmr, "CCITT Group 4"),
                 ("jpeg", "Color", 64, 48, grey, "RGB color")]
        for comp, kind, pw, ph, data, want in kinds:
            fax = send_fax(dev, b, [(page_doc(b, 1, pw, ph, comp=comp, kind=kind), data)])
            ext = {"mh": "mh", "mmr": "mmr", "jpeg": "jpg"}[comp]
            expect(open(os.path.join(fax, "page-01." + ext), "rb").read() == data, comp + " byte for byte")
            info = subprocess.run(["tiffinfo", os.path.join(fax, "fax.tif")], capture_output=True, text=True)
            expect(want in info.stdout and "Image Width: %d Image Length: %d" % (pw, ph) in info.stdout,
                   "%s fax.tif: %s" % (comp, info.stdout))
            png = subprocess.run(["pngtopnm", os.path.join(fax, "page-01.png")], capture_output=True, check=True)
            if comp == "jpeg":
                px = png.stdout[-3:]
                expect(all(abs(c - 119) <= 4 for c in px), "Lab 50/0/0 shows as mid grey: %s" % list(px))
            else:
                expect(pbm_dims_and_bits(png.stdout) == pbm_dims_and_bits(open(pbm, "rb").read()),
                       comp + " PNG shows the page")
            # A broken image of the same kind is still kept byte for byte; the fax folder is complete.
            junk = b"\xff\xd8\x00garbage" if comp == "jpeg" else os.urandom(500)
            fax = send_fax(dev, b, [(page_doc(b, 1, pw, ph, comp=comp, kind=kind), junk)])
            meta = json.load(open(os.path.join(fax, "fax.json")))
            expect(open(os.path.join(fax, "page-01." + ext), "rb").read() == junk, comp + " junk kept")
            expect(meta["pages"][0]["md5"] == hashlib.md5(junk).hexdigest(), comp + " junk md5")
            expect(curl(dev, "GET", "/DevMgmt/DiscoveryTree.xml")[0] == 200, "device still answers")
        xmllint_all(dev)
    finally:
        dev.stop()


def case_product(args, work):
    """The product model: ProductConfigDyn off its default URI, PUT merging its clock, ProductStatusDyn and
    InternalPrintCap in the tree; scripted jobs, the list's 304 on the last JobStateUpdate, print-job states and
    the internal print's relative Location."""
    script = {"rules": [], "print_job": "fail", "internal_print_location": "relative",
              "jobs": [{"category": "Dovecast", "state": "Processing"},
                       {"category": "Dovecast", "state": "Blocked", "cancel": "ignore"}]}
    dev = Device(args, work, model="product", script=script)
    try:
        _, _, tree = curl(dev, "GET", "/DevMgmt/DiscoveryTree.xml")
        uris = [ftext(e, "ResourceURI") for e in xml(tree) if ftext(e, "ResourceURI")]
        for uri in ("/DevMgmt/ProductConfig.xml", "/DevMgmt/ProductStatusDyn.xml", "/DevMgmt/InternalPrintCap.xml"):
            expect(uri in uris, "the tree lists " + uri)
            expect(curl(dev, "GET", uri)[0] == 200, uri + " is served")
        expect("/DevMgmt/ProductConfigDyn.xml" not in uris, "not at its default")
        expect(curl(dev, "GET", "/DevMgmt/ProductConfigDyn.xml")[0] == 404, "nothing at the default")
        _, _, cfg = curl(dev, "GET", "/DevMgmt/ProductConfig.xml")
        expect(ftext(xml(cfg), "TimeStamp") == "2024-03-09T07:05:41.75-05:30", "the fixture's clock")
        b = ns_base() + "/schemas/imaging/con/"
        put = ('<ProductConfigDyn xmlns="%svedra/productconfigdyn/2009/03/16"><ProductSettings>'
               '<TimeStamp xmlns="%sdictionaries/1.0/">2025-01-02T03:04:05Z</TimeStamp></ProductSettings>'
               '</ProductConfigDyn>' % (b, b))
        expect(curl(dev, "PUT", "/DevMgmt/ProductConfig.xml", put)[0] == 200, "PUT of the clock")
        root = xml(curl(dev, "GET", "/DevMgmt/ProductConfig.xml")[2])
        expect(ftext(root, "TimeStamp") == "2025-01-02T03:04:05Z", "the clock merged")
        expect(ftext(root, "MakeAndModel") == "Corvo Dovecast 4200 MFP", "the rest kept")

        st, h, body = curl(dev, "GET", "/Jobs/JobList")
        jobs = [e for e in xml(body)]
        states = [(ftext(j, "JobCategory"), ftext(j, "JobState")) for j in jobs]
        expect(("Dovecast", "Processing") in states and ("Dovecast", "Blocked") in states, "scripted jobs")
        last = ftext(jobs[-1], "JobStateUpdate")
        expect(curl(dev, "GET", "/Jobs/JobList", headers=["If-None-Match: " + last])[0] == 304, "304 on the token")
        blocked = [ftext(j, "JobUrl") for j in jobs if ftext(j, "JobState") == "Blocked"][0]
        cancel = '<Job xmlns="%svedra/jobs/2009/04/30"><JobUrl>%s</JobUrl><JobState>Canceled</JobState></Job>' % (
            b, blocked)
        expect(curl(dev, "PUT", blocked, cancel)[0] == 200, "the cancel is answered")
        expect(job_state(dev, blocked)["state"] == "Blocked", "a job scripted to ignore its cancel")
        expect(curl(dev, "GET", "/Jobs/JobList", headers=["If-None-Match: " + last])[0] == 304, "nothing changed")

        req = '<InternalPrintDyn xmlns="%svedra/internalprintdyn/2008/03/21"><JobType>faxActivityLog</JobType>' \
              '</InternalPrintDyn>' % b
        st, h, _ = curl(dev, "POST", "/DevMgmt/InternalPrintDyn.xml", req)
        expect(st == 201 and h.get("location", "").startswith("/Jobs/JobList/"), "relative Location %r" % h)
        url = h["location"]
        expect(job_state(dev, url)["state"] == "Processing", "first read")
        expect(job_state(dev, url)["state"] == "ProcessingError", "print_job fail")
        expect(curl(dev, "GET", "/Jobs/JobList", headers=["If-None-Match: " + last])[0] == 200, "a new token")
        xmllint_all(dev)
    finally:
        dev.stop()


def case_speeddials(args, work):
    """The phone book as the send dialog's speed dials meet it: a POST of a number filed already answers 409 while
    the conflict rule holds, writes ask for Digest credentials, and the product configuration reports the
    administrator password; the password is in no log."""
    rules = [{"name": "filed", "method": "POST", "uri": "/DevMgmt/FaxPhoneBook.xml", "conflict_if_filed": True,
              "times": 0},
             {"name": "writes", "method": "POST", "uri": "/DevMgmt/FaxPhoneBook.xml", "auth": "Digest",
              "user": "admin", "password": "s3cr3t!"}]
    dev = Device(args, work, script={"rules": rules, "password_set": True})
    try:
        _, _, cfg = curl(dev, "GET", "/DevMgmt/ProductConfigDyn.xml")
        expect(ftext(xml(cfg), "PasswordStatus") == "set", "the administrator password is reported")
        b = ns_base() + "/schemas/imaging/con/"

        def entry(number):
            idn = "<dd:IDNumber>%d</dd:IDNumber>" % number if number else ""
            return ('<fpbdyn:FaxPhoneBookEntry xmlns:fpbdyn="%svedra/faxphonebookdyn/2008/03/17" '
                    'xmlns:dd="%sdictionaries/1.0/">%s<dd:Name>Lab</dd:Name><dd:PhoneNumber>5550100'
                    '</dd:PhoneNumber></fpbdyn:FaxPhoneBookEntry>' % (b, b, idn))
        digest = ["--digest", "-u", "admin:s3cr3t!"]
        expect(curl(dev, "POST", "/DevMgmt/FaxPhoneBook.xml", entry(3))[0] == 401, "a write without credentials")
        expect(curl(dev, "GET", "/DevMgmt/FaxPhoneBook.xml")[0] == 200, "reads ask nothing")
        for number, want in ((2, 409), (3, 201), (3, 409), (0, 201)):
            st, _, _ = curl(dev, "POST", "/DevMgmt/FaxPhoneBook.xml", entry(number), extra=digest)
            expect(st == want, "POST of %d gives %d, not %d" % (number, st, want))
        ids = [ftext(e, "IDNumber") for e in xml(curl(dev, "GET", "/DevMgmt/FaxPhoneBook.xml")[2]).iter()
               if e.tag.endswith("FaxPhoneBookEntry")]
        expect(ids == ["1", "2", "3", "4"], "filed once each, the unnumbered one next: %r" % ids)
        with open(os.path.join(dev.out, "log.jsonl"), "rb") as f:
            log = f.read()
        expect(b"s3cr3t!" not in log, "the password is in no log")
        expect(b"Digest ***" in log, "the credentials are masked")
    finally:
        dev.stop()


def case_abookfull(args, work):
    """A contact POST into an address book at its AddressBookNumberOfEntries max answers 413 while the rule
    holds; a book with room, or the same book after a removal, takes it."""
    dev = Device(args, work, model="abook-full",
                 script={"rules": [{"name": "full", "method": "POST", "uri": "/AddressBook/Contacts",
                                    "full_at_max": True, "times": 0}]})
    local, team = "8d1c0e6a-1f00-4b5e-9a3c-000000000001", "8d1c0e6a-1f00-4b5e-9a3c-000000000002"
    ns = ns_base() + "/schemas/imaging/con/vedra/addressbook/2015/12/08"

    def contact(book):
        return ('<ns1:AddressBookContact xmlns:ns1="%s"><ns1:AddressBookID>%s</ns1:AddressBookID>'
                '<ns1:Name>Lab</ns1:Name><ns1:FaxNumber>5550100</ns1:FaxNumber></ns1:AddressBookContact>'
                % (ns, book))
    try:
        for book, want in ((team, 413), (local, 201), (local, 201), (local, 413), (team, 413)):
            st = curl(dev, "POST", "/AddressBook/Contacts", contact(book), check=False)[0]
            expect(st == want, "POST into %s gives %d, not %d" % (book[-1], st, want))
        expect(curl(dev, "DELETE", "/AddressBook/Contacts/5a0e3c2b-7d11-4c8e-8f00-0000000000d3")[0] == 200,
               "a contact of the full book removed")
        expect(curl(dev, "POST", "/AddressBook/Contacts", contact(team))[0] == 201, "room again after a removal")
        entries = curl(dev, "GET", "/AddressBook/AddressBooks/%s/Entries/" % team)[2]
        expect(entries.count(b"<ns1:AddressBookEntry>") == 3, "a refused POST files nothing")
    finally:
        dev.stop()


def case_connections(args, work):
    """Keep-alive serves one request after another on a connection; close ends each connection after its
    answer. The log numbers the connections."""
    for mode, shared in (("keep-alive", True), ("close", False)):
        dev = Device(args, os.path.join(work, mode), connection=mode)
        try:
            r = subprocess.run(["curl", "-sS", "-D", "-", "-o", "/dev/null", dev.url + "/DevMgmt/DiscoveryTree.xml",
                                "-o", "/dev/null", dev.url + "/Jobs/JobList"], capture_output=True, text=True)
            expect(r.returncode == 0, "%s: curl %s" % (mode, r.stderr))
            closes = len(re.findall(r"(?im)^Connection: close", r.stdout))
            expect(closes == (0 if shared else 2), "%s: %d answers say Connection: close" % (mode, closes))
            numbers = [rec["connection"] for rec in dev.log()]
            expect(len(numbers) == 2 and (numbers[0] == numbers[1]) == shared, "%s: connections %s" % (mode, numbers))
        finally:
            dev.stop()
    r = subprocess.run([sys.executable, EMULATOR, "--address", args.address, "--port", "0", "--model", "xml",
                        "--out", os.path.join(work, "bad")], capture_output=True, text=True,
                       env=dict(os.environ, ZU_DEVICE_CONNECTION="sometimes"), timeout=30)
    expect(r.returncode != 0 and "keep-alive or close" in r.stderr, "a bad ZU_DEVICE_CONNECTION: %r" % r.stderr)


CASES = {"product": case_product, "pagekinds": case_pagekinds, "resources": case_resources, "xmljob": case_xmljob, "upload": case_upload, "faults": case_faults,
         "soap": case_soap, "speeddials": case_speeddials,
         "abookfull": case_abookfull, "connections": case_connections}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("case", choices=sorted(CASES))
    ap.add_argument("--address", required=True)
    ap.add_argument("--soap")
    ap.add_argument("--client")
    args = ap.parse_args()
    for tool in ("curl", "tifftopnm", "tiffinfo", "tiffsplit", "xmllint", "pbmtog3", "pbmtext", "pnmtopng",
                 "pnmtotiff", "pnmpad", "djpeg", "cjpeg", "pngtopnm"):
        if shutil.which(tool) is None:
            raise SystemExit("missing tool %s (see scripts/deps.txt)" % tool)
    work = tempfile.mkdtemp(prefix="zu device test ")
    try:
        CASES[args.case](args, work)
    except AssertionError as ex:
        print("FAILED:", ex, "(kept %s)" % work)
        sys.exit(1)
    shutil.rmtree(work, ignore_errors=True)
    print("passed")


if __name__ == "__main__":
    main()
