#!/usr/bin/env bash
# Fuzzes the runtime's unpacking of QOS datagrams natively with libFuzzer
# (clang), under AddressSanitizer and UndefinedBehaviorSanitizer.
#   tests/pellax/fuzz/run_fuzz.sh [seconds, default 600] [jobs, default 4]
# Findings land in tests/pellax/fuzz/crashers/; add each one to the crasher
# table in tests/pellax/pellax_regression_test.cpp.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-600}
jobs=${2:-4}
work=${FUZZ_WORK:-/tmp/quillrun-pellax-fuzz}
cxx=${CXX_FUZZ:-$(command -v clang++ || command -v clang++-14)}
mkdir -p "$work/gen/cqos" "$work/corpus" "$here/crashers"

python3 "$root/lib_src/pellax/gen/pellax_gen.py" "$root/cqos/desc/qos_cs.qd" \
  --header "$work/gen/cqos/qos_cs_desc.h" --source "$work/gen/qos_cs_desc.cpp" \
  --include cqos/qos_cs_desc.h
python3 "$here/make_seeds.py" "$work/corpus"

"$cxx" -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root" -I "$work/gen" \
  "$here/unpack_fuzz.cpp" "$work/gen/qos_cs_desc.cpp" \
  "$root"/lib_src/pellax/pellax_error.cpp "$root"/lib_src/pellax/pellax_meta.cpp \
  "$root"/lib_src/pellax/pellax_net.cpp "$root"/lib_src/pellax/pellax_walk.cpp \
  -o "$work/unpack_fuzz"

cd "$work"
"$work/unpack_fuzz" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
  -max_len=4096 -artifact_prefix="$here/crashers/" "$work/corpus" 2>&1 | tail -n 20
echo "fuzz: $(ls "$here/crashers" | wc -l) finding(s) in $here/crashers"
