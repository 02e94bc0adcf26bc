#!/usr/bin/python3
"""Reads the resources of a Windows program with pefile and checks what Explorer, the Properties
dialog and Windows' loader take from them.

  check-exe-resources.py program lackprov.exe VERSION   icon, version information, manifest
  check-exe-resources.py setup SETUP.exe VERSION        version information only

Prints what it found; exits 1 naming each thing that is missing or wrong.
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

PRODUCT_NAME = "Läckageprovning"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

problems = []


def problem(text):
    problems.append(text)


def resources(pe, resource_type):
    """(id, data) of every resource of one type, whatever its language."""
    found = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if type_entry.id != resource_type:
            continue
        for name_entry in type_entry.directory.entries:
            for language_entry in name_entry.directory.entries:
                data = language_entry.data.struct
                found.append((name_entry.id, pe.get_data(data.OffsetToData, data.Size)))
    return found


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def check_icon(pe):
    groups = resources(pe, RT_GROUP_ICON)
    if not groups:
        problem("no icon group")
        return
    images = dict(resources(pe, RT_ICON))
    _, group = groups[0]
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    sizes = []
    has_256 = False
    for index in range(count):
        entry = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        width, height, image_id = entry[0], entry[1], entry[7]
        width, height = width or 256, height or 256
        sizes.append(width)
        image = images.get(image_id)
        if image is None:
            problem(f"the icon group names image {image_id}, which is not there")
        elif (width, height) == (256, 256):
            has_256 = png_size(image) == (256, 256)
    print(f"icon group ({len(groups)} in all): {kind == 1 and 'icon' or kind}, sizes {sizes}")
    if not has_256:
        problem("the icon has no 256 px image (a 256 by 256 PNG)")


def check_version(pe, version):
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        problem("no version information")
        return
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = [int(part) for part in version.split(".")] + [0]
    ms = (numbers[0] << 16) | numbers[1]
    ls = (numbers[2] << 16) | numbers[3]
    if (fixed.FileVersionMS, fixed.FileVersionLS) != (ms, ls):
        problem("the file version numbers are not " + version)
    if (fixed.ProductVersionMS, fixed.ProductVersionLS) != (ms, ls):
        problem("the product version numbers are not " + version)
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode("utf-8")] = value.decode("utf-8")
    for key, value in sorted(strings.items()):
        print(f"version: {key} = {value}")
    return strings


def check_program_strings(strings, version):
    expected = {"ProductName": PRODUCT_NAME, "FileVersion": version, "ProductVersion": version,
                "OriginalFilename": "lackprov.exe"}
    for key, value in expected.items():
        if strings.get(key) != value:
            problem(f"version information: {key} is {strings.get(key)!r}, not {value!r}")
    for key in ("FileDescription", "CompanyName", "LegalCopyright"):
        if not strings.get(key):
            problem(f"version information: no {key}")


def check_manifest(pe):
    manifests = resources(pe, RT_MANIFEST)
    if [resource_id for resource_id, _ in manifests] != [1]:
        problem(f"not one manifest with the process's id 1: {[i for i, _ in manifests]}")
        return
    root = ElementTree.fromstring(manifests[0][1])
    # Windows reads the manifest's elements whatever the namespace they carry.
    def elements(name):
        return [e for e in root.iter() if e.tag.rsplit("}", 1)[-1] == name]

    def text(name):
        return [(e.text or "").strip() for e in elements(name)]

    levels = [e.get("level") for e in elements("requestedExecutionLevel")]
    systems = [e.get("Id", "").lower() for e in elements("supportedOS")]
    awareness = text("dpiAwareness")
    print(f"manifest: execution level {levels}, supported OS {systems}, DPI awareness {awareness}, "
          f"active code page {text('activeCodePage')}")
    if levels != ["asInvoker"]:
        problem("the manifest does not ask for asInvoker")
    if WINDOWS_10_AND_11 not in systems:
        problem("the manifest does not declare Windows 10 and 11")
    if not awareness or awareness[0].split(",")[0].strip().lower() != "permonitorv2":
        problem("the manifest does not declare per-monitor DPI awareness v2")
    # The program keeps the system's ANSI code page (see packaging/windows/lackprov.manifest.in).
    if text("activeCodePage"):
        problem("the manifest changes the active code page")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("program", "setup"):
        print(__doc__, file=sys.stderr)
        return 2
    kind, path, version = sys.argv[1:]
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    strings = check_version(pe, version)
    if kind == "program":
        check_icon(pe)
        check_program_strings(strings or {}, version)
        check_manifest(pe)
    elif strings is not None:
        for key in ("FileVersion", "ProductVersion"):
            if strings.get(key) != version:
                problem(f"version information: {key} is {strings.get(key)!r}, not {version!r}")
    for text in problems:
        print(f"{path}: {text}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
