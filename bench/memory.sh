#!/bin/bash
# Peak memory of pelm loading a 32 MB text in each encoding (the banner's key, then Esc)
# against the file plus its converted text plus 16 MB.
#   bench/memory.sh BUILD_DIR DATA_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf ' \033' > "$work/keys"

# The converted text's size, as pelm converts: two bytes for what nothing can show.
convertedSize() {
    python3 - "$1" "$2" <<'PY'
import sys
path, encoding = sys.argv[1], sys.argv[2]
codec = {"gb2312": None, "gbk": "gbk", "utf8": "utf-8-sig", "big5": "big5", "utf16": "utf-16"}[encoding]
if codec is None:
    print(0)
    sys.exit()
size = 0
for c in open(path, "rb").read().decode(codec):
    code = ord(c)
    size += 2 if code > 0xFFFF or 0xE000 <= code <= 0xF8FF else len(c.encode("gb18030"))
print(size)
PY
}

for encoding in gb2312 gbk utf8 big5 utf16; do
    document=$data/$encoding-32m.txt
    (cd "$work" && env -u PELM_FRAMES -u PELM_ENCODING PELM_VIDEO=headless PELM_KEYS="$work/keys" \
        PELM_RESUME=off PELM_HOME="$build/share/pelm" /usr/bin/time -f %M -o "$work/rss" \
        "$build/pelm" "$document" > /dev/null 2>&1) || true
    peakKb=$(tail -n 1 "$work/rss")  # after "Command exited with non-zero status 1"
    limitKb=$(( ($(stat -L -c %s "$document") + $(convertedSize "$document" "$encoding")) / 1024 + 16 * 1024 ))
    awk -v m="$peakKb" -v l="$limitKb" -v e="$encoding" 'BEGIN {
        r = m / l
        printf "FIGURE %-34s %10s / %10s = %6.2f  (target <= %.2f)  %s\n",
            "peak memory, " e " / (file + text + 16 MB)", sprintf("%.1f MB", m / 1024),
            sprintf("%.1f MB", l / 1024), r, 1, r <= 1 ? "met" : "MISSED"
    }'
done
