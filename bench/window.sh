# Shared part of the window benchmarks (sourced): a release build of kestova and a virtual X
# server that stays up across runs, so that its own start is not measured.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build_window() {
  "$top/scripts/install-deps.sh" test bench
  cmake -S "$top" -B "$top/build/bench-window" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$top/build/bench-window" --target kestova kestova-gentree >/dev/null
  KESTOVA="$top/build/bench-window/shell/kestova"
  GENTREE="$top/build/bench-window/bench/kestova-gentree"
}

start_x() {
  local n
  for n in $(seq 90 130); do [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break; done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
  trap 'kill $XVFB_PID 2>/dev/null; rm -f "$TIME_FILE"' EXIT
}

fresh_config() { local d; d=$(mktemp -d); echo "$d"; }
