#!/usr/bin/env python3
"""Regenerates every checked-in generated file into a temporary folder and compares it with the tree's copy.
Exit 0 when all match; otherwise names each file that differs and how to bring it up to date."""
import difflib
import os
import shutil
import subprocess
import sys
import tempfile
import unicodedata

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (generator, its folder, how it writes: "files" into its own folder or "stdout" into one file, outputs)
GENERATORS = [
    ("datamodel/vedraxml/MakeBinding.py", "files", ["VedraXmlTables.cpp", "VedraXmlTypes.h"]),
    ("faxmapping/faxxml/MakeFaxBinding.py", "files", ["FaxXmlTables.cpp", "FaxXmlTypes.h"]),
    ("faxmapping/faxenums/MakeFaxEnumStrings.py", "stdout", ["FaxEnumStrings.cpp"]),
    ("platform/base/MakeUnicodeTables.py", "stdout", ["UnicodeTables.cpp"]),
]


def regenerate(work, script, mode, outputs):
    folder = os.path.join(work, os.path.dirname(script))
    name = os.path.basename(script)
    if mode == "files":
        subprocess.run([sys.executable, name], cwd=folder, check=True)
    else:
        with open(os.path.join(folder, outputs[0]), "w") as out:
            subprocess.run([sys.executable, name], cwd=folder, check=True, stdout=out)


def main():
    failures = 0
    with tempfile.TemporaryDirectory(prefix="zu-generated-") as work:
        # The generators import each other by relative folder, so each is copied to its place in a bare tree.
        for script, _, _ in GENERATORS:
            os.makedirs(os.path.join(work, os.path.dirname(script)), exist_ok=True)
            shutil.copy(os.path.join(TOP, script), os.path.join(work, script))
        for script, mode, outputs in GENERATORS:
            regenerate(work, script, mode, outputs)
            for out in outputs:
                rel = os.path.join(os.path.dirname(script), out)
                with open(os.path.join(TOP, rel)) as f:
                    kept = f.read().splitlines()
                with open(os.path.join(work, rel)) as f:
                    made = f.read().splitlines()
                if kept != made:
                    failures += 1
                    diff = list(difflib.unified_diff(kept, made, rel + " (checked in)", rel + " (generated)",
                                                     lineterm="", n=1))
                    print("%s differs from what %s writes (%d diff lines); run it in %s and commit the result"
                          % (rel, os.path.basename(script), len(diff), os.path.dirname(script)), file=sys.stderr)
                    print("\n".join(diff[:40]), file=sys.stderr)
    if failures:
        print("Python's Unicode database here is %s" % unicodedata.unidata_version, file=sys.stderr)
        return 1
    print("%d generated files match their generators" % sum(len(o) for _, _, o in GENERATORS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
