"""Every build folder's CMakeLists.txt is one call of its kind's function: besides it only comments,
the packages it finds (find_package, pkg_check_modules, also under if(TARNEX_BUILD_TESTS)) and
the folders inside it (add_subdirectory)."""

import pathlib
import re
import sys

KINDS = {"tarnex_layer", "tarnex_library", "tarnex_component_library", "tarnex_program", "tarnex_testing_library"}
FINDING = {"find_package", "pkg_check_modules"}
BESIDE = FINDING | {"add_subdirectory"}
SKIP = {"build", ".git"}


def commands(text):
    """The top-level commands of a CMake file: (name, arguments) in order, comments left out."""
    text = re.sub(r'"(?:[^"\\]|\\.)*"', '""', text)
    text = re.sub(r"#[^\n]*", "", text)
    found = []
    at = 0
    call = re.compile(r"\s*([A-Za-z_][A-Za-z0-9_]*)\s*\(")
    while True:
        match = call.match(text, at)
        if not match:
            if text[at:].strip():
                found.append(("?", text[at:].strip()))
            return found
        depth = 1
        end = match.end()
        while depth and end < len(text):
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        found.append((match.group(1).lower(), text[match.end():end - 1]))
        at = end


def faults_of(folder, text):
    names = commands(text)
    kind_calls = [name for name, _ in names if name in KINDS]
    if not kind_calls:
        return []
    faults = []
    if len(kind_calls) > 1:
        faults.append(f"{folder}: {len(kind_calls)} kind calls")
    guarded = False
    for name, arguments in names:
        if name in KINDS or name in BESIDE:
            continue
        if name == "if" and arguments.strip() == "TARNEX_BUILD_TESTS":
            guarded = True
            continue
        if name == "endif" and guarded:
            guarded = False
            continue
        faults.append(f"{folder}: {name}({arguments.strip()[:60]}) besides its kind call")
    return faults


def main():
    root = pathlib.Path(sys.argv[1])
    faults = []
    for cmake in sorted(root.rglob("CMakeLists.txt")):
        folder = cmake.parent.relative_to(root).as_posix()
        if folder.split("/")[0] in SKIP:
            continue
        faults.extend(faults_of(folder, cmake.read_text()))
    print("\n".join(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
