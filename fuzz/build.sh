#!/bin/bash
# Builds and runs the fuzz targets (clang and libFuzzer from Debian, not needed by
# the program: apt-get install clang). Not part of CI.
#   fuzz/build.sh                  build every target into build-fuzz/
#   fuzz/build.sh build upgrade    build only the named targets
#   fuzz/build.sh run 600          build, then fuzz each target for 600 seconds, one after another
#   fuzz/build.sh run 600 upgrade  the same for the named targets only
# Targets: report (template reader, expressions), numberwords, textchecks
# (e-mail, national ids, dates, times, calendar), upgrade (GO splitter).
# Needs a configured main build in build/ for the generated headers.
# A crash leaves crash-* in build-fuzz/<target>/; replay it with build-fuzz/<target>_fuzzer FILE.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$here/build-fuzz"
flags=$(pkg-config --cflags Qt6Core Qt6Gui Qt6Sql)
libs=$(pkg-config --libs Qt6Core Qt6Gui Qt6Sql)
common=(src/common/errorlog.cpp src/common/clock.cpp src/common/appvalues.cpp src/common/calendar.cpp
        src/common/textchecks.cpp build/generated/builddate.cpp)
declare -A sources=(
  [report]="src/report/core/reportmodel.cpp src/report/core/reportxml.cpp src/report/core/reportexpr.cpp
            src/report/core/reportdata.cpp src/report/core/reportlayout.cpp src/common/numberwords.cpp"
  [numberwords]="src/common/numberwords.cpp"
  [textchecks]=""
  [upgrade]="src/updater/core/dbupgrade.cpp src/common/connection.cpp src/common/versioncompare.cpp"
)
targets=(report numberwords textchecks upgrade)
cd "$here"

build_target() {
  local t=$1
  # shellcheck disable=SC2086
  clang++ -std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I src -I build/generated $flags "fuzz/${t}_fuzzer.cpp" ${sources[$t]} "${common[@]}" $libs -lsqlite3 \
    -o "$out/${t}_fuzzer"
  mkdir -p "$out/$t/corpus"
}

seed() {
  local t c=$out/report/corpus
  for t in report numberwords textchecks upgrade; do mkdir -p "$out/$t/corpus"; done
  # The shipped templates (template mode) and a few texts (expression mode).
  for f in resources/reports/*.fr3; do
    { printf '\x00'; cat "$f"; } > "$c/$(basename "$f").seed"
  done
  printf '\x01a [frxDBDataset1."Price"] [SUM(frxDBDataset1."Price")] [Line#] [Horof] [x\x00#,##0.00' > "$c/expr.seed"
  c=$out/numberwords/corpus
  printf '0' > "$c/zero"; printf ' 999999999999999 ' > "$c/largest"; printf '1000001' > "$c/million"
  printf '1234567890123456' > "$c/toolong"; printf '12a' > "$c/letter"
  c=$out/textchecks/corpus
  printf 'name.x@mail-box.com' > "$c/email"; printf '1403/12/30' > "$c/date"; printf '1500/06/15' > "$c/lastday"
  printf '23:59' > "$c/time"; printf '0013542419' > "$c/codemeli"; printf '10101234567' > "$c/shenase"
  printf '2024-03-20' > "$c/milady"; printf '1,234,567' > "$c/price"
  c=$out/upgrade/corpus
  printf "CREATE TABLE a(x);\r\nGO\r\nINSERT INTO a VALUES('\nGO\n');\n  GO  \n/* GO\nGO */ SELECT 1\n-- GO\nGO\n[GO\nGO]" > "$c/mixed"
}

mode=${1:-build}
shift || true
seconds=600
if [ "$mode" = run ]; then
  seconds=${1:-600}
  shift || true
fi
[ "$#" -gt 0 ] && targets=("$@")
mkdir -p "$out"
for t in "${targets[@]}"; do build_target "$t"; done
seed
if [ "$mode" = run ]; then
  for t in "${targets[@]}"; do
    (cd "$out/$t" && ASAN_OPTIONS=detect_leaks=0 "../${t}_fuzzer" -max_total_time="$seconds" -max_len=65536 \
       -rss_limit_mb=4096 -timeout=10 -print_final_stats=1 corpus 2>&1 | tee "$out/$t.log" | tail -20)
  done
fi
