#!/usr/bin/env bash
# Installs what is missing, builds, and starts DriveDesk against the built-in simulated drive.
# Without a display the same demo runs through the command-line tool.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"

exec ./scripts/demo.sh "$@"
