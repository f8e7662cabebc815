#!/usr/bin/env bash
# Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
# SPDX-License-Identifier: GPL-3.0-or-later
# Debian packages of the engine, pellark_VERSION-1_ARCH.deb, written by
# dpkg-deb from a staged tree (no debhelper): the program in /usr/games, the
# manual page pellark(6) (release/pellark.6), the machine-readable copyright
# file, the Debian changelog and the project's own, and the override of the
# one lintian tag a static program earns.
#
#   scripts/deb.sh [--tree DIR] [--out DIR] [ARCH...]
#                     the packages of DIR's programs (default: this tree's
#                     build/) in OUT (default build/deb); ARCH among amd64,
#                     arm64, armhf (default all three)
#   scripts/deb.sh targets
#                     the targets whose programs the packages carry
#   scripts/deb.sh check [ARCH...]
#                     the packages of build/'s programs, each checked: lintian
#                     reports no error or warning, its program unpacked runs
#                     the bench signature under its emulator, and the amd64
#                     one is installed and removed by dpkg in a root of its own;
#                     a program that is not built is skipped, except when
#                     CI=true
#
# Which program a package carries is the table of targets' "deb" field
# (CMakePresets.json): the x86-64 program, the 64-bit ARM one and, for armhf,
# the ARMv6 one, so that the armhf package runs on a Raspberry Pi 1 or Zero
# as on any later ARM board.  Reproducible: every time in the package is the
# source's (SOURCE_DATE_EPOCH, else the commit's or SOURCE-STAMP's), owners
# are root, the compressed files carry no name and no time.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh
. scripts/source-stamp.sh

# The package's maintainer, as the project's commits name it.
maintainer='Pellark maintainers <maintainers@users.noreply.c-seed-90b9e71f.example>'
expected=tests/e2e/bench-expected.txt

target_of_arch() {  # target_of_arch ARCH: the target whose program the package carries
    local t
    t=$(python3 scripts/targets.py list --kind target --where "deb=$1")
    [ -z "$t" ] || { echo "${t%% *}"; return; }
    echo "deb: no target of the table is packaged for $1" >&2
    return 2
}

deb_name() { echo "pellark_$1-1_$2.deb"; }  # deb_name VERSION ARCH

all_archs() {
    local t archs=
    for t in $(python3 scripts/targets.py list --kind target --where deb); do
        archs+="${archs:+ }$(target_fact "$t" deb)"
    done
    echo "$archs"
}

# hash_max TREE TARGET: the largest "Hash" the program offers, from its own
# "uci" listing, for the manual page.
hash_max() {
    local max
    max=$(cd "$1" && printf 'uci\nquit\n' | $(target_command "$2") |
        sed -n 's/^option name Hash type spin default [0-9]* min 1 max \([0-9]*\).*/\1/p')
    [ -n "$max" ] || { echo "deb: $(target_binary "$2") lists no Hash option" >&2; return 1; }
    echo "$max"
}

# build_deb TREE ARCH VERSION EPOCH OUTDIR
build_deb() {
    local tree=$1 arch=$2 version=$3 epoch=$4 outdir=$5 t
    t=$(target_of_arch "$arch")
    local program=$tree/$(target_binary "$t")
    [ -x "$program" ] || { echo "deb: $program missing (scripts/build.sh $t)" >&2; return 1; }
    local stage root date max
    stage=$(mktemp -d "${TMPDIR:-/tmp}/pellark-deb.XXXXXX")
    root=$stage/root
    date=$(date -u -d "@$epoch" +%Y-%m-%d)
    max=$(hash_max "$tree" "$t")
    local doc=$root/usr/share/doc/pellark
    mkdir -p "$root/DEBIAN" "$root/usr/games" "$root/usr/share/man/man6" "$doc" "$root/usr/share/lintian/overrides"
    cp "$program" "$root/usr/games/pellark"
    sed -e "s|@VERSION@|$version|g" -e "s|@DATE@|$date|g" -e "s|@HASHMAX@|$max|g" \
        -e '/^\.\\" /d' "$tree/release/pellark.6" | gzip -9n >"$root/usr/share/man/man6/pellark.6.gz"
    sed -e "s|@VERSION@|$version|g" "$tree/release/debian/copyright" >"$doc/copyright"
    {
        echo "pellark ($version-1) unstable; urgency=medium"
        echo
        echo "  * The Pellark $version release, packaged from its programs by scripts/deb.sh."
        echo
        echo " -- $maintainer  $(date -u -R -d "@$epoch")"
    } | gzip -9n >"$doc/changelog.Debian.gz"
    gzip -9n <"$tree/CHANGELOG.md" >"$doc/changelog.gz"
    grep -v '^#' "$tree/release/debian/lintian-overrides" >"$root/usr/share/lintian/overrides/pellark"
    # Modes and times as a package wants them, whatever the umask and the
    # clock of the machine that packs.
    find "$root" -type d -exec chmod 0755 {} +
    find "$root" -type f -exec chmod 0644 {} +
    chmod 0755 "$root/usr/games/pellark"
    (cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums)
    local size
    size=$(du -k -s --apparent-size "$root/usr" | cut -f1)
    sed -e "s|@VERSION@|$version|g" -e "s|@ARCH@|$arch|g" -e "s|@MAINTAINER@|$maintainer|g" -e "s|@SIZE@|$size|g" \
        "$tree/release/debian/control" >"$root/DEBIAN/control"
    chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
    find "$root" -exec touch -h -d "@$epoch" {} +
    mkdir -p "$outdir"
    SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --build "$root" "$outdir/$(deb_name "$version" "$arch")" >/dev/null
    rm -rf "$stage"
}

version_of() {  # version_of DIR
    sed -n '1{/^[0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*$/p}' "$1/VERSION" 2>/dev/null
}

make_debs() {  # make_debs TREE OUTDIR ARCH...
    local tree=$1 outdir=$2 version epoch arch
    shift 2
    version=$(version_of "$tree")
    [ -n "$version" ] || { echo "deb: no release number in $tree/VERSION" >&2; return 1; }
    epoch=$(source_epoch)
    for arch in "$@"; do
        build_deb "$tree" "$arch" "$version" "$epoch" "$outdir"
        echo "deb: $(deb_name "$version" "$arch") ($(wc -c <"$outdir/$(deb_name "$version" "$arch")" | tr -d ' ') bytes)"
    done
}

# check_deb DEB ARCH: lintian, the unpacked program's bench, and for amd64 an
# install and a removal with dpkg in a root of its own.
check_deb() {
    local deb=$1 arch=$2 t status=0
    t=$(target_of_arch "$arch")
    local report
    report=$(lintian --fail-on none "$deb" 2>&1) || true
    if grep -q '^[EW]: ' <<<"$report"; then
        echo "deb check: FAIL lintian on $(basename "$deb"):"
        echo "$report"
        status=1
    else
        echo "deb check: PASS lintian $(basename "$deb")${report:+ ($(wc -l <<<"$report") notes: $(tr '\n' ';' <<<"$report"))}"
    fi
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/pellark-deb-check.XXXXXX")
    dpkg-deb -x "$deb" "$dir/x"
    local emulator nodes want
    emulator=$(target_fact "$t" emulator)
    want=$(sed -n 's/^< nodes = \([0-9]*\).*/\1/p' "$expected" | head -n 1)
    # shellcheck disable=SC2086
    nodes=$($emulator "$dir/x/usr/games/pellark" bench </dev/null 2>/dev/null | sed -n 's/^nodes = \([0-9]*\).*/\1/p')
    if [ "$nodes" = "$want" ] && zcat "$dir/x/usr/share/man/man6/pellark.6.gz" | grep -q '^\.TH PELLARK 6'; then
        echo "deb check: PASS $(basename "$deb"): /usr/games/pellark bench prints nodes = $nodes${emulator:+ under $emulator}"
    else
        echo "deb check: FAIL $(basename "$deb"): /usr/games/pellark bench printed nodes = ${nodes:-nothing}, not $want (or no manual page)"
        status=1
    fi
    if [ "$arch" = amd64 ]; then
        # A dpkg database of its own: the machine's packages stay as they are.
        local r=$dir/root
        mkdir -p "$r/var/lib/dpkg/info" "$r/var/lib/dpkg/updates"
        touch "$r/var/lib/dpkg/status" "$r/var/lib/dpkg/available"
        local d=(dpkg --root="$r" --log=/dev/null --force-not-root --force-bad-path)
        if "${d[@]}" -i "$deb" >"$dir/dpkg.log" 2>&1 &&
            [ "$("${d[@]}" -s pellark 2>/dev/null | sed -n 's/^Status: //p')" = "install ok installed" ] &&
            printf 'uci\nquit\n' | "$r/usr/games/pellark" | grep -qx uciok &&
            "${d[@]}" -r pellark >>"$dir/dpkg.log" 2>&1 && [ ! -e "$r/usr/games/pellark" ] &&
            [ ! -e "$r/usr/share/man/man6/pellark.6.gz" ]; then
            echo "deb check: PASS $(basename "$deb"): installed by dpkg, answers uci, removed without a trace"
        else
            echo "deb check: FAIL $(basename "$deb"): dpkg install and removal:"
            cat "$dir/dpkg.log"
            status=1
        fi
    fi
    rm -rf "$dir"
    return $status
}

case "${1:-}" in
    targets)
        for arch in $(all_archs); do target_of_arch "$arch"; done | tr '\n' ' ' | sed 's/ $/\n/'
        ;;
    check)
        shift
        [ $# -gt 0 ] || set -- $(all_archs)
        out=build/deb built=()
        for arch in "$@"; do
            t=$(target_of_arch "$arch")
            if [ -x "$(target_binary "$t")" ]; then
                built+=("$arch")
            elif [ "${CI:-}" = true ]; then
                echo "deb check: FAIL $arch: $(target_binary "$t") is not built"
                exit 1
            else
                echo "deb check: SKIP $arch: $(target_binary "$t") is not built (scripts/build.sh $t)"
            fi
        done
        [ ${#built[@]} -gt 0 ] || exit 77
        make_debs . "$out" "${built[@]}"
        status=0
        version=$(version_of .)
        for arch in "${built[@]}"; do
            check_deb "$out/$(deb_name "$version" "$arch")" "$arch" || status=1
        done
        exit $status
        ;;
    -h | --help)
        sed -n '3,28p' "$0" | sed 's/^# \{0,1\}//'
        ;;
    *)
        tree=. out=build/deb
        while [ $# -gt 0 ]; do
            case "$1" in
                --tree) tree=$2; shift 2 ;;
                --out) out=$2; shift 2 ;;
                -*) echo "usage: scripts/deb.sh [--tree DIR] [--out DIR] [ARCH...] | check [ARCH...]" >&2; exit 2 ;;
                *) break ;;
            esac
        done
        [ $# -gt 0 ] || set -- $(all_archs)
        make_debs "$tree" "$out" "$@"
        ;;
esac
