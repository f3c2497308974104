#!/usr/bin/env python3
"""Checks the winget manifest that scripts/package-windows wrote: each file
against its schema, one identifier and version throughout, and each
installer's SHA-256 against the package of that name beside the manifest.

  winget_check.py MANIFEST_FOLDER PACKAGE_FOLDER SCHEMA_FOLDER

Exit status 0 when all holds, 1 with what does not, 77 when the schema
folder is absent (the check is skipped).
"""
import hashlib
import json
import os
import sys

import jsonschema
import yaml

SCHEMAS = {"version": "manifest.version", "installer": "manifest.installer",
           "defaultLocale": "manifest.defaultLocale", "locale": "manifest.locale"}


def main():
    manifests, packages, schemas = sys.argv[1:4]
    if not os.path.isdir(schemas):
        print(f"skipped: no schemas at {schemas}")
        return 77
    problems = []
    kinds = {}
    for name in sorted(os.listdir(manifests)):
        with open(os.path.join(manifests, name), encoding="utf-8") as f:
            document = yaml.safe_load(f)
        kind = document.get("ManifestType")
        if kind not in SCHEMAS:
            problems.append(f"{name}: ManifestType {kind!r}")
            continue
        kinds.setdefault(kind, []).append((name, document))
        version = document.get("ManifestVersion")
        with open(os.path.join(schemas, f"{SCHEMAS[kind]}.{version}.json"), encoding="utf-8") as f:
            schema = json.load(f)
        for error in jsonschema.Draft7Validator(schema).iter_errors(document):
            problems.append(f"{name}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
    for kind in ("version", "installer", "defaultLocale"):
        if len(kinds.get(kind, [])) != 1:
            problems.append(f"{len(kinds.get(kind, []))} {kind} files instead of one")
    every = [d for files in kinds.values() for _, d in files]
    for key in ("PackageIdentifier", "PackageVersion", "ManifestVersion"):
        if len({d.get(key) for d in every}) != 1:
            problems.append(f"the files differ in {key}")
    if every and every[0].get("ManifestVersion") != "1.10.0":
        problems.append(f"manifest version {every[0].get('ManifestVersion')}")
    if not kinds.get("locale"):
        problems.append("no locale file beside the default one")

    for _, installer_file in kinds.get("installer", []):
        for installer in installer_file["Installers"]:
            path = os.path.join(packages, installer["InstallerUrl"].rsplit("/", 1)[-1])
            if not os.path.isfile(path):
                problems.append(f"{path}: no such package")
                continue
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest().upper()
            if digest != installer["InstallerSha256"].upper():
                problems.append(f"{os.path.basename(path)}: SHA-256 {digest}, manifest says {installer['InstallerSha256']}")
            if not installer.get("InstallerSwitches", {}).get("Silent"):
                problems.append(f"{os.path.basename(path)}: no silent switch")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
