#!/usr/bin/env python3
"""Writes the winget manifest (multi-file, manifest version 1.10.0) of one
release: the version file, the installer file with the MSI and the setup
and their SHA-256, and the English (default) and Chinese locale files.

  winget_manifest.py --version V --msi MSI --setup SETUP --url FOLDER_URL
      --help-url URL --product-code CODE --upgrade-code CODE --out FOLDER

The installers' links are FOLDER_URL/<file name>: the folder where the
release's files are published.
"""
import argparse
import hashlib
import json
import os

IDENTIFIER = "Tolvexa.DeviceMonitor"
MANIFEST_VERSION = "1.10.0"
PUBLISHER = "Tolvexa"
NAME = "Tolvexa Device Monitor"


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest().upper()


def scalar(value):
    # JSON's quoted strings are YAML's double-quoted scalars: every value is
    # written quoted, so none is read as a number, a date or a boolean.
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    return json.dumps(value, ensure_ascii=False)


def yaml_lines(value, indent=0):
    pad = "  " * indent
    lines = []
    if isinstance(value, dict):
        for key, item in value.items():
            if isinstance(item, (dict, list)):
                lines.append(f"{pad}{key}:")
                lines.extend(yaml_lines(item, indent + 1))
            else:
                lines.append(f"{pad}{key}: {scalar(item)}")
    else:
        for item in value:
            if isinstance(item, dict):
                inner = yaml_lines(item, indent + 1)
                lines.append(f"{pad}- {inner[0].lstrip()}")
                lines.extend(inner[1:])
            else:
                lines.append(f"{pad}- {scalar(item)}")
    return lines


def write(folder, name, kind, body):
    document = {"PackageIdentifier": IDENTIFIER}
    document.update(body)
    document["ManifestType"] = kind
    document["ManifestVersion"] = MANIFEST_VERSION
    schema = {"version": "version", "installer": "installer", "defaultLocale": "defaultLocale",
              "locale": "locale"}[kind]
    text = (f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{schema}.{MANIFEST_VERSION}.schema.json\n"
            + "\n".join(yaml_lines(document)) + "\n")
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(text)


def main():
    p = argparse.ArgumentParser()
    for option in ("version", "msi", "setup", "url", "help-url", "product-code", "upgrade-code", "out"):
        p.add_argument("--" + option, required=True)
    a = p.parse_args()
    os.makedirs(a.out, exist_ok=True)
    base = a.url.rstrip("/")
    entry = {"DisplayName": NAME, "Publisher": PUBLISHER, "DisplayVersion": a.version}

    write(a.out, f"{IDENTIFIER}.yaml", "version",
          {"PackageVersion": a.version, "DefaultLocale": "en-US"})
    write(a.out, f"{IDENTIFIER}.installer.yaml", "installer", {
        "PackageVersion": a.version,
        "MinimumOSVersion": "10.0.0.0",
        "Scope": "machine",
        "UpgradeBehavior": "install",
        "Installers": [
            {
                "Architecture": "x64",
                "InstallerType": "wix",
                "InstallerUrl": f"{base}/{os.path.basename(a.msi)}",
                "InstallerSha256": sha256(a.msi),
                # The MSI has no wizard: it always installs silently.
                "InstallModes": ["silent", "silentWithProgress"],
                "InstallerSwitches": {"Silent": "/qn", "SilentWithProgress": "/qb"},
                "ProductCode": a.product_code,
                "AppsAndFeaturesEntries": [dict(entry, ProductCode=a.product_code,
                                                UpgradeCode=a.upgrade_code)],
            },
            {
                "Architecture": "x64",
                "InstallerType": "nullsoft",
                "InstallerUrl": f"{base}/{os.path.basename(a.setup)}",
                "InstallerSha256": sha256(a.setup),
                "InstallModes": ["interactive", "silent", "silentWithProgress"],
                "InstallerSwitches": {"Silent": "/S", "SilentWithProgress": "/S"},
                # The setup's entry in Apps & features is the key "Tolvexa".
                "ProductCode": "Tolvexa",
                # The setup's own statuses: a monitor that would not close,
                # an installed version that would not go.
                "ExpectedReturnCodes": [
                    {"InstallerReturnCode": 3, "ReturnResponse": "packageInUse"},
                    {"InstallerReturnCode": 4, "ReturnResponse": "contactSupport"},
                ],
                "AppsAndFeaturesEntries": [dict(entry, ProductCode="Tolvexa")],
            },
        ],
    })
    common = {
        "PackageVersion": a.version,
        "Publisher": PUBLISHER,
        "PublisherUrl": a.help_url,
        "PackageName": NAME,
        "PackageUrl": a.help_url,
        "License": "MIT",
        "Copyright": "Copyright 2026 the Tolvexa developers",
        "Moniker": "tolvexa",
        "Tags": ["monitor", "network", "p2p", "vpn"],
    }
    write(a.out, f"{IDENTIFIER}.locale.en-US.yaml", "defaultLocale", dict(
        {"PackageLocale": "en-US"}, **common,
        ShortDescription="Lists the peers that the quorin edge on this computer knows, refreshed every 2 seconds.",
        Description="tolvexa-monitor shows the peers of the local quorin edge in a searchable, sortable "
                    "table; tolvexa-query is the command-line tool for the same management port."))
    zh = {k: v for k, v in common.items() if k in ("PackageVersion", "Publisher", "PackageName", "License")}
    write(a.out, f"{IDENTIFIER}.locale.zh-CN.yaml", "locale", dict(
        {"PackageLocale": "zh-CN"}, **zh,
        ShortDescription="列出本机 quorin edge 已知的对等节点，每 2 秒刷新一次。",
        Description="tolvexa-monitor 在可搜索、可排序的表格中显示本机 quorin edge 的对等节点；"
                    "tolvexa-query 是访问同一管理端口的命令行工具。"))


if __name__ == "__main__":
    main()
