#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A fleet's shared history on a local PostgreSQL server (started for the run in a temporary
# folder, a Unix socket only, stopped at the end whatever happens), against the SQLite file:
#  - kestova-scan on the large tree (100,000 folders) alone, with --save into the server and
#    with --save into a file;
#  - --compare latest against each (one snapshot of the tree already there);
#  - kestova-fleet-bench: the latest snapshot of each of 50 hosts x 5 folders (30 each).
# Warm, interleaved, medians.
#
#   bench/fleet.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-7}
build_release
cmake --build "$top/build/bench" --target kestova-fleet-bench >/dev/null
dir=$(tree large 100000 1000000)

work=$(mktemp -d /tmp/kestova-fleet-XXXXXX)
bin=$(ls -d /usr/lib/postgresql/*/bin | tail -n 1)
as_owner=()
if [[ $(id -u) -eq 0 ]]; then chown nobody "$work"; as_owner=(runuser -u nobody --); fi
stop() {
  "${as_owner[@]}" "$bin/pg_ctl" -D "$work/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$work" "$TIME_FILE"
}
trap stop EXIT
"${as_owner[@]}" "$bin/initdb" -D "$work/data" -A trust -U postgres -E UTF8 --locale=C >/dev/null
"${as_owner[@]}" "$bin/pg_ctl" -D "$work/data" -w -l "$work/server.log" \
  -o "-k $work -c listen_addresses=" start >/dev/null
psql -X -q "postgresql:///postgres?host=$work&user=postgres" -c "CREATE DATABASE scans" \
  -c "CREATE DATABASE fleet"
server="postgresql:///scans?host=$work&user=postgres"
fleet="postgresql:///fleet?host=$work&user=postgres"
file=$work/scans.sqlite

warm "$SCAN" "$dir"
"$SCAN" --save --db "$server" "$dir" >/dev/null
"$SCAN" --save --db "$file" "$dir" >/dev/null
for ((i = 0; i < runs; i++)); do
  sample plain "$SCAN" "$dir"
  sample server "$SCAN" --save --db "$server" "$dir"
  sample file "$SCAN" --save --db "$file" "$dir"
  sample cmp_server "$SCAN" --compare latest --db "$server" "$dir"
  sample cmp_file "$SCAN" --compare latest --db "$file" "$dir"
done
summarise plain server file cmp_server cmp_file
echo "large tree (100,000 folders), warm, median of $runs"
printf '%-28s %6s s\n' "scan alone" "${WALL[plain]}"
printf '%-28s %6s s  (+%s s)\n' "--save into the server" "${WALL[server]}" \
  "$(awk -v a="${WALL[server]}" -v b="${WALL[plain]}" 'BEGIN { printf "%.2f", a - b }')"
printf '%-28s %6s s  (+%s s)\n' "--save into a file" "${WALL[file]}" \
  "$(awk -v a="${WALL[file]}" -v b="${WALL[plain]}" 'BEGIN { printf "%.2f", a - b }')"
printf '%-28s %6s s\n' "--compare latest, server" "${WALL[cmp_server]}"
printf '%-28s %6s s  (server +%s s)\n' "--compare latest, file" "${WALL[cmp_file]}" \
  "$(awk -v a="${WALL[cmp_server]}" -v b="${WALL[cmp_file]}" 'BEGIN { printf "%.2f", a - b }')"
echo
echo "server: $("$top/build/bench/bench/kestova-fleet-bench" --rounds "$runs" "$fleet")"
echo "file:   $("$top/build/bench/bench/kestova-fleet-bench" --rounds "$runs" "$work/fleet.sqlite")"
