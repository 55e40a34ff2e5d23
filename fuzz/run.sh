#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer and AddressSanitizer, their own build folder) and runs
# them: fuzz/run.sh [SECONDS] [NAME...] runs each named fuzzer (default: all of them) for
# SECONDS (default 60), several at a time (FUZZ_JOBS, default the cores, at most 8), each on
# its own corpus in the build folder seeded from fuzz/seeds/NAME. The readers' libraries are
# compiled from source with the same instrumentation (libogg and libvorbis from Debian's
# source packages, fetched once into the build folder). Findings are left in the build folder
# as NAME-crash-* and the like; the script fails when any fuzzer found something.
# Once fixed, a finding goes to fuzz/findings/NAME/, which every plain build replays.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-deps --sources clang libclang-rt-14-dev
seconds=${1:-60}
shift || true
all=(scene prefs credentials clip controller image font sound ogg mesh)
names=("$@")
[ ${#names[@]} -eq 0 ] && names=("${all[@]}")
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 8 ] && jobs=8
ogg_dir=$(tools/debian-source libogg "$build/deps")
vorbis_dir=$(tools/debian-source libvorbis "$build/deps")
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_FUZZ=ON \
    -DGAME_OGG_SOURCE_DIR="$ogg_dir" -DGAME_VORBIS_SOURCE_DIR="$vorbis_dir" >/dev/null
else
  cmake -S . -B "$build" -DGAME_OGG_SOURCE_DIR="$ogg_dir" -DGAME_VORBIS_SOURCE_DIR="$vorbis_dir" >/dev/null
fi
targets=()
for n in "${names[@]}"; do targets+=("${n}_fuzz"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

run_one() {
  local n=$1 dict=() findings=() len=65536
  local corpus="$build/$n-corpus"
  mkdir -p "$corpus"
  [ -f "fuzz/$n.dict" ] && dict=(-dict="fuzz/$n.dict")
  [ -d "fuzz/findings/$n" ] && findings=("fuzz/findings/$n")
  # Meshes grow slow by their size (a face of many corners, many faces): inputs up to 1 MiB.
  [ "$n" = mesh ] && len=1048576
  "$build/fuzz/${n}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$len" \
    "${dict[@]}" -artifact_prefix="$build/$n-" -print_final_stats=1 "$corpus" "fuzz/seeds/$n" "${findings[@]}" \
    >"$build/$n.log" 2>&1
}

pids=() failed=0
for n in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
  echo "fuzzing $n for $seconds s (log: $build/$n.log)"
  run_one "$n" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
for n in "${names[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$n.log" | grep -o '[0-9]*$' || echo '?')
  if grep -q 'ERROR: \|==ERROR\|deadly signal\|Test unit written' "$build/$n.log"; then
    echo "$n: FINDING after $runs runs, see $build/$n.log"
    failed=1
  else
    echo "$n: $runs runs, nothing found"
  fi
done
exit $failed
