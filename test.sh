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

# setarch -R: the compiler's TSan runtime fails on kernels with high mmap randomisation; the build
# runs the test binaries too (to list their tests), so it needs it as well.
no_aslr=(setarch "$(uname -m)" -R)
cmake --preset tsan
"${no_aslr[@]}" cmake --build --preset tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "${no_aslr[@]}" ctest --preset tsan -j "$jobs"

# The readers of replies, frames and files are fuzzed for a few seconds each, the rest for a short
# fixed number of inputs; every target first replays the inputs that once crashed it, so a finding
# stays found. Longer runs: fuzz/run.sh --seconds S.
if command -v clang++ >/dev/null; then
  ./fuzz/run.sh --seconds 5 rtu_reply_fuzzer usb_frame_fuzzer can_drive_frame_fuzzer slcan_codec_fuzzer \
    sim_slave_fuzzer parameters_file_fuzzer project_file_fuzzer settings_file_fuzzer
  ./fuzz/run.sh --runs 20000 catalogue_fuzzer skin_fuzzer value_format_fuzzer
fi
