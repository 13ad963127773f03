#!/usr/bin/python3
# Reads back what a Windows host and Windows itself see of the built files: the VST 3 module is a
# 64-bit DLL exporting exactly GetPluginFactory, InitDll and ExitDll, with its version resource; the
# CLAP plug-in a 64-bit DLL exporting exactly clap_entry; the CLAP plug-in and the apps carry the
# product's version, the apps the instrument's icon; no binary needs a DLL of the MinGW runtime, and
# none lies beside them.
#   check-binaries.py FOLDER   (the folder scripts/build-windows.sh fills)
import os
import sys

import pefile

folder = sys.argv[1]
module = os.path.join(folder, "Brelvanix.vst3", "Contents", "x86_64-win", "Brelvanix.vst3")
clap = os.path.join(folder, "Brelvanix.clap")
programs = [os.path.join(folder, name) for name in ("Brelvanix.exe", "brelvanix-render.exe")]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def dotted(ms, ls):
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


# DLLs every Windows has; the MinGW runtime (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) is not.
system_dlls = {"advapi32", "comdlg32", "dxgi", "gdi32", "imm32", "kernel32", "msvcrt", "ole32", "oleaut32",
               "shell32", "shlwapi", "user32", "version", "wininet", "winmm", "ws2_32", "wsock32",
               "opengl32", "crypt32", "bcrypt", "dwmapi", "uxtheme", "setupapi", "rpcrt4", "winspool.drv"}

for path in [module, clap] + programs:
    pe = pefile.PE(path)
    name = os.path.relpath(path, folder)
    check(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"], name + " is x64")
    imports = sorted(entry.dll.decode().lower().removesuffix(".dll") for entry in pe.DIRECTORY_ENTRY_IMPORT)
    foreign = [dll for dll in imports if dll not in system_dlls]
    check(not foreign, name + " imports only Windows' own DLLs" + (": not " + ", ".join(foreign) if foreign else ""))

pe = pefile.PE(module)
check(pe.is_dll(), "the module is a DLL")
exports = sorted(symbol.name.decode() for symbol in pe.DIRECTORY_ENTRY_EXPORT.symbols)
print("     exports: " + ", ".join(exports))
check(exports == ["ExitDll", "GetPluginFactory", "InitDll"], "the module exports exactly GetPluginFactory, InitDll, ExitDll")

clap_pe = pefile.PE(clap)
check(clap_pe.is_dll(), "the CLAP plug-in is a DLL")
clap_exports = sorted(symbol.name.decode() for symbol in clap_pe.DIRECTORY_ENTRY_EXPORT.symbols)
print("     exports: " + ", ".join(clap_exports))
check(clap_exports == ["clap_entry"], "the CLAP plug-in exports exactly clap_entry, unmangled")

fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
check(fixed is not None, "the module has a version resource")
if fixed is not None:
    file_version = dotted(fixed.FileVersionMS, fixed.FileVersionLS)
    product_version = dotted(fixed.ProductVersionMS, fixed.ProductVersionLS)
    print("     numbers: file %s, product %s" % (file_version, product_version))
    check(file_version == "0.1.0.0" and product_version == "0.1.0.0", "its version numbers are 0.1.0.0")
    strings = version_strings(pe)
    print("     strings: " + ", ".join("%s=%s" % item for item in sorted(strings.items())))
    expected = {"FileDescription": "Brelvanix", "ProductName": "Brelvanix", "CompanyName": "Ostrevane Works",
                "FileVersion": "0.1.0", "ProductVersion": "0.1.0"}
    for key, value in expected.items():
        check(strings.get(key) == value, '%s is "%s"' % (key, value))

# Every other binary carries the product's version, 0.2.0, in numbers and text; the apps carry the
# instrument's icon first (the one Windows shows for them), drawn at 16, 32 and 48 pixels.
def icon_sizes(pe):
    sizes = []
    resources = pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []
    for entry in resources:
        if entry.id == pefile.RESOURCE_TYPE["RT_GROUP_ICON"]:
            group = entry.directory.entries[0].directory.entries[0].data.struct
            data = pe.get_data(group.OffsetToData, group.Size)
            count = int.from_bytes(data[4:6], "little")
            for i in range(count):
                width, height = data[6 + 14 * i], data[7 + 14 * i]
                sizes.append((width or 256, height or 256))
            break
    return sorted(sizes)


version = "0.2.0"
for name, description, is_app in (("Brelvanix.exe", "Brelvanix", True),
                                   ("brelvanix-render.exe", "Brelvanix render tool", True),
                                   ("Brelvanix.clap", "Brelvanix", False)):
    binary = pefile.PE(os.path.join(folder, name))
    fixed = binary.VS_FIXEDFILEINFO[0] if hasattr(binary, "VS_FIXEDFILEINFO") else None
    check(fixed is not None, name + " has a version resource")
    if fixed is None:
        continue
    numbers = (dotted(fixed.FileVersionMS, fixed.FileVersionLS), dotted(fixed.ProductVersionMS, fixed.ProductVersionLS))
    strings = version_strings(binary)
    print("     %s: file %s, product %s; %s" % (name, numbers[0], numbers[1],
                                               ", ".join("%s=%s" % item for item in sorted(strings.items()))))
    check(numbers == (version + ".0", version + ".0"), name + "'s version numbers are " + version + ".0")
    expected = {"FileDescription": description, "ProductName": "Brelvanix", "CompanyName": "Ostrevane Works",
                "FileVersion": version, "ProductVersion": version, "OriginalFilename": name}
    check(all(strings.get(k) == v for k, v in expected.items()), name + "'s version texts name it, at " + version)
    if is_app:
        sizes = icon_sizes(binary)
        check(sizes == [(16, 16), (32, 32), (48, 48)], name + " has the instrument's icon at 16, 32 and 48 pixels: %s" % sizes)

# The installer (and the uninstaller it writes) shows the same icon: its images are the Standalone's.
def icon_images(pe):
    resources = pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") else []
    images = set()
    for entry in resources:
        if entry.id == pefile.RESOURCE_TYPE["RT_ICON"]:
            for icon in entry.directory.entries:
                data = icon.directory.entries[0].data.struct
                images.add(pe.get_data(data.OffsetToData, data.Size))
    return images


setups = [name for name in os.listdir(folder) if name.endswith("-win64-setup.exe")]
check(len(setups) == 1, "there is one installer: %s" % setups)
if len(setups) == 1:
    app_icons = icon_images(pefile.PE(os.path.join(folder, "Brelvanix.exe")))
    setup_icons = icon_images(pefile.PE(os.path.join(folder, setups[0])))
    check(bool(app_icons) and app_icons <= setup_icons, setups[0] + " carries the instrument's icon")

strays = [os.path.relpath(os.path.join(root, f), folder)
          for top in (folder, os.path.join(folder, "Brelvanix.vst3"))
          for root, _, files in ([next(os.walk(top))] if top == folder else os.walk(top))
          for f in files if f.lower().endswith(".dll")]
check(not strays, "no DLL lies beside the binaries" + (": " + ", ".join(strays) if strays else ""))

print("%d checks failed" % len(failures) if failures else "all checks passed")
sys.exit(1 if failures else 0)
