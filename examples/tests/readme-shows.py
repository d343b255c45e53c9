#!/usr/bin/env python3
"""readme-shows.py README SOURCE: fails unless one C++ block of README is SOURCE as it stands."""
import re
import sys

readme, source = (open(path, encoding="utf-8").read() for path in sys.argv[1:3])
if source not in re.findall(r"^```cpp\n(.*?)^```$", readme, re.S | re.M):
    sys.exit(f"{sys.argv[1]} does not show {sys.argv[2]} as it stands")
