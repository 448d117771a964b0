#!/usr/bin/env python3
"""Checks that every #include of the tree stays within the layers.

The layers are the qv_layer(...) calls of the top CMakeLists.txt (see
cmake/Layers.cmake): a layer's folders may include the headers of the
layer's own folders, of the layers it links (directly or through them) and of
the platform layer.  Besides the layers:

  platform/            the platform layer only
  prnmgr/              the management library and the platform layer
  tools/ bench/ fuzz/  everything (fuzz/ also the helpers of tests/support/
                       and the host's sources under tools/)
  tests/<folder>/      what <folder> may, and the helpers of tests/support/
                       whose own includes (followed through the helpers) it
                       may include
  tests/support/       every layer (the helpers that tests of several
                       folders share)

A quoted include is looked up beside the including file, then from the
source root, from tests/ (for tests and fuzz/), from platform/include/ and, for tests,
in the folders of its tests/<folder>/; a test helper under tests/<folder>/
counts as <folder>.  Every quoted include must
name a header of the tree.  Usage: scripts/check-layers.py [source root].
Exits 1 and lists the offending lines when an include leaves its layer.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
# Folders without layer: what each may include.
PLATFORM = "platform"
PRNMGR = "prnmgr"
SUPPORT = "tests/support"
FUZZ = "fuzz"
TOP_LEVEL = ("tools", "bench", FUZZ)
SKIPPED_DIRS = (".git", ".cache", "samples")

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LAYER_CALL = re.compile(r"\bqv_layer\s*\(([^)]*)\)")


class Layers:
    def __init__(self, cmake_text):
        # Comments out, then one call per match.
        text = "\n".join(line.split("#", 1)[0] for line in cmake_text.splitlines())
        self.folders = {}  # layer -> its folders
        self.links = {}  # layer -> layers it links
        self.order = []
        for call in LAYER_CALL.finditer(text):
            words = call.group(1).split()
            if not words:
                raise ValueError("qv_layer() without a name")
            name, folders, links, mode = words[0], [], [], None
            for word in words[1:]:
                if word in ("FOLDERS", "LINKS", "INSTALL"):
                    mode = word
                elif word == "FRAMEWORK":
                    mode = None
                elif mode == "FOLDERS":
                    folders.append(word)
                elif mode == "LINKS":
                    links.append(word)
                elif mode == "INSTALL":
                    pass  # the layer's install call: its header and function
                else:
                    raise ValueError("qv_layer(%s): cannot read %r" % (name, word))
            for link in links:
                if link not in self.folders:
                    raise ValueError("qv_layer(%s): layer %s is not declared before it" % (name, link))
            self.folders[name] = folders or [name]
            self.links[name] = links
            self.order.append(name)
        if not self.order:
            raise ValueError("no qv_layer() call in CMakeLists.txt")
        self.layer_of = {}
        for name in self.order:
            for folder in self.folders[name]:
                self.layer_of[folder] = name

    def below(self, layer):
        """The layer and every layer it links, directly or not."""
        seen, todo = set(), [layer]
        while todo:
            current = todo.pop()
            if current not in seen:
                seen.add(current)
                todo.extend(self.links[current])
        return seen

    def allowed_folders(self, layer):
        folders = {PLATFORM}
        for name in self.below(layer):
            folders.update(self.folders[name])
        return folders

    def folder_of(self, path):
        """The layer folder that holds the path (the longest match), or None."""
        best = None
        for folder in self.layer_of:
            if path == folder or path.startswith(folder + "/"):
                if best is None or len(folder) > len(best):
                    best = folder
        return best


def unit_of(layers, path):
    """What a file of the tree counts as: a layer folder, "platform",
    "prnmgr", "tests/support" or a top-level folder; None when it is none."""
    if path.startswith("tests/"):
        rest = path[len("tests/"):]
        if rest.startswith("support/"):
            return SUPPORT
        path = rest
    for fixed in (PLATFORM, PRNMGR) + TOP_LEVEL:
        if path == fixed or path.startswith(fixed + "/"):
            return fixed
    return layers.folder_of(path)


def allowed_units(layers, path):
    """The units the file may include, and a name for the messages."""
    everything = set(layers.layer_of) | {PLATFORM, PRNMGR}
    is_test = path.startswith("tests/")
    unit = unit_of(layers, path)
    if unit is None:
        return None, None
    if unit == SUPPORT:
        return everything | {SUPPORT}, "the shared test helpers"
    if unit == FUZZ:  # the fuzz targets share the tests' helpers and read the host's kept files
        return everything | {unit, SUPPORT, "tools"}, unit + "/"
    if unit in TOP_LEVEL:
        return everything | {unit}, unit + "/"
    if unit == PLATFORM:
        allowed, name = {PLATFORM}, "the platform layer"
    elif unit == PRNMGR:
        allowed, name = {PLATFORM, PRNMGR}, "the management library"
    else:
        layer = layers.layer_of[unit]
        allowed, name = layers.allowed_folders(layer), "layer " + layer
    if is_test:
        allowed = allowed | {SUPPORT}
    return allowed, name


def test_folder_dirs(root, path):
    """For a test, every folder of its test folder (tests/<folder>/): test
    binaries add some of them (fixtures, shared helpers) as include folders."""
    parts = path.split("/")
    if len(parts) < 3 or parts[0] != "tests":
        return []
    top = os.path.join(root, "tests", parts[1])
    return sorted(os.path.relpath(d, root) for d, _, _ in os.walk(top))


def resolve(root, path, include):
    """The tree path of a quoted include, or None."""
    candidates = [os.path.join(os.path.dirname(path), include), include]
    if path.startswith("tests/") or path.startswith(FUZZ + "/"):
        candidates.append(os.path.join("tests", include))
    candidates.append(os.path.join("platform", "include", include))
    candidates.extend(os.path.join(d, include) for d in test_folder_dirs(root, path))
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def includes_of(root, path):
    """(line number, include text) of every quoted include of the file."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def support_reach(root, layers, header, memo):
    """The units outside tests/support/ that a shared test helper includes,
    directly or through other helpers: a test that includes the helper
    includes them too."""
    if header in memo:
        return memo[header]
    memo[header] = set()  # a cycle adds nothing
    reached = set()
    for _, include in includes_of(root, header):
        target = resolve(root, header, include)
        if target is None:
            continue
        unit = unit_of(layers, target)
        if unit == SUPPORT:
            reached |= support_reach(root, layers, target, memo)
        elif unit is not None:
            reached.add(unit)
    memo[header] = reached
    return reached


def source_files(root):
    for directory, subdirs, files in os.walk(root):
        relative = os.path.relpath(directory, root)
        subdirs[:] = sorted(
            d for d in subdirs
            if not (relative == "." and (d.startswith("build") or d in SKIPPED_DIRS)) and d != ".git"
        )
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.normpath(os.path.join(relative, name)).replace(os.sep, "/")
                yield path


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as cmake:
        layers = Layers(cmake.read())

    problems = []
    support_memo = {}
    file_count = include_count = 0
    for path in source_files(root):
        allowed, name = allowed_units(layers, path)
        if allowed is None:
            problems.append("%s: its folder belongs to no layer (declare it with qv_layer in CMakeLists.txt)" % path)
            continue
        file_count += 1
        for number, include in includes_of(root, path):
            include_count += 1
            target = resolve(root, path, include)
            if target is None:
                problems.append('%s:%d: "%s" is no header of the tree' % (path, number, include))
                continue
            unit = unit_of(layers, target)
            reached = [unit]
            if unit == SUPPORT and unit_of(layers, path) != SUPPORT:
                reached = sorted(support_reach(root, layers, target, support_memo))
            for reached_unit in reached:
                if reached_unit is not None and reached_unit in allowed:
                    continue
                where = reached_unit or target
                if reached_unit in layers.layer_of:
                    where = "%s/ (layer %s)" % (reached_unit, layers.layer_of[reached_unit])
                via = "" if reached_unit == unit else ", through it,"
                problems.append('%s:%d: includes "%s"%s of %s, which %s does not link'
                                % (path, number, include, via, where, name))

    if problems:
        print("check-layers: %d include(s) leave their layer:" % len(problems))
        for problem in problems:
            print("  " + problem)
        print("The layers and their order are the qv_layer() calls of CMakeLists.txt (cmake/Layers.cmake).")
        return 1
    described = []
    for name in layers.order:
        text = name
        if layers.folders[name] != [name]:
            text += " (" + " ".join(layers.folders[name]) + ")"
        if layers.links[name]:
            text += " on " + " ".join(layers.links[name])
        described.append(text)
    print("check-layers: %d files, %d includes, every one within its layer: %s"
          % (file_count, include_count, "; ".join(described)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
