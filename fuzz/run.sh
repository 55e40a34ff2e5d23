#!/usr/bin/env bash
# Builds the scene-file fuzzer (clang, libFuzzer and AddressSanitizer, its own build folder)
# and runs it: fuzz/run.sh [SECONDS] (default 60). Findings are left in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-deps clang libclang-rt-14-dev
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target scene_fuzz
corpus="$build/scene-corpus"
mkdir -p "$corpus"
exec "$build/fuzz/scene_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -dict=fuzz/scene.dict -artifact_prefix="$build/" -print_final_stats=1 "$corpus" fuzz/seeds
