#!/usr/bin/env bash
# Set up, build and start the editor, optionally on a file: scripts/run.sh [FILE]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" "$root/build"
exec "$root/build/app/orvo" "$@"
