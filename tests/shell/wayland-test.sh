#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the window under a headless Weston with Qt's Wayland platform: it starts, shows and quits
# cleanly, says nothing about window positions on standard error, and keeps the position stored
# by an X session (Wayland gives a client none to save). With the shell tests' program, its modal
# dialog tests run there too: About and Options open over the main window and close, and Qt
# warns of nothing on the way.
# Usage: wayland-test.sh KESTOVA [KESTOVA_SHELL_TESTS]
#   (exit 77: Weston or Qt's Wayland platform missing or not starting)
set -uo pipefail
kestova=$(realpath "$1")
shell_tests=${2:+$(realpath "$2")}
command -v weston >/dev/null || { echo "skipped: weston is not installed"; exit 77; }

work=$(mktemp -d)
weston_pid=
cleanup() {
  [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR" && mkdir -p "$XDG_CONFIG_HOME/Kestova"
weston --backend=headless-backend.so --socket=kestova-test --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [[ -S $XDG_RUNTIME_DIR/kestova-test ]] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -S $XDG_RUNTIME_DIR/kestova-test ]] || { echo "skipped: weston did not start"; cat "$work/weston.log"; exit 77; }
export WAYLAND_DISPLAY=kestova-test QT_QPA_PLATFORM=wayland
unset DISPLAY

settings=$XDG_CONFIG_HOME/Kestova/Kestova.ini
printf '[Window%%20Position]\nLeft=100\nTop=50\nRight=900\nBottom=650\nshowcmd=1\n' >"$settings"
printf '[Startup%%20Options]\nNew%%20User%%20Tips=0\nAutoStart=0\n' >>"$settings"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --bench-startup quits once the first window has painted, through the window's own close.
timeout 60 "$kestova" --bench-startup >"$work/out" 2>"$work/err"
rc=$?
if grep -q "Could not load the Qt platform plugin \"wayland\"\|Failed to create wl_display" "$work/err"; then
  echo "skipped: Qt's Wayland platform is missing"; cat "$work/err"; exit 77
fi
[[ $rc -eq 0 ]] || fail "kestova exited with $rc"
grep -q '^first-paint-ns ' "$work/out" || fail "the window never painted"
if grep -i 'position\|geometry\|move\|qt\.qpa' "$work/err"; then fail "Qt warned on standard error"; fi
# The position is the X session's to use again; the size is the window's.
for want in Left=100 Top=50 Right=900 Bottom=650; do
  grep -qx "$want" "$settings" || fail "the settings lost $want: $(grep -A4 Window "$settings" | tr '\n' ' ')"
done

# The dialogs' own modal loops, each dialog closed once the compositor has shown it.
if [[ -n $shell_tests ]]; then
  timeout 120 "$shell_tests" --gtest_filter='Commands/ModalDialogs.*' >"$work/dialogs.out" 2>"$work/dialogs.err"
  rc=$?
  [[ $rc -eq 0 ]] || { fail "the dialog tests exited with $rc"; cat "$work/dialogs.out"; }
  grep -q '^\[  PASSED  \] 2 tests' "$work/dialogs.out" || fail "the dialog tests did not all run"
  if grep -i 'position\|geometry\|move\|qt\.qpa\|wayland\|xdg_' "$work/dialogs.err"; then
    fail "Qt warned on standard error while the dialogs ran"
  fi
fi

[[ $failures -eq 0 ]] && echo "passed" || exit 1
