#!/usr/bin/env python3
"""Prints the URIs of the resource nodes of a manifest's resource map for one key, one a line, as a reader of the
format computes them: link URIs joined from the top map down, restarting at a link whose Base is "Root"; the key
is the first element under ResourceType as the document writes it (prefix:name) with its text after a "/", or
else the node's ElementName. Python's ElementTree only; "@NS@" in the file stands for any namespace root."""
import io
import sys
import xml.etree.ElementTree as ET


def local(tag):
    return tag.rsplit("}", 1)[-1]


def uri_of(tag):
    return tag[1:].split("}", 1)[0] if tag.startswith("{") else ""


def kids(e, name):
    return [c for c in e if local(c.tag) == name]


def link(e):
    """(uri, restarts) of e's ResourceLink, or None."""
    ls = kids(e, "ResourceLink")
    if not ls:
        return None
    uris = kids(ls[0], "ResourceURI")
    base = kids(ls[0], "Base")
    return (uris[0].text or "") if uris else "", bool(base) and (base[0].text or "") == "Root"


def follow(base, lk):
    if lk is None:
        return base
    uri, root = lk
    return uri if root else base + uri


def key_of(node, prefixes):
    for rt in kids(node, "ResourceType"):
        items = list(rt)
        if items and (len(items[0]) or items[0].text):
            ns = uri_of(items[0].tag)
            prefix = prefixes.get(ns, "")
            return (prefix + ":" if prefix else "") + local(items[0].tag) + "/" + (items[0].text or "")
    for xe in kids(node, "XmlElement"):
        names = kids(xe, "ElementName")
        if names:
            return names[0].text or ""
    return ""


def walk(rmap, base, prefixes, out):
    base = follow(base, link(rmap))
    for node in kids(rmap, "ResourceNode"):
        here = follow(base, link(node))
        key = key_of(node, prefixes)
        if key:
            out.setdefault(key, []).append(here)
        for nested in kids(node, "ResourceMap"):
            walk(nested, here, prefixes, out)


def main():
    path, key = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read().replace(b"@NS@", b"urn:zu:")
    prefixes = {}
    for _, (prefix, uri) in ET.iterparse(io.BytesIO(data), events=("start-ns",)):
        prefixes.setdefault(uri, prefix)
    root = ET.fromstring(data)
    out = {}
    for rmap in kids(root, "ResourceMap"):
        walk(rmap, "", prefixes, out)
    for uri in out.get(key, []):
        print(uri)
    return 0 if key in out else 1


if __name__ == "__main__":
    sys.exit(main())
