#!/usr/bin/env bash
# Starts the simulated drive and shows DriveDesk working against it: the window application when a
# display is there, otherwise the same exchanges through the command-line tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${DRIVEDESK_BIN_DIR:-build/bin}"
db_dir="$bin/DataBase"
inverter_db=""
for candidate in "$db_dir"/*.db; do
  case "$(basename "$candidate")" in
    Resource.db) ;;
    *) [ -e "$candidate" ] && inverter_db="$candidate" && break ;;
  esac
done
[ -f "$db_dir/DemoInverter.db" ] && inverter_db="$db_dir/DemoInverter.db"

# The simulator serves until its standard input closes: keep a pipe open to it for the demo's life.
sim_args=(--serial --stations 1,2,3)
if [ -n "$inverter_db" ] && "$bin/drivedesk-sim" --help 2>&1 | grep -q -- '--db'; then
  sim_args+=(--db "$inverter_db")
fi
coproc SIM { exec "$bin/drivedesk-sim" "${sim_args[@]}"; }
read -r kind pty <&"${SIM[0]}"
echo "Simulated drive (stations 1, 2, 3) on $kind line $pty"
stop_sim() { exec {SIM[1]}>&- 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true; }
trap stop_sim EXIT

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$bin/drivedesk" ]; then
  echo "Starting DriveDesk; choose $pty (mapped to COM1) in the link settings."
  DRIVEDESK_COM1="$pty" "$bin/drivedesk"
  exit 0
fi

echo "No display: running the demo through drivedesk-cli."
cli=("$bin/drivedesk-cli" --port "$pty" --station 1)
set -x
"${cli[@]}" read 0x0102
"${cli[@]}" read 0x0100 10
"${cli[@]}" write 0x0102 150
"${cli[@]}" read 0x0102
{ set +x; } 2>/dev/null
if [ -n "$inverter_db" ] && "$bin/drivedesk-cli" --help 2>&1 | grep -q -- '--db'; then
  set -x
  "${cli[@]}" --db "$inverter_db" read F01.02
  "${cli[@]}" --db "$inverter_db" groups
  { set +x; } 2>/dev/null
fi
