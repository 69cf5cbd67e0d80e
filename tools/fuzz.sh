#!/usr/bin/env bash
# Fuzzes a bill reader with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer
# (Debian's clang-14 and libclang-rt-14-dev).
#   tools/fuzz.sh billtext|xlsx [SECONDS]   build build-fuzz and run the target for SECONDS
#                                           (default 600), starting from the sample bills;
#                                           new inputs go to build-fuzz/corpus-TARGET, a crash,
#                                           leak or hang to build-fuzz/crash-*, timeout-*, leak-*
# Keep a crasher as a test case in tests/data/bills/crashers/ (tst_billimport reads every file
# there as a bill and expects a clean refusal or a bill): a text bill as it is; for the xlsx
# target the workbook itself (the input without its first byte when that byte is even).
set -euo pipefail

target="${1:-}"
seconds="${2:-600}"
case "$target" in
billtext | xlsx) ;;
*)
    echo "usage: $0 billtext|xlsx [SECONDS]" >&2
    exit 2
    ;;
esac
if ! command -v clang++-14 >/dev/null || ! compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null; then
    echo "$0: needs Debian's clang-14 and libclang-rt-14-dev (apt-get install clang-14 libclang-rt-14-dev)" >&2
    exit 1
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
cmake -S "$root" -B "$build" -G Ninja -DQY_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j2 --target "fuzz_$target"

corpus="$build/corpus-$target"
mkdir -p "$corpus"
seeds="$root/tests/data/bills"
if [ "$target" = xlsx ]; then
    # The target's first byte: even for a whole workbook, odd for its parts split at NUL.
    for f in "$seeds"/*.xlsx; do
        name="$(basename "$f" .xlsx)"
        { printf '\0'; cat "$f"; } >"$corpus/$name-zip"
        { printf '\1'; for part in xl/worksheets/sheet1.xml xl/sharedStrings.xml xl/styles.xml xl/_rels/workbook.xml.rels; do
            unzip -p "$f" "$part" 2>/dev/null || true
            printf '\0'
        done; } >"$corpus/$name-parts"
    done
else
    cp -n "$seeds"/*.csv "$corpus"/ 2>/dev/null || true
fi
cd "$build"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec nice -n 10 "./tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 "$corpus"
