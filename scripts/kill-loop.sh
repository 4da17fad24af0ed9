#!/usr/bin/env bash
# Kills the real Meltrow program with SIGKILL at random moments of its conversions and WAV
# rewrites, round after round, each time followed by a full run of the same list, and checks that
# every output is exact or absent, that the user's files stay as they were and that no process is
# left (see scripts/kill_loop.py). Runs on a virtual display of its own; 60 rounds took 14 minutes
# on a shared 8-core machine. Not part of the test suite.
# Usage: scripts/kill-loop.sh <Meltrow program> [rounds, default 50] [--seed N] [--song-seconds S] [--keep] [--verbose]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

if [ $# -lt 1 ]; then
    echo "usage: $0 <Meltrow program> [rounds] [--seed N] [--song-seconds S] [--keep] [--verbose]" >&2
    exit 2
fi

app="$(realpath "$1")"
rounds="${2:-50}"
shift $(( $# < 2 ? $# : 2 ))

exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" /usr/bin/python3 "$top/scripts/kill_loop.py" "$app" "$rounds" "$@"
