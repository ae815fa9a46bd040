#!/bin/bash
# The whole program: pelm headless paging a 32 MB book-like GB2312 document from its first page
# to its end (a key for the banner, forward keys, then Esc), against the floor of that run (its
# necessary pixel stores, recorded from the same document and keys and replayed alone by
# bench_floor) and against iconv converting the same file to UTF-8; and pelm's peak memory
# against the document's size plus 16 MB. The three are timed in turn in every round.
#   bench/whole_program.sh BUILD_DIR [DATA_DIR] [RUNS]
# PELM_BENCH_DOCUMENT names another document.
set -euo pipefail
build=$(cd "$1" && pwd)
data=${2:-${PELM_BENCH_DATA:-/tmp/pelm-bench}}
runs=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$data"
document=${PELM_BENCH_DOCUMENT:-$data/book-32m.txt}
[ -s "$document" ] || python3 "$here/gen_text.py" "$document" $((32 * 1024 * 1024)) book
size=$(stat -L -c %s "$document")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A key for the banner, `forward` forward keys, then Esc.
writeKeys() { { printf ' '; head -c "$1" /dev/zero | tr '\0' '\r'; printf '\033'; } > "$2"; }

# A page holds at most 2,240 bytes and rarely less than half of that: one forward key for
# every 1,000 bytes reaches the end with keys to spare. Forward at the end only beeps, and
# thousands of beeps are no paging: the timed runs get as many keys as reach the end, and three
# more, once the first run has shown how many that is.
forward=$((size / 1000))
keys=$work/keys
writeKeys "$forward" "$keys"

now() { date +%s%N; }

# The same surroundings for pelm and for the run the floor is recorded from.
inPelmSetting() {
    (cd "$work" && env -u PELM_FRAMES -u PELM_ENCODING PELM_RESUME=off PELM_VIDEO=headless \
        PELM_KEYS="$keys" PELM_HOME="$build/share/pelm" "$@")
}

runPelm() {
    inPelmSetting /usr/bin/time -f %M -o "$work/rss" "$build/pelm" "$document" \
        > "$work/out" 2> "$work/err" || true
}

runIconv() {
    iconv -f GB2312 -t UTF-8 "$document" > /dev/null
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

beepsOfRun() { tr -cd '\007' < "$work/out" | wc -c; }

# Warms the page cache and checks that the run reaches the end: at least three beeps.
checkedRun() {
    runPelm
    local beeps
    beeps=$(beepsOfRun)
    if [ "$beeps" -lt 3 ]; then
        echo "whole program: pelm did not reach the document's end ($beeps beeps); stderr:" >&2
        cat "$work/err" >&2
        exit 1
    fi
}

checkedRun
writeKeys $((forward - $(beepsOfRun) + 3)) "$keys"
checkedRun
inPelmSetting "$build/bench/bench_floor" trace "$document" "$keys" "$work/stores"

pelmTimes=() iconvTimes=() floorTimes=() rss=()
for ((i = 0; i < runs; i++)); do
    t0=$(now); runPelm; t1=$(now); runIconv; t2=$(now)
    pelmTimes+=($(( (t1 - t0) / 1000 ))) iconvTimes+=($(( (t2 - t1) / 1000 )))
    floorTimes+=($("$build/bench/bench_floor" replay "$work/stores"))
    rss+=($(cat "$work/rss"))
done
pelmUs=$(printf '%s\n' "${pelmTimes[@]}" | median)
iconvUs=$(printf '%s\n' "${iconvTimes[@]}" | median)
floorUs=$(printf '%s\n' "${floorTimes[@]}" | median)
# Each round's own ratio, its three runs taken close together: a slow spell of a shared
# machine then weighs on both sides of it, where the medians of the times may come from
# different rounds.
roundRatios() {  # the names of two arrays of times: the median of their ratios, round by round
    local -n subject=$1 peer=$2
    for ((i = 0; i < runs; i++)); do awk -v a="${subject[i]}" -v b="${peer[i]}" 'BEGIN { print a / b }'; done |
        median
}
floorRatio=$(roundRatios pelmTimes floorTimes)
iconvRatio=$(roundRatios pelmTimes iconvTimes)
peakKb=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
limitKb=$(( size / 1024 + 16 * 1024 ))

awk -v p="$pelmUs" -v i="$iconvUs" -v f="$floorUs" -v m="$peakKb" -v l="$limitKb" -v runs="$runs" \
    -v fr="$floorRatio" -v ir="$iconvRatio" '
function show(value, unit) {
    return unit == "MB" ? sprintf("%.1f MB", value / 1024) : sprintf("%.1f ms", value / 1000)
}
function figure(name, subject, peer, unit, r, target) {
    printf "FIGURE %-34s %10s / %10s = %6.2f  (target <= %.2f)  %s\n", name, show(subject, unit),
        show(peer, unit), r, target, r <= target ? "met" : "MISSED"
}
BEGIN {
    printf "whole program, %d runs (medians; the ratios are the medians of each round'"'"'s own): " \
        "pelm %.1f ms, floor %.1f ms, iconv %.1f ms; pelm peak RSS %.1f MB\n", runs, p / 1000,
        f / 1000, i / 1000, m / 1024
    figure("whole program, pelm / floor", p, f, "ms", fr, 1.5)
    figure("whole program, pelm / iconv", p, i, "ms", ir, 3)
    figure("peak memory / (document + 16 MB)", m, l, "MB", m / l, 1)
}'
