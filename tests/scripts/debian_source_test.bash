#!/usr/bin/env bash
# scripts/debian-source against sample apt configurations in a folder of
# the test's own (APT_CONFIG): the deb-src entries it adds are read back by
# apt itself, which must find a deb-src twin of every deb entry and nothing
# more. apt-cache, apt-get and sudo are stand-ins that record what they
# were asked; the system's apt is neither changed nor updated.
#
# Usage: debian_source_test.bash SOURCE_DIR
# Exits 77 (skipped) where apt is not there.
set -uo pipefail
script=$1/scripts/debian-source
command -v apt-config >/dev/null 2>&1 || exit 77
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
etc=$root/etc/apt
mkdir -p "$etc/sources.list.d" "$root/lists" "$root/bin"
cat >"$root/apt.conf" <<EOF
Dir::Etc::sourcelist "$etc/sources.list";
Dir::Etc::sourceparts "$etc/sources.list.d";
Dir::State::lists "$root/lists";
EOF
export APT_CONFIG=$root/apt.conf

# Stand-ins: apt knows no source package; "apt-get source" unpacks one.
cat >"$root/bin/apt-cache" <<'EOF'
#!/bin/sh
exit 100
EOF
cat >"$root/bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" >>"$root/apt-get.log"
[ "\$1 \$2" = "source -qq" ] && mkdir "\$3-1.0"
exit 0
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$root/bin/sudo"
chmod +x "$root/bin/"*

failures=0
fail() {
  echo "FAIL [$case_name] $*"
  failures=$((failures + 1))
}

# "TYPE ARCHIVE SUITE COMPONENT" of every index apt reads, by type.
targets() {
  /usr/bin/apt-get indextargets --no-release-info \
    --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' | grep "^$1 " | cut -d' ' -f2- | sort -u
}

# Runs the script for one package into a folder of the case's own.
fetch() {
  rm -f "$root/apt-get.log"
  out=$(PATH=$root/bin:$PATH "$script" hello "$root/src-$case_name" 2>"$root/err")
}

case_name=mirrors_and_options_kept
# A mirror and a security mirror in deb822 (one with its key inline), one
# disabled, one with its sources already; one-line entries with options,
# a disc and a comment.
cat >"$etc/sources.list.d/debian.sources" <<'EOF'
Types: deb
# the mirror this machine uses
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: https://mirror.example/debian-security/
Suites: bookworm-security
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZ0test
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb deb-src
URIs: http://both.example/debian
Suites: bookworm
Components: non-free
EOF
cat >"$etc/sources.list" <<'EOF'
# deb http://commented.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/local.gpg] http://local.example/debian bookworm main non-free-firmware
deb cdrom:[Debian GNU/Linux 12]/ bookworm main
EOF
printf 'deb\thttp://tabs.example/apt  stable main\n' >"$etc/sources.list.d/extra.list"
fetch
[[ $out == "$root/src-$case_name/hello-1.0" ]] || fail "printed '$out', not the unpacked tree ($(cat "$root/err"))"
grep -qx 'update -qq' "$root/apt-get.log" 2>/dev/null || fail "apt's lists were not updated"
expected=$(targets deb | grep -v '^cdrom:')
if [[ $(targets deb-src) != "$expected" ]]; then
  fail "apt's deb-src indexes are not the twins of its deb indexes:"
  diff <(echo "$expected") <(targets deb-src)
fi
added=$etc/sources.list.d/tolvexa-deb-src
grep -qF 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' "$added.sources" ||
  fail "the mirror's key is not named"
grep -qxF ' mDMEZ0test' "$added.sources" || fail "the inline key is not kept"
grep -qxF 'deb-src [arch=amd64 signed-by=/usr/share/keyrings/local.gpg] http://local.example/debian bookworm main non-free-firmware' \
  "$added.list" || fail "the one-line entry's options are not kept"
! grep -q 'disabled\.example\|both\.example\|cdrom' "$added.sources" "$added.list" ||
  fail "an entry that needs none got a deb-src entry"

case_name=entries_replaced_when_the_mirror_changes
sed -i 's#http://mirror.example/debian$#http://other-mirror.example/debian#' "$etc/sources.list.d/debian.sources"
rm "$etc/sources.list" "$etc/sources.list.d/extra.list"
fetch
if grep -q 'http://mirror\.example/debian$' "$added.sources" ||
  ! grep -q 'http://other-mirror\.example/debian' "$added.sources"; then
  fail "the entries were not written afresh: $(grep URIs "$added.sources" | tr '\n' ' ')"
fi
[[ ! -e $added.list ]] || fail "the one-line entries' deb-src entries are still there"

case_name=no_deb_entry
rm -f "$etc/sources.list.d/"* "$etc/sources.list"
fetch && fail "succeeded without a deb entry"
grep -q 'no deb entry' "$root/err" || fail "no message that says why: $(cat "$root/err")"
[[ ! -e $root/apt-get.log ]] || fail "apt-get was run: $(cat "$root/apt-get.log")"

echo "3 cases, $failures failed"
((failures == 0))
