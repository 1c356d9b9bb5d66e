#!/bin/bash
# Times what a user waits for on camera photographs: the slideshow's next picture with a warm
# cache (key press to its first frame) and six 24 MP previews shown in the comparison, beside
# their floor (the same six decoded at the size shown). Both run as their tests' benchmarks,
# through ctest (a private network namespace, loopback only), on a photograph made by
# make_camera_pictures; the machine's load is printed beside them.
# usage: tools/bench_first_frame/measure_pictures.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bin/make_camera_pictures" --out "$work" --count 1 >/dev/null
picture="$work/IMG_0001.JPG"
echo "picture: $(stat -c %s "$picture") bytes; load: $(uptime | sed 's/.*load average: //')"
cd "$build"
ORVANTA_BENCH=1 ORVANTA_BENCH_PICTURE="$picture" \
    ctest -R '^(tst_slideshow|tst_media_comparison_xvfb)$' -V 2>&1 |
    grep -E 'next picture|six 24 MP|picture [0-9]+x[0-9]+|tests passed|Failed' || true
echo "load after: $(uptime | sed 's/.*load average: //')"
