#!/bin/bash
# The whole program: pelm headless paging a 32 MB GB2312 document from its first page to its
# end (a key for the banner, forward keys, then Esc) against iconv converting the same file
# to UTF-8, and pelm's peak memory against the document's size plus 16 MB.
#   bench/whole_program.sh BUILD_DIR [DATA_DIR] [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
data=${2:-${PELM_BENCH_DATA:-/tmp/pelm-bench}}
runs=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$data"
document=$data/gb2312-32m.txt
[ -s "$document" ] || python3 "$here/gen_text.py" "$document" $((32 * 1024 * 1024)) gb2312
size=$(stat -c %s "$document")

# A page holds at most 2,240 bytes and rarely less than half of that: one forward key for
# every 1,000 bytes reaches the end with keys to spare (forward at the end only beeps).
keys=$data/keys-32m
{ printf ' '; head -c $((size / 1000)) /dev/zero | tr '\0' '\r'; printf '\033'; } > "$keys"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

runPelm() {
    (cd "$work" && env -u PELM_FRAMES -u PELM_ENCODING PELM_RESUME=off PELM_VIDEO=headless PELM_KEYS="$keys" \
        PELM_HOME="$build/share/pelm" /usr/bin/time -f %M -o "$work/rss" \
        "$build/pelm" "$document" > "$work/out" 2> "$work/err") || true
}

runIconv() {
    iconv -f GB2312 -t UTF-8 "$document" > /dev/null
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

runPelm  # warms the page cache and checks the run
beeps=$(tr -cd '\007' < "$work/out" | wc -c)
if [ "$beeps" -lt 3 ]; then
    echo "whole program: pelm did not reach the document's end ($beeps beeps); stderr:" >&2
    cat "$work/err" >&2
    exit 1
fi
pelmTimes=() iconvTimes=() rss=()
for ((i = 0; i < runs; i++)); do
    t0=$(now); runPelm; t1=$(now); runIconv; t2=$(now)
    pelmTimes+=($(( (t1 - t0) / 1000 ))) iconvTimes+=($(( (t2 - t1) / 1000 )))
    rss+=($(cat "$work/rss"))
done
pelmUs=$(printf '%s\n' "${pelmTimes[@]}" | median)
iconvUs=$(printf '%s\n' "${iconvTimes[@]}" | median)
peakKb=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
limitKb=$(( size / 1024 + 16 * 1024 ))

awk -v p="$pelmUs" -v i="$iconvUs" -v m="$peakKb" -v l="$limitKb" -v runs="$runs" 'BEGIN {
    printf "whole program, %d runs (medians): pelm %.1f ms, iconv %.1f ms; pelm peak RSS %.1f MB\n",
        runs, p / 1000, i / 1000, m / 1024
    r = p / i
    printf "FIGURE %-34s %10s / %10s = %6.2f  (target <= %.2f)  %s\n", "whole program, pelm / iconv",
        sprintf("%.1f ms", p / 1000), sprintf("%.1f ms", i / 1000), r, 1, r <= 1 ? "met" : "MISSED"
    r = m / l
    printf "FIGURE %-34s %10s / %10s = %6.2f  (target <= %.2f)  %s\n", "peak memory / (document + 16 MB)",
        sprintf("%.1f MB", m / 1024), sprintf("%.1f MB", l / 1024), r, 1, r <= 1 ? "met" : "MISSED"
}'
