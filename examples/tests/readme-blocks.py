#!/usr/bin/env python3
"""readme-blocks.py README SECTION: prints the shell blocks (indented four spaces) of the README
section with that title, in order, as one script."""
import re
import sys

readme, title = open(sys.argv[1], encoding="utf-8").read(), sys.argv[2]
match = re.search(r"^## " + re.escape(title) + r"\n(.*?)(?=^## |\Z)", readme, re.S | re.M)
if not match:
    sys.exit(f"{sys.argv[1]} has no section {title!r}")
section = re.sub(r"^```.*?^```$", "", match.group(1), flags=re.S | re.M)
blocks = re.findall(r"(?:^|\n\n)((?:    .*\n)+)", section)
if not blocks:
    sys.exit(f"section {title!r} has no shell block")
for block in blocks:
    print(re.sub(r"^    ", "", block, flags=re.M))
