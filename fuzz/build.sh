#!/bin/bash
# Builds and runs the report fuzzer (clang and libFuzzer from Debian:
# apt-get install clang libfuzzer-14-dev). Not part of CI.
#   fuzz/build.sh            build into build-fuzz/
#   fuzz/build.sh run 600    build, then fuzz for 600 seconds
# Needs a configured main build in build/ for the generated headers.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$here/build-fuzz"
mkdir -p "$out/corpus"
flags=$(pkg-config --cflags Qt6Core Qt6Gui Qt6Sql)
libs=$(pkg-config --libs Qt6Core Qt6Gui Qt6Sql)
sources=(src/report/core/reportmodel.cpp src/report/core/reportxml.cpp src/report/core/reportexpr.cpp
         src/report/core/reportdata.cpp src/report/core/reportlayout.cpp
         src/common/errorlog.cpp src/common/clock.cpp src/common/appvalues.cpp src/common/calendar.cpp
         src/common/textchecks.cpp)
cd "$here"
clang++ -std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I src -I build/generated $flags fuzz/report_fuzzer.cpp "${sources[@]}" $libs -o "$out/report_fuzzer"
# Seeds: the shipped templates (template mode) and a few texts (expression mode).
for f in resources/reports/*.fr3; do
  { printf '\x00'; cat "$f"; } > "$out/corpus/$(basename "$f").seed"
done
printf '\x01a [frxDBDataset1."Price"] [SUM(frxDBDataset1."Price")] [Line#] [Horof] [x\x00#,##0.00' > "$out/corpus/expr.seed"
if [ "${1:-}" = run ]; then
  cd "$out"
  ASAN_OPTIONS=detect_leaks=0 ./report_fuzzer -max_total_time="${2:-600}" -max_len=65536 -rss_limit_mb=4096 \
    -timeout=10 corpus
fi
