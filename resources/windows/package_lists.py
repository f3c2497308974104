#!/usr/bin/env python3
"""Writes what each Windows package needs from the one list of installed
files, so that the setup, the MSI and the zip cannot differ:

  package_lists.py LIST STAGE OUT_FOLDER

LIST holds one path a line, relative to the program folder, with "/"
between folders; STAGE is the staged folder's name relative to where
makensis and wixl run. Writes into OUT_FOLDER:
  install.nsh    the setup's SetOutPath and File commands, folder by folder
  uninstall.nsh  its Delete commands, then RMDir of each folder, deepest first
  files.wxs      the MSI's folders and one component per file (WiX source)
"""
import hashlib
import sys
from pathlib import PurePosixPath
from xml.sax.saxutils import quoteattr


def ident(prefix, path):
    # Ids stay the same from one version to the next, as do the components'
    # GUIDs that wixl derives from them: a major upgrade then sees the same
    # components.
    return prefix + hashlib.sha1(path.encode()).hexdigest()[:24].upper()


def windows(path):
    return path.replace("/", "\\")


def main():
    list_path, stage, out = sys.argv[1:4]
    files = [line.rstrip("\n") for line in open(list_path, encoding="utf-8") if line.strip()]
    if len(set(files)) != len(files):
        sys.exit("package_lists: a file is listed twice")
    for f in files:
        if f.startswith("/") or ".." in PurePosixPath(f).parts:
            sys.exit(f"package_lists: {f!r} is not a path inside the program folder")

    folders = {}
    for f in files:
        folders.setdefault(str(PurePosixPath(f).parent), []).append(f)
    # Every folder between the top and a file's own, so that RMDir and the
    # MSI's directory tree see each of them.
    for folder in list(folders):
        p = PurePosixPath(folder)
        while str(p) != ".":
            folders.setdefault(str(p), [])
            p = p.parent
    folders.setdefault(".", [])
    ordered = sorted(folders, key=lambda d: (d != ".", d))

    with open(f"{out}/install.nsh", "w", encoding="utf-8") as nsh:
        for folder in ordered:
            if not folders[folder]:
                continue
            sub = "" if folder == "." else "\\" + windows(folder)
            nsh.write(f'SetOutPath "$INSTDIR{sub}"\n')
            for f in sorted(folders[folder]):
                nsh.write(f'File "{stage}/{f}"\n')

    with open(f"{out}/uninstall.nsh", "w", encoding="utf-8") as nsh:
        for f in sorted(files):
            nsh.write(f'Delete "$INSTDIR\\{windows(f)}"\n')
        for folder in sorted((d for d in folders if d != "."), key=lambda d: (-d.count("/"), d)):
            nsh.write(f'RMDir "$INSTDIR\\{windows(folder)}"\n')

    # The tree of Directory elements under INSTALLDIR, each folder's
    # components inside it, and the group that the product's feature takes.
    def directory(folder, depth):
        pad = "  " * depth
        lines = []
        for f in sorted(folders[folder]):
            c = ident("c", f)
            lines.append(f'{pad}<Component Id="{c}" Guid="*" Win64="yes">')
            lines.append(f'{pad}  <File Id="{ident("f", f)}" Name={quoteattr(PurePosixPath(f).name)}'
                         f' Source={quoteattr("$(var.SourceDir)/" + f)} KeyPath="yes"/>')
            lines.append(f"{pad}</Component>")
        children = sorted(d for d in folders if d != "." and str(PurePosixPath(d).parent) == folder)
        for child in children:
            lines.append(f'{pad}<Directory Id="{ident("d", child)}" Name={quoteattr(PurePosixPath(child).name)}>')
            lines.extend(directory(child, depth + 1))
            lines.append(f"{pad}</Directory>")
        return lines

    with open(f"{out}/files.wxs", "w", encoding="utf-8") as wxs:
        wxs.write('<?xml version="1.0" encoding="utf-8"?>\n')
        wxs.write("<!-- Written by package_lists.py from the list of installed files. -->\n")
        wxs.write('<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">\n  <Fragment>\n')
        wxs.write('    <DirectoryRef Id="INSTALLDIR">\n')
        wxs.write("\n".join(directory(".", 3)) + "\n")
        wxs.write("    </DirectoryRef>\n  </Fragment>\n  <Fragment>\n")
        wxs.write('    <ComponentGroup Id="ProgramFiles">\n')
        for f in sorted(files):
            wxs.write(f'      <ComponentRef Id="{ident("c", f)}"/>\n')
        wxs.write("    </ComponentGroup>\n  </Fragment>\n</Wix>\n")


if __name__ == "__main__":
    main()
