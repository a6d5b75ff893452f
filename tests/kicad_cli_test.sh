#!/usr/bin/env bash
# Runs tarvexnet-cli on netlists a real kicad-cli makes from KiCad's own demo
# projects: the pipe a script or CI job uses
#   set -o pipefail; kicad-cli sch export netlist ... -o /dev/stdout X.kicad_sch | tarvexnet-cli ... -
# and the tool given X.kicad_sch or X.kicad_pro itself, running kicad-cli,
# must give the same netlist as an explicit export to a file read by name.
# A schematic kicad-cli cannot load fails the run with kicad-cli's words.
#
# Usage: kicad_cli_test.sh ROOT TARVEXNET_CLI
#   ROOT           a Debian 13 root made by scripts/debian-root.sh create, or /
#                  when the test runs in such a root already (the Debian 13
#                  pass); its kicad and kicad-demos packages are installed
#                  there, without recommends, when missing (needs root and the
#                  network). A root with KiCad 10 (Debian sid) works too, and
#                  then the design variants are tried as well
#   TARVEXNET_CLI  the tool; with a ROOT other than /, it runs outside ROOT and
#                  kicad-cli inside it
# With no ROOT, or one that cannot be used, it says so and skips (exit 77).
set -uo pipefail
root=${1:-}
tool=${2:-}
if [ -z "$root" ] || [ ! -x "$root/usr/bin/apt-get" ]; then
    echo "SKIP: no Debian 13 root given (kicad_cli_test.sh ROOT TARVEXNET_CLI)"
    exit 77
fi
if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "FAIL: no tarvexnet-cli at '$tool'"
    exit 1
fi
tool=$(readlink -f "$tool")
# Commands of the root run in it through scripts/debian-root.sh, which gives
# them /proc and a /dev of their own; with ROOT /, the test runs in the root
# already (as the Debian 13 pass runs it) and they run here.
roots="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)/scripts/debian-root.sh"
in_root() {
    if [ "$root" = / ]; then "$@"; else bash "$roots" run "$root" "$@"; fi
}
work=
cleanup() { [ -n "$work" ] && rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 1' INT TERM
if [ ! -x "${root%/}/usr/bin/kicad-cli" ] || [ ! -d "${root%/}/usr/share/kicad/demos" ]; then
    if ! in_root /bin/sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends kicad kicad-demos' >/dev/null; then
        echo "SKIP: kicad could not be installed in $root"
        exit 77
    fi
fi
work=$(mktemp -d "${root%/}/tmp/kicad-cli-test.XXXXXX") || exit 1
inside=$work
[ "$root" = / ] || inside=${work#"$root"}
failures=0
# The tool runs kicad-cli of the root through this: the paths it passes,
# all under the root, are given as the root sees them.
mkdir "$work/tmp"
wrapper=$work/kicad-cli-in-root
# What the tool left in its temporary folder; kicad-cli keeps files of its
# own there (org.kicad.kicad), which are not the tool's to remove.
leftovers() { (cd "$work/tmp" && ls -A | grep -v '^org\.kicad\.' || true); }
if [ "$root" = / ]; then
    printf '#!/bin/sh\nexec /usr/bin/kicad-cli "$@"\n' >"$wrapper"
else
    cat >"$wrapper" <<EOF
#!/bin/sh
for word do
    shift
    case \$word in "$root"/*) word=\${word#"$root"} ;; esac
    set -- "\$@" "\$word"
done
exec bash "$roots" run "$root" /usr/bin/kicad-cli "\$@"
EOF
fi
chmod +x "$wrapper"
for demo in video pic_programmer interf_u; do
    cp -r "${root%/}/usr/share/kicad/demos/$demo" "$work/"
    sch="$inside/$demo/$demo.kicad_sch"
    for format in kicadsexpr kicadxml; do
        if ! in_root kicad-cli sch export netlist --format "$format" -o "$inside/$demo/$demo.$format" "$sch" >/dev/null; then
            echo "FAIL: kicad-cli could not export $demo ($format)"
            failures=$((failures + 1))
            continue
        fi
        "$tool" -o "$work/from-file.tnl" --rules "$work/$demo/$demo.kicad_pro" "$work/$demo/$demo.$format" 2>/dev/null
        (cd "$work/$demo" && in_root kicad-cli sch export netlist --format "$format" -o /dev/stdout "$sch" 2>/dev/null |
            "$tool" -o "$work/from-pipe.tnl" --rules "$work/$demo/$demo.kicad_pro" - 2>"$work/stderr")
        status=$?
        # kicad-cli 10.0.7 writes its s-expression form into no pipe (the
        # stream stays empty, its exit status 0): the tool must say so.
        if [ "$format" = kicadsexpr ] &&
            [ "$(cd "$work/$demo" && in_root kicad-cli sch export netlist --format "$format" -o /dev/stdout "$sch" 2>/dev/null |
                wc -c)" -eq 0 ]; then
            if [ "$status" -eq 2 ] && grep -q 'the design file is empty' "$work/stderr"; then
                echo "ok: $demo ($format): kicad-cli writes nothing into the pipe, and the tool says so"
            else
                echo "FAIL: $demo ($format): kicad-cli wrote nothing into the pipe; the tool gave exit $status:"
                sed 's/^/  /' "$work/stderr"
                failures=$((failures + 1))
            fi
        elif [ "$status" -ne 0 ] || ! cmp -s "$work/from-file.tnl" "$work/from-pipe.tnl"; then
            echo "FAIL: $demo ($format): the pipe (exit $status) and the exported file give different netlists"
            failures=$((failures + 1))
        else
            echo "ok: $demo ($format)"
        fi
    done
    # The tool on the schematic and on the project, kicad-cli run by it.
    for design in "$demo.kicad_sch" "$demo.kicad_pro"; do
        rm -f "$work/from-project.tnl"
        TMPDIR=$work/tmp "$tool" -o "$work/from-project.tnl" --kicad-cli "$wrapper" "$work/$demo/$design" 2>"$work/stderr"
        status=$?
        "$tool" -o "$work/from-file.tnl" --rules "$work/$demo/$demo.kicad_pro" "$work/$demo/$demo.kicadxml" 2>/dev/null
        if [ "$status" -ne 0 ] || ! cmp -s "$work/from-file.tnl" "$work/from-project.tnl"; then
            echo "FAIL: $design (exit $status) and the exported file give different netlists"
            sed 's/^/  /' "$work/stderr"
            failures=$((failures + 1))
        elif left=$(leftovers) && [ -n "$left" ]; then
            echo "FAIL: $design: the tool left $left in its temporary folder"
            failures=$((failures + 1))
        else
            echo "ok: $design through kicad-cli"
        fi
    done
done
# KiCad 10: the tool on a design with variants, --variant passed on to
# kicad-cli, gives the netlist of an explicit export with --variant read with
# the project. "Bare" changes only what KiCad 10 writes into no netlist.
# kicad-cli 9 has no --variant and is not asked.
if in_root kicad-cli sch export netlist --help 2>/dev/null | grep -q -- '--variant'; then
    data="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)/data/kicad/kicad10-variants"
    mkdir "$work/variants"
    cp "$data/variants.kicad_sch" "$data/variants.kicad_pro" "$work/variants/"
    for variant in "" "Variant 1" Variant2 Bare; do
        choice=()
        [ -z "$variant" ] || choice=(--variant "$variant")
        rm -f "$work/from-project.tnl" "$work/from-file.tnl" "$work/variants/export.xml"
        TMPDIR=$work/tmp "$tool" -o "$work/from-project.tnl" --part-number-field MPN "${choice[@]}" \
            --kicad-cli "$wrapper" "$work/variants/variants.kicad_sch" 2>"$work/stderr"
        status=$?
        in_root kicad-cli sch export netlist --format kicadxml "${choice[@]}" -o "$inside/variants/export.xml" \
            "$inside/variants/variants.kicad_sch" >/dev/null
        "$tool" -o "$work/from-file.tnl" --part-number-field MPN "${choice[@]}" \
            --rules "$work/variants/variants.kicad_pro" "$work/variants/export.xml" 2>/dev/null
        if [ "$status" -ne 0 ] || ! cmp -s "$work/from-file.tnl" "$work/from-project.tnl"; then
            echo "FAIL: variants.kicad_sch ${choice[*]:-(base)} (exit $status) and the exported file give different netlists"
            sed 's/^/  /' "$work/stderr"
            failures=$((failures + 1))
        else
            echo "ok: variants.kicad_sch ${choice[*]:-(base)} through kicad-cli"
        fi
    done
fi
# A schematic kicad-cli cannot load: exit 2, its words and status reported,
# the old netlist kept.
mkdir "$work/broken"
printf '(kicad_sch (version 20250114) (generator "eeschema")\n  (lib_symbols\n' >"$work/broken/broken.kicad_sch"
printf 'old\n' >"$work/broken.tnl"
TMPDIR=$work/tmp "$tool" -o "$work/broken.tnl" --log "$work/broken.log" --kicad-cli "$wrapper" "$work/broken/broken.kicad_sch" 2>"$work/stderr"
status=$?
if [ "$status" -ne 2 ] || [ "$(cat "$work/broken.tnl")" != old ] || ! grep -q "failed with exit status" "$work/broken.log" ||
    ! grep -q '^kicad-cli: ' "$work/broken.log" || [ -n "$(leftovers)" ]; then
    echo "FAIL: a schematic kicad-cli cannot load (exit $status):"
    sed 's/^/  /' "$work/stderr"
    failures=$((failures + 1))
else
    echo "ok: a schematic kicad-cli cannot load:"
    sed 's/^/  /' "$work/broken.log"
fi
[ "$failures" -eq 0 ]
