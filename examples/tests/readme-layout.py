"""Every build folder (a CMakeLists.txt calling a kind function) is in the README's Layout table,
in the row of its kind."""

import pathlib
import re
import sys

KINDS = ("tarnex_layer", "tarnex_library", "tarnex_component_library", "tarnex_program", "tarnex_testing_library")
CALL = re.compile(r"^\s*(" + "|".join(KINDS) + r")\s*\(", re.MULTILINE)
SKIP = {"build", ".git"}


def build_folders(root):
    folders = {}
    for cmake in root.rglob("CMakeLists.txt"):
        relative = cmake.parent.relative_to(root)
        if relative.parts and relative.parts[0] in SKIP:
            continue
        for kind in CALL.findall(cmake.read_text()):
            folders[relative.as_posix()] = kind
    return folders


def table_rows(readme):
    """The folders of each kind function's row: backticked paths, and `prefix/*`: a, b, c lists."""
    rows = {}
    for line in readme.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3 or not cells[1].startswith("`tarnex_"):
            continue
        listed = set()
        text = cells[2]
        for prefix, names in re.findall(r"`([^`]+)/\*`:\s*([^`|]+)", text):
            listed.update(f"{prefix}/{name.strip()}" for name in names.split(",") if name.strip())
        listed.update(name for name in re.findall(r"`([^`*]+)`", text))
        rows[cells[1].strip("`")] = listed
    return rows


def main():
    root = pathlib.Path(sys.argv[1])
    rows = table_rows((root / "README.md").read_text())
    faults = []
    for folder, kind in sorted(build_folders(root).items()):
        if folder not in rows.get(kind, set()):
            faults.append(f"{folder} ({kind}) is not in the README's Layout table row of {kind}")
    listed = {folder for row in rows.values() for folder in row}
    for folder in sorted(listed):
        if not (root / folder / "CMakeLists.txt").is_file():
            faults.append(f"{folder} is in the README's Layout table but has no CMakeLists.txt")
    print("\n".join(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
