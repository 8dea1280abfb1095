#!/bin/sh
# Runs a test program on a fresh X server under the openbox window manager;
# exit code 77 (skipped) when either is missing.
command -v xvfb-run >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1 || exit 77
exec xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
  openbox >/dev/null 2>&1 & wm=$!
  sleep 1
  ORVO_WM=openbox QT_QPA_PLATFORM=xcb "$@"; rc=$?
  kill $wm 2>/dev/null
  exit $rc' sh "$@"
