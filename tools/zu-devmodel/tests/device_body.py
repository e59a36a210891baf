#!/usr/bin/env python3
"""Reads a document the system sent to the device as an independent reader does (ElementTree) and prints its
values: "clock" a ProductConfigDyn's TimeStamp (checked with datetime.fromisoformat), "cancel" a Job's JobUrl and
JobState, "print" an InternalPrintDyn's JobType. BASE is the namespace base. Exit 1 when the document does not
have the expected shape."""
import datetime
import sys
import xml.etree.ElementTree as ET


def main():
    kind, path, base = sys.argv[1:4]
    con = base + "/schemas/imaging/con/"
    root = ET.parse(path).getroot()
    if kind == "clock":
        ns = "{%svedra/productconfigdyn/2009/03/16}" % con
        dd = "{%sdictionaries/1.0/}" % con
        if root.tag != ns + "ProductConfigDyn":
            sys.exit("root %s" % root.tag)
        settings = root.find(ns + "ProductSettings")
        stamp = settings.find(dd + "TimeStamp") if settings is not None else None
        if stamp is None:
            sys.exit("no ProductSettings/TimeStamp")
        text = stamp.text or ""
        datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
        print("timestamp=" + text)
    elif kind == "cancel":
        ns = "{%svedra/jobs/2009/04/30}" % con
        if root.tag != ns + "Job":
            sys.exit("root %s" % root.tag)
        print("url=" + (root.findtext(ns + "JobUrl") or ""))
        print("state=" + (root.findtext(ns + "JobState") or ""))
    elif kind == "print":
        ns = "{%svedra/internalprintdyn/2008/03/21}" % con
        if root.tag != ns + "InternalPrintDyn":
            sys.exit("root %s" % root.tag)
        print("jobtype=" + (root.findtext(ns + "JobType") or ""))
    else:
        sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main()
