#!/bin/sh
# The virtual X display every test shares: started before the tests (a setup
# test), stopped after them, and given to each test program as DISPLAY.
#   test_display.sh start FOLDER
#   test_display.sh stop FOLDER
#   test_display.sh run FOLDER PROGRAM [ARGUMENT...]
# FOLDER keeps the server's display number and process id. The server picks a
# free display itself (several builds may test at once) and must not reset
# when its last client leaves: tests come and go in parallel, and one
# connecting while it resets would find no display. Without Xvfb nothing is
# started and the programs run with the environment they were given.
set -eu
mode=$1
folder=$2
shift 2
case "$mode" in
start)
  mkdir -p "$folder"
  # A server left by a run that was cut short goes first.
  if [ -f "$folder/pid" ]; then
    kill "$(cat "$folder/pid")" 2>/dev/null || true
  fi
  rm -f "$folder/display" "$folder/display.new" "$folder/pid"
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed (scripts/setup.sh installs it): the tests that open windows have no display"
    exit 0
  fi
  # The server writes its display number to descriptor 3 once it accepts
  # clients. Its own output goes to a file, so that the test ends now.
  setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -noreset -nolisten tcp \
    3>"$folder/display.new" </dev/null >"$folder/xvfb.log" 2>&1 &
  echo $! >"$folder/pid"
  tries=0
  while [ ! -s "$folder/display.new" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ] || ! kill -0 "$(cat "$folder/pid")" 2>/dev/null; then
      echo "Xvfb did not start:"
      cat "$folder/xvfb.log"
      exit 1
    fi
    sleep 0.05
  done
  mv "$folder/display.new" "$folder/display"
  echo "Tests display on :$(cat "$folder/display")"
  ;;
stop)
  if [ -f "$folder/pid" ]; then
    kill "$(cat "$folder/pid")" 2>/dev/null || true
  fi
  rm -f "$folder/display" "$folder/pid"
  ;;
run)
  if [ -s "$folder/display" ]; then
    DISPLAY=":$(cat "$folder/display")"
    export DISPLAY
  fi
  exec "$@"
  ;;
*)
  echo "usage: $0 start|stop|run FOLDER ..." >&2
  exit 2
  ;;
esac
