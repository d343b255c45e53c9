"""The build's link graph points one way: platform <- interfaces <- platform automation faces <-
libraries <- controls <- programs. Configures the tree without tests into a temporary folder and
reads the link dependencies of every target from the CMake file API's code model; a module a
library loads at run time (add_dependencies) is no link. The includes point the same way: a
delivered folder's sources include no header of a folder above its layer (a module it loads
included), nor of another folder's program."""

import json
import pathlib
import re
import subprocess
import sys
import tempfile

KIND_CALL = re.compile(
    r"\btarnex_(layer|library|component_library|program|testing_library|interface_library)\(\s*(\w+)([^)]*)\)")
# The libraries of windows: forms, dialogs, panels and controls.
CONTROLS = {"DataRed/fitwindow", "Scofield/searchwindow", "serialize/browser", "TarnexController/forms",
            "MotorControlIP/Helmrig/window", "capture/dialogs", "capture/motion", "viewer"}
LAYERS = ["platform", "interfaces", "platform automation faces", "libraries", "controls", "programs"]


def layer_of(kind, folder, target, rest):
    if kind == "layer":
        component = re.search(r"\bCOMPONENT\b", rest)
        return 2 if component or "automation" in folder.split("/") or target.endswith("_automation") else 0
    if kind == "interface_library":
        return 1
    if kind in ("library", "component_library"):
        if folder.startswith("platform/"):
            return 2
        return 4 if folder in CONTROLS else 3
    if kind == "program":
        return 5
    return None  # test support is not delivered


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/', re.M)
# The folders of a delivered target's own sources; tests, benchmarks, fuzz targets and demos may see more.
DELIVERED_SOURCES = ("src", "include")


def folders_by_layer(root):
    """Each folder of a kind call: its layer and its include/ name spaces."""
    folders = {}
    for cmake in root.rglob("CMakeLists.txt"):
        folder = cmake.parent.relative_to(root).as_posix()
        if folder.split("/")[0] in ("build", ".git"):
            continue
        for kind, target, rest in KIND_CALL.findall(cmake.read_text()):
            folders[folder] = layer_of(kind, folder, target, rest)
    return folders


def include_edges(root, folders):
    """(including folder, file, included folder) for every include of another folder's header."""
    owner = {}
    for folder in folders:
        include = root / folder / "include"
        if include.is_dir():
            for space in include.iterdir():
                if space.is_dir():
                    owner[space.name] = folder
    for folder in folders:
        for sub in DELIVERED_SOURCES:
            for path in sorted((root / folder / sub).rglob("*")):
                if path.suffix not in (".h", ".cpp") or not path.is_file():
                    continue
                for space in INCLUDE.findall(path.read_text(errors="replace")):
                    used = owner.get(space)
                    if used and used != folder:
                        yield folder, path.relative_to(root).as_posix(), used


def wrong_includes(root):
    folders = folders_by_layer(root)
    wrong, checked = [], 0
    for user, path, used in include_edges(root, folders):
        if None in (folders[user], folders[used]):
            continue
        checked += 1
        if folders[used] > folders[user] or folders[used] == 5:
            wrong.append(f"{path} ({LAYERS[folders[user]]}) includes a header of {used} ({LAYERS[folders[used]]})")
    return wrong, checked


def targets_by_layer(root):
    layers = {}
    for cmake in root.rglob("CMakeLists.txt"):
        folder = cmake.parent.relative_to(root).as_posix()
        if folder.split("/")[0] in ("build", ".git"):
            continue
        for kind, target, rest in KIND_CALL.findall(cmake.read_text()):
            layers[target] = (layer_of(kind, folder, target, rest), folder)
            core = re.search(r"\bCORE\s+(\w+)", rest)
            if core:
                layers[core.group(1)] = (5, folder)
    return layers


def commands_of(target, node):
    graph = target["backtraceGraph"]
    while node is not None:
        entry = graph["nodes"][node]
        if "command" in entry:
            yield graph["commands"][entry["command"]]
        node = entry.get("parent")


def link_edges(build):
    reply = build / ".cmake" / "api" / "v1" / "reply"
    for path in reply.glob("target-*.json"):
        target = json.loads(path.read_text())
        for dependency in target.get("dependencies", []):
            if "add_dependencies" in commands_of(target, dependency.get("backtrace")):
                continue
            yield target["name"], dependency["id"].split("::")[0]


def main():
    root = pathlib.Path(sys.argv[1])
    cmake = sys.argv[2] if len(sys.argv) > 2 else "cmake"
    layers = targets_by_layer(root)
    with tempfile.TemporaryDirectory() as temp:
        build = pathlib.Path(temp)
        query = build / ".cmake" / "api" / "v1" / "query"
        query.mkdir(parents=True)
        (query / "codemodel-v2").touch()
        subprocess.run([cmake, "-S", str(root), "-B", str(build), "-G", "Ninja", "-DTARNEX_BUILD_TESTS=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
        edges = sorted(set(link_edges(build)))
    wrong = []
    for user, used in edges:
        if user not in layers or used not in layers:
            continue
        if None in (layers[user][0], layers[used][0]):
            continue
        (from_layer, from_folder), (to_layer, to_folder) = layers[user], layers[used]
        if to_layer > from_layer or (to_layer == 5 and from_folder != to_folder):
            wrong.append(f"{user} ({from_folder}, {LAYERS[from_layer]}) links {used} ({to_folder}, {LAYERS[to_layer]})")
    checked = sum(1 for user, used in edges if user in layers and used in layers)
    includes, included = wrong_includes(root)
    if wrong or includes:
        print("Links and includes against the layers:\n  " + "\n  ".join(wrong + includes))
        return 1
    if checked < 100 or included < 100:
        print(f"only {checked} links and {included} includes between the build's folders were found")
        return 1
    print(f"{checked} links and {included} includes between the build's folders point down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
