#!/usr/bin/python3
"""The licences of everything the Windows setup program installs, in the folder "licenser" beside
the program, and the check that each installed DLL is covered by them.

  windows-licences.py collect QT_SOURCE NOTICES
      copies Qt's notices out of its unpacked source: every qt_attribution.json, the licence
      files they name, and Qt's LICENSES folder
  windows-licences.py write DIST DEPLOYED_FROM QT NOTICES BUILD_INFO LICENSE
      writes DIST/licenser: the program's own terms, Qt's notice (version, source, how it was
      built, that its DLLs may be replaced), the LGPL and GPL texts, the notices of the
      third-party code compiled into the deployed Qt DLLs (chosen by the features of the Qt
      build), and the Debian copyright file of every run-time DLL's package. DEPLOYED_FROM has
      one line per file copied into DIST: its path there, a tab, where it was copied from.
  windows-licences.py check FOLDER
      lists the DLLs and programs in FOLDER and exits 1 naming each one that
      FOLDER/licenser/README.txt does not cover, or whose notices are missing or empty.
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys

LICENSES_DIR = "licenser"
INDEX = "README.txt"
OWN_TERMS = "lackprov.txt"
QT_NOTICE = "Qt.txt"
QT_THIRD_PARTY = "Qt-tredjepartskod.txt"
LGPL = "LGPL-3.0.txt"
GPL = "GPL-3.0.txt"
# What the index says per file: "  <path> -> <notice>, <notice> [<component>, ...]".
INDEX_LINE = re.compile(r"^  (\S.*?) -> (.+?)(?: \[(.*)\])?$")

# Which DLL each piece of third-party code in qtbase's source goes into, and the Qt feature it
# needs, if any. An entry is shipped when its DLL is deployed and its feature is on. A notice
# in the source that is not listed here stops the build: someone has to decide where it goes.
QT_COMPONENTS = {
    # Qt Core
    "blake2": ("Qt6Core.dll", None),
    "doubleconversion": ("Qt6Core.dll", "!system_doubleconversion"),
    "easing": ("Qt6Core.dll", None),
    "md4": ("Qt6Core.dll", None),
    "md5": ("Qt6Core.dll", None),
    "sha1": ("Qt6Core.dll", None),
    "sha3_endian": ("Qt6Core.dll", None),
    "sha3_keccak": ("Qt6Core.dll", None),
    "rfc6234": ("Qt6Core.dll", None),
    "siphash": ("Qt6Core.dll", None),
    "tinycbor": ("Qt6Core.dll", "cborstreamreader"),
    "zlib": ("Qt6Core.dll", "!system_zlib"),
    "pcre2": ("Qt6Core.dll", "!system_pcre2"),
    "pcre2-sljit": ("Qt6Core.dll", "!system_pcre2"),
    "unicode-character-database": ("Qt6Core.dll", None),
    "unicode-cldr": ("Qt6Core.dll", None),
    # Qt Gui (Qt 6 builds PNG support into Qt Gui itself)
    "harfbuzz-ng": ("Qt6Gui.dll", "!system_harfbuzz"),
    "libpng": ("Qt6Gui.dll", "png"),
    "md4c": ("Qt6Gui.dll", "textmarkdownreader"),
    "icc-sRGB-color-profile": ("Qt6Gui.dll", None),
    "opengl-headers": ("Qt6Gui.dll", "opengl"),
    "opengl-es2-headers": ("Qt6Gui.dll", "opengl"),
    "aglfn": ("Qt6Gui.dll", None),
    "grayraster": ("Qt6Gui.dll", None),
    "smooth-scaling-algorithm": ("Qt6Gui.dll", None),
    "xserverhelper": ("Qt6Gui.dll", None),
    "webgradients": ("Qt6Gui.dll", None),
    "freetype": ("Qt6Gui.dll", "freetype"),
    "freetype-bdf": ("Qt6Gui.dll", "freetype"),
    "freetype-pcf": ("Qt6Gui.dll", "freetype"),
    "freetype-zlib": ("Qt6Gui.dll", "freetype"),
    "vulkan-xml-spec": ("Qt6Gui.dll", "vulkan"),
    "VulkanMemoryAllocator": ("Qt6Gui.dll", "vulkan"),
    # Other modules and plugins: shipped only when deployed.
    "libjpeg": ("imageformats\\qjpeg.dll", "jpeg"),
    "libpsl": ("Qt6Network.dll", None),
    "psl": ("Qt6Network.dll", None),
    "libdbus-1-headers": ("Qt6DBus.dll", None),
    "valgrind": ("Qt6Test.dll", None),
    "cycle": ("Qt6Test.dll", None),
    "linuxperf": ("Qt6Test.dll", None),
    # Never in a Windows build.
    "forkfd": (None, "Unix"),
    "qeventdispatcher_cf": (None, "macOS"),
    "cocoa-platform-plugin": (None, "macOS"),
    "pixman": (None, "ARM NEON"),
    "android-native-style": (None, "Android"),
    "android-gradle-wrapper": (None, "Android"),
    "vera_font": (None, "WebAssembly"),
    "dejayvu": (None, "WebAssembly"),
    "xcb-xinput": (None, "X11"),
    "extra-cmake-modules": (None, "build scripts"),
    "kwin": (None, "build scripts"),
    "catch2": (None, "Qt's own tests"),
}


def windows_path(relative):
    return relative.replace("/", "\\")


def attributions(folder):
    """(json file, entry) of every qt_attribution.json under folder. Qt's files hold line breaks
    inside strings, which strict JSON forbids."""
    found = []
    for path in sorted(glob.glob(os.path.join(folder, "**", "qt_attribution.json"), recursive=True)):
        with open(path, encoding="utf-8") as file:
            data = json.loads(file.read(), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            found.append((path, entry))
    return found


def licence_files(entry):
    names = entry.get("LicenseFiles") or entry.get("LicenseFile") or []
    return [names] if isinstance(names, str) else names


def collect(source, notices):
    os.makedirs(notices, exist_ok=True)
    for path, entry in attributions(source):
        folder = os.path.dirname(path)
        for name in [os.path.basename(path)] + licence_files(entry):
            original = os.path.normpath(os.path.join(folder, name))
            copy = os.path.join(notices, os.path.relpath(original, source))
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            shutil.copyfile(original, copy)
    shutil.copytree(os.path.join(source, "LICENSES"), os.path.join(notices, "LICENSES"),
                    dirs_exist_ok=True)


def qt_features(qt):
    """QT_FEATURE_<name> of the Qt build, from its installed configuration headers: the values
    each feature has in them (the build tools' bootstrap configuration is not the DLLs')."""
    features = {}
    pattern = re.compile(r"^#define QT_FEATURE_(\w+) (-?1)$")
    for header in glob.glob(os.path.join(qt, "include", "**", "q*config*.h"), recursive=True):
        if "bootstrapped" in os.path.basename(header):
            continue
        with open(header, encoding="utf-8") as file:
            for line in file:
                match = pattern.match(line.strip())
                if match:
                    features.setdefault(match.group(1), set()).add(match.group(2) == "1")
    return features


def feature_on(features, condition):
    if condition is None:
        return True
    name = condition.lstrip("!")
    if name not in features:
        sys.exit(f"windows-licences: the Qt build does not say whether it has {name}")
    # Where headers disagree, the notice goes in: one too many does no harm, one missing does.
    return any(value != condition.startswith("!") for value in features[name])


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read()


def write_text(path, text):
    # Notepad reads UTF-8; Windows' own line ends for older versions of it.
    with open(path, "w", encoding="utf-8", newline="\r\n") as file:
        file.write(text.rstrip("\n") + "\n")


def debian_package(path):
    """The Debian package that installed path, its version and copyright file, or None."""
    result = subprocess.run(["dpkg-query", "-S", os.path.realpath(path)], capture_output=True,
                            text=True, check=False)
    if result.returncode != 0:
        return None
    package = result.stdout.split(":")[0]
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True,
                             text=True, check=True).stdout
    copyright_file = f"/usr/share/doc/{package}/copyright"
    if not os.path.isfile(copyright_file):
        return None
    return package, version, copyright_file


def write(dist, deployed_from, qt, notices, build_info, own_terms):
    out = os.path.join(dist, LICENSES_DIR)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    qt = os.path.realpath(qt)
    qt_version = os.path.basename(qt).split("-")[0]
    with open(build_info, encoding="utf-8") as file:
        build_text = file.read()
    debian_source = re.search(r"^Debian source package: (\S+) (\S+)$", build_text, re.M)
    if not debian_source:
        sys.exit("windows-licences: the build information names no Debian source package")
    archive = re.search(r"^Source archive: (\S+)$", build_text, re.M)
    if not archive:
        sys.exit("windows-licences: the build information names no source archive")
    source_archive = archive.group(1)
    build_text = build_text[:archive.start()] + build_text[archive.end() + 1:]

    # Where each deployed file came from; lackprov.exe is the program's own.
    origin = {}
    with open(deployed_from, encoding="utf-8") as file:
        for line in file:
            if line.strip():
                relative, source = line.rstrip("\n").split("\t")
                if os.path.exists(os.path.join(dist, relative)):
                    origin[windows_path(relative)] = source
    qt_files = sorted(name for name, source in origin.items()
                      if os.path.realpath(source).startswith(qt + os.sep))

    # Third-party code in the deployed Qt DLLs.
    features = qt_features(qt)
    shipped = {}
    unknown = []
    for path, entry in attributions(notices):
        identifier = entry.get("Id")
        if identifier not in QT_COMPONENTS:
            unknown.append(f"{identifier} ({os.path.relpath(path, notices)})")
            continue
        dll, condition = QT_COMPONENTS[identifier]
        if dll is None or dll not in qt_files or not feature_on(features, condition):
            continue
        shipped.setdefault(dll, []).append((path, entry))
    if unknown:
        sys.exit("windows-licences: Qt's source has notices for code this script does not place "
                 "in a DLL: " + ", ".join(unknown))

    sections = []
    for dll in sorted(shipped):
        for path, entry in shipped[dll]:
            lines = [f"== {entry.get('Name', entry['Id'])} ({entry['Id']}) ==",
                     f"In: {dll}"]
            for field in ("QtUsage", "Version", "Homepage", "License", "Copyright"):
                if entry.get(field):
                    value = re.sub(r"\n\s*", "\n    ", entry[field].strip())
                    lines.append(f"{field}: {value}")
            for name in licence_files(entry):
                lines += ["", read_text(os.path.join(os.path.dirname(path), name)).strip()]
            sections.append("\n".join(lines))
    write_text(os.path.join(out, QT_THIRD_PARTY),
               f"Third-party code in the Qt {qt_version} DLLs of this program, with the notices "
               "and licences\nit comes with (from the qt_attribution.json files of Qt's source).\n"
               "\n\n" + "\n\n\n".join(sections))

    for source, name in ((os.path.join(notices, "LICENSES", "LGPL-3.0-only.txt"), LGPL),
                         (os.path.join(notices, "LICENSES", "GPL-3.0-only.txt"), GPL),
                         (own_terms, OWN_TERMS)):
        write_text(os.path.join(out, name), read_text(source))

    write_text(os.path.join(out, QT_NOTICE), f"""Qt {qt_version}

This program uses the Qt toolkit, version {qt_version} (the module qtbase), copyright The Qt
Company Ltd. and other contributors, under the GNU Lesser General Public License version 3
({LGPL} in this folder), which adds permissions to the GNU General Public License version 3
({GPL}).

These files in the program's folder are Qt, dynamically linked:
{chr(10).join("  " + name for name in qt_files)}

You may replace them with other builds of Qt {qt_version.rsplit(".", 1)[0]}, from this source or
from a modified version of it, and run the program with them. The program's own terms allow that,
and reverse engineering the program as far as needed to debug such changes ({OWN_TERMS}).

Where the exact source is published:
- The file {source_archive} holds the exact source of these DLLs (the Debian source
  package {debian_source.group(1)}, version {debian_source.group(2)}: Qt's release {qt_version} of
  qtbase with Debian 12's changes) together with the scripts and options that built them. It is
  published beside the setup program lackprov-setup-<version>.exe of every release of this
  program that ships these DLLs, wherever that release is offered, and stays available there for
  at least three years after that release was last offered.
- While Debian still carries that version, the same source package is also at hand on a Debian
  system with
    apt-get source {debian_source.group(1)}={debian_source.group(2)}
- Qt's own release of that source is qtbase-everywhere-src-{qt_version}, published by the Qt
  Project: https://download.qt.io/archive/qt/{qt_version.rsplit(".", 1)[0]}/{qt_version}/submodules/

How they were built:
{build_text.rstrip()}

Third-party code compiled into these DLLs, with its notices: {QT_THIRD_PARTY}.
""")

    # Run-time DLLs: the notice of the Debian package they were taken from.
    runtime = {}
    for name, source in sorted(origin.items()):
        if name in qt_files:
            continue
        package = debian_package(source)
        if package is None:
            continue  # left out of the index: the check names it
        package_name, version, copyright_file = package
        notice = f"{package_name}.txt"
        if not os.path.exists(os.path.join(out, notice)):
            write_text(os.path.join(out, notice),
                       f"{name} and the other files from the Debian package {package_name}, "
                       f"version {version}.\nIts copyright file, as Debian ships it. Of the "
                       f"licences it names in /usr/share/common-licenses,\nGPL-3 is {GPL} and "
                       f"LGPL-3 is {LGPL} in this folder.\n\n{read_text(copyright_file)}")
        runtime[name] = notice

    # Every program file carries MinGW-w64's start-up code.
    startup = debian_package(subprocess.run(
        ["x86_64-w64-mingw32-gcc-posix", "-print-file-name=crt2.o"], capture_output=True,
        text=True, check=True).stdout.strip())
    startup_notice = []
    if startup is not None:
        startup_notice = [f"{startup[0]}.txt"]
        if not os.path.exists(os.path.join(out, startup_notice[0])):
            write_text(os.path.join(out, startup_notice[0]),
                       f"MinGW-w64, from the Debian package {startup[0]}, version {startup[1]}.\n"
                       f"Its copyright file, as Debian ships it:\n\n{read_text(startup[2])}")

    index = []
    for name in sorted(program_files(dist), key=str.lower):
        if name == "lackprov.exe":
            notices_of = [OWN_TERMS] + startup_notice
            components = []
        elif name in qt_files:
            notices_of = [QT_NOTICE, LGPL, GPL] + startup_notice
            components = [entry["Id"] for _, entry in shipped.get(name, [])]
            if components:
                notices_of.append(QT_THIRD_PARTY)
        elif name in runtime and not name.lower().endswith(".qm"):
            notices_of = sorted({runtime[name]} | set(startup_notice))
            components = []
        elif name in runtime:
            # Qt's translations: data, not code; their own package's notice.
            notices_of = [runtime[name]]
            components = []
            components = []
        else:
            continue
        line = f"  {name} -> {', '.join(notices_of)}"
        if components:
            line += f" [{', '.join(components)}]"
        index.append(line)

    write_text(os.path.join(out, INDEX), f"""Licenser för ingående programvara
Licences of the software in this program

Villkoren för Läckageprovning står i {OWN_TERMS}. Programmet använder Qt {qt_version} under
GNU LGPL version 3 samt körtidsbiblioteken från GCC och MinGW-w64; deras licenser och
upphovsrättsmeddelanden finns i den här mappen. Qt:s DLL-filer får bytas ut (se {QT_NOTICE}).

The terms of Läckageprovning are in {OWN_TERMS}. The program uses Qt {qt_version} under the
GNU LGPL version 3 and the run-time libraries of GCC and MinGW-w64; their licences and notices
are in this folder. Qt's DLLs may be replaced (see {QT_NOTICE}).

Each file in the program's folder and the notices that cover it:
{chr(10).join(index)}
""")


def program_files(folder):
    """Every DLL, program and Qt translation in folder, as paths relative to it with Windows'
    separators, but the uninstaller: the setup program writes it, and it is NSIS's own."""
    found = []
    for root, _, files in os.walk(folder):
        for name in files:
            relative = os.path.relpath(os.path.join(root, name), folder)
            if name.lower().endswith((".dll", ".exe", ".qm")) and relative != "uninstall.exe":
                found.append(windows_path(relative))
    return found


def check(folder):
    licences = os.path.join(folder, LICENSES_DIR)
    index_path = os.path.join(licences, INDEX)
    if not os.path.isfile(index_path):
        print(f"no {LICENSES_DIR}\\{INDEX}")
        return 1
    covered = {}
    with open(index_path, encoding="utf-8") as file:
        for line in file:
            match = INDEX_LINE.match(line.rstrip("\r\n"))
            if match:
                components = [c for c in (match.group(3) or "").split(", ") if c]
                covered[match.group(1)] = (match.group(2).split(", "), components)
    problems = []
    for name in sorted(program_files(folder), key=str.lower):
        if name not in covered:
            problems.append(f"{name}: no notice covers it")
            continue
        notices, components = covered[name]
        for notice in notices:
            path = os.path.join(licences, notice)
            if not os.path.isfile(path) or os.path.getsize(path) == 0:
                problems.append(f"{name}: its notice {notice} is missing")
        if components:
            third_party = os.path.join(licences, QT_THIRD_PARTY)
            text = read_text(third_party) if os.path.isfile(third_party) else ""
            for component in components:
                if f"({component}) ==" not in text:
                    problems.append(f"{name}: no notice of {component} in {QT_THIRD_PARTY}")
        print(f"{name}: {', '.join(notices)}" + (f" [{len(components)} components]"
                                                  if components else ""))
    for problem in problems:
        print(f"not covered: {problem}")
    return 1 if problems else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "collect":
        collect(argv[2], argv[3])
        return 0
    if len(argv) == 8 and argv[1] == "write":
        write(*argv[2:])
        return 0
    if len(argv) == 3 and argv[1] == "check":
        return check(argv[2])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
