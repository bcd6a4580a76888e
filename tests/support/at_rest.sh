# Whether an X server, a program driven through it and whatever else runs beside them have done all
# they were given (what was typed or clicked handled, windows mapped and painted, rows written),
# read from the scheduler's accounts of their threads rather than waited for by the clock. Sourced
# by the tests that drive a program through a virtual X server.

# The time in microseconds, then each thread of the processes given with the microseconds it has
# spent running or ready to run, and "disk" for a process with a thread waiting on the disk.
at_rest_activity() {
  local p
  printf '%s' "${EPOCHREALTIME/[.,]/}"
  for p in "$@"; do
    { grep -s -H . /proc/"$p"/task/*/schedstat || true; } | awk -F'[: ]' '{ printf " %s=%.0f", $1, ($2 + $3) / 1000 }'
    ! grep -s -q ') D ' /proc/"$p"/task/*/stat || printf ' disk'
  done
  echo
}
# Whether between two looks (at_rest_activity) no thread ran or was ready to run half the time,
# none started and none waited on the disk. A timer's short wakes stay far below that on a loaded
# machine; work left to do keeps a thread running or waiting for a processor all the time.
at_rest_calm() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    n = split(a, x, " "); for (i = 2; i <= n; i++) { split(x[i], f, "="); was[f[1]] = f[2] }
    n = split(b, y, " "); span = y[1] - x[1]
    if (span <= 0) exit 1
    for (i = 2; i <= n; i++) {
      if (y[i] == "disk") exit 1
      split(y[i], f, "=")
      if (!(f[1] in was) || f[2] - was[f[1]] > span / 2) exit 1
    }
  }'
}
# Waits until the processes given are at rest: two calm looks in a row. Fails after LIMIT seconds.
#   at_rest LIMIT PID...
at_rest() {
  local limit="$1" last="" now calm=0 deadline
  shift
  deadline=$((SECONDS + limit))
  while ((SECONDS < deadline)); do
    now=$(at_rest_activity "$@")
    if [ -n "$last" ] && at_rest_calm "$last" "$now"; then
      calm=$((calm + 1))
      ((calm < 2)) || return 0
    else
      calm=0
    fi
    last=$now
    sleep 0.1
  done
  return 1
}
