#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build first, then the thread
# and link tests again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$(mktemp -d /tmp/drivedesk-xdg.XXXXXX)"
chmod 700 "$XDG_RUNTIME_DIR"

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
# setarch -R: older TSan runtimes fail on kernels with high mmap randomisation.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" setarch "$(uname -m)" -R \
  ctest --preset tsan -j "$jobs"
