#!/usr/bin/env bash
# ci-run.sh SCRIPT: runs the CI script SCRIPT as CI runs it, with stand-ins first on PATH for
# the install (the bash that runs tools/deps.sh), cmake and ctest, from a folder of its own. Each
# stand-in notes its step in a log, with the folder it runs in, and fails when its step is the
# one asked to fail. With no step failing, the script runs its steps in order, each in the
# clone's top folder (the script's parent's parent) whatever folder it was started from: the
# install, the plain build with every option at its default (the fuzz runs on), its suite, the
# sanitizer build with the sanitizers on and the fuzz targets off, its suite, the thread checker's
# build of the file-system tests alone, and their run, every one of them; and it exits 0.
# With any one step failing, it exits non-zero and runs no step after that one (a step chained
# with "&&", or a script without "set -e", would go on and pass the run).
set -u
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") || exit 1
real_bash=$(command -v bash) || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/zvci.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
bin=$work/bin
log=$work/steps
mkdir -p "$bin"

# A step: its folder and command line in the log, then failure when it is the step asked to fail.
cat > "$bin/step" <<'STEP'
#!/bin/sh
echo "$PWD: $*" >> "$ZV_CI_LOG"
[ "$(wc -l < "$ZV_CI_LOG")" -ne "$ZV_CI_FAIL" ]
STEP
printf '#!/bin/sh\nexec "%s/step" cmake "$@"\n' "$bin" > "$bin/cmake"
printf '#!/bin/sh\nexec "%s/step" ctest "$@"\n' "$bin" > "$bin/ctest"
# The install runs as "bash tools/deps.sh ...": every other bash, the script's own included,
# is the real one.
printf '#!/bin/sh\n[ "${1:-}" = tools/deps.sh ] && exec "%s/step" bash "$@"\nexec "%s" "$@"\n' \
  "$bin" "$real_bash" > "$bin/bash"
chmod +x "$bin/step" "$bin/cmake" "$bin/ctest" "$bin/bash"

# Runs the script with step $1 failing (0: none); its exit code.
run() {
  : > "$log"
  (cd "$work" && ZV_CI_LOG=$log ZV_CI_FAIL=$1 PATH="$bin:$PATH" "$script" > "$work/output" 2>&1)
}
top=$(dirname "$(dirname "$script")")

failed=0
fail() {
  echo "FAIL: $*"
  sed 's/^/  step: /' "$log"
  sed 's/^/  output: /' "$work/output"
  failed=1
}

run 0
status=$?
expected=(
  'bash tools/deps\.sh test'
  'cmake -S \. -B build -G Ninja'
  'cmake --build build'
  'ctest --test-dir build --output-on-failure -j[0-9]+'
  'cmake -S \. -B build-asan -G Ninja -DZV_SANITIZE=ON -DZV_FUZZ=OFF'
  'cmake --build build-asan'
  'ctest --test-dir build-asan --output-on-failure -j[0-9]+'
  'cmake -S \. -B build-tsan -G Ninja -DZV_TSAN=ON -DZV_FUZZ=OFF'
  'cmake --build build-tsan --target zv_fs_tests'
  'ctest --test-dir build-tsan --output-on-failure -j[0-9]+ -L \^fs\$'
)
steps=$(wc -l < "$log")
if [ "$status" -ne 0 ]; then
  fail "with every step passing, the script exits $status"
elif [ "$steps" -ne ${#expected[@]} ]; then
  fail "with every step passing, the script runs $steps steps, not ${#expected[@]}"
else
  for i in "${!expected[@]}"; do
    line=$(sed -n "$((i + 1))p" "$log")
    [ "${line%%: *}" = "$top" ] || fail "step $((i + 1)) runs in ${line%%: *}, not in $top"
    echo "${line#*: }" | grep -Eqx "${expected[$i]}" || fail "step $((i + 1)) is \"${line#*: }\", not /${expected[$i]}/"
  done
fi

for ((k = 1; k <= ${#expected[@]}; k++)); do
  run "$k"
  status=$?
  ran=$(wc -l < "$log")
  if [ "$status" -eq 0 ]; then
    fail "step $k failed, yet the script exits 0"
  elif [ "$ran" -ne "$k" ]; then
    fail "step $k failed, yet the script ran $ran steps"
  else
    echo "step $k failing: exit $status after $ran steps"
  fi
done
exit "$failed"
