#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time
# (seconds, default 60) on its seed corpus. A crash leaves its input in
# build-fuzz/findings/ and fails the run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
"$here/tools/install-deps.sh" --with-clang
build="$here/build-fuzz"
CXX=clang++ "$here/tools/quietly.sh" cmake -S "$here" -B "$build" -G Ninja -DVALTAKOURA_FUZZ=ON -DVALTAKOURA_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=()
for corpus in "$here"/tests/fuzz/corpus/*/; do targets+=("$(basename "$corpus")_fuzz"); done
"$here/tools/quietly.sh" cmake --build "$build" --target "${targets[@]}"
mkdir -p "$build/findings"
for corpus in "$here"/tests/fuzz/corpus/*/; do
  name="$(basename "$corpus")"
  work="$build/corpus-$name"
  mkdir -p "$work"
  echo "fuzzing $name for ${seconds}s"
  "$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$build/findings/$name-" -print_final_stats=0 "$work" "$corpus" 2>"$build/$name.log" ||
    { tail -n 30 "$build/$name.log"; echo "fuzz target $name failed" >&2; exit 1; }
  grep -E '^#[0-9]+.*DONE' "$build/$name.log" | tail -n 1 || true
done
echo "fuzzing done: no findings"
