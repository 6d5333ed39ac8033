#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the include lines against the layer table (scripts/check-layers.sh), then builds and
# runs every test: the whole program once, then the engine and kestova-scan again under
# ThreadSanitizer and under AddressSanitizer with UndefinedBehaviorSanitizer, then the ncdu
# reader under libFuzzer for a bounded time (scripts/fuzz.sh; KESTOVA_FUZZ_SECONDS, default 45),
# then the Debian packages (scripts/check-package.sh).
# Usage: scripts/test.sh [plain|thread|address|fuzz|package]...   (default: all five)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" test
jobs=$(nproc)
# Every #include against the layer table, and the layout of the lines changed since the layout
# was first checked, before anything is built.
"$top/scripts/check-layers.sh"
"$top/scripts/check-format.sh"

# `launch` (optional) prefixes the commands that run test programs: the build runs them too,
# to list their tests.
run_build() {  # name, cmake options...
  local name=$1; shift
  local dir="$top/build/test-$name"
  echo "== $name build" >&2
  cmake -S "$top" -B "$dir" -G Ninja -DKESTOVA_WERROR=ON "$@" >/dev/null
  ${launch:-} cmake --build "$dir" -j "$jobs"
  ${launch:-} ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

for kind in "${@:-plain thread address fuzz package}"; do
  for k in $kind; do
    case "$k" in
      plain) QT_QPA_PLATFORM=offscreen run_build plain -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
      thread)
        # ThreadSanitizer needs a memory layout without the kernel's widest address randomisation.
        launch="setarch $(uname -m) -R" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
          run_build thread -DCMAKE_BUILD_TYPE=Debug -DKESTOVA_ENGINE_ONLY=ON -DKESTOVA_SANITIZE=thread ;;
      address)
        ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
          run_build address -DCMAKE_BUILD_TYPE=Debug -DKESTOVA_ENGINE_ONLY=ON -DKESTOVA_SANITIZE=address ;;
      fuzz) "$top/scripts/fuzz.sh" "${KESTOVA_FUZZ_SECONDS:-45}" ;;
      package) KESTOVA_PACKAGE_JOBS=${KESTOVA_PACKAGE_JOBS:-$jobs} "$top/scripts/check-package.sh" ;;
      *) echo "test.sh: unknown build '$k' (plain, thread, address, fuzz, package)" >&2; exit 2 ;;
    esac
  done
done
echo "== all tests passed" >&2
