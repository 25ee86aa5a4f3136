#!/usr/bin/env bash
# Starts the simulated drive and shows DriveDesk working against it: the window application when a
# display is there, otherwise the same exchanges through the command-line tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${DRIVEDESK_BIN_DIR:-build/bin}"
db="$bin/DataBase/DemoInverter.db"

# The simulator serves until its standard input closes: keep a pipe open to it for the demo's life.
coproc SIM { exec "$bin/drivedesk-sim" --serial --stations 1,2 --db "$db"; }
read -r kind pty <&"${SIM[0]}"
echo "Simulated inverters (stations 1 and 2) on the $kind line $pty"
stop_sim() { exec {SIM[1]}>&- 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true; }
trap stop_sim EXIT

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$bin/drivedesk" ]; then
  echo "Starting DriveDesk with the demo project (stations 1 and 2 on COM1): press Connect."
  DRIVEDESK_COM1="$pty" "$bin/drivedesk" "$bin/demo.RZMProj"
  exit 0
fi

echo "No display: the demo runs through drivedesk-cli."
cli=("$bin/drivedesk-cli" --port "$pty" --station 1)
run() { echo "\$ drivedesk-cli ${*}"; "${cli[@]}" "$@"; echo; }
run read 0x0102
run read 0x1000 6
run --db "$db" read F00.00
run --db "$db" write F00.00 0
run --db "$db" read F00.00
echo "# forward run, then the live values and the state word move"
run write 0x2000 1
sleep 1
run read 0x1000 6
run read 0x2100
echo "\$ drivedesk-cli --db $db groups"
"$bin/drivedesk-cli" --db "$db" groups
