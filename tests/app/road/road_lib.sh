# What every road test of the program shares: a working folder with a database made from the install
# script, a virtual X server of its own, and the steps a user takes (find a window, click at a point
# of it, type, log in, choose a journal in the menu, open and save a card). Sourced by a road test as
#   . "$(dirname "$0")/road/road_lib.sh" "$@"
# with the test's arguments: PROGRAM INSTALL_SQL SCREEN_GRAB [OUT] (the folder for logs and
# screenshots, made afresh). Gives program, grab, out, work (the program's working folder) and db.
# shellcheck source=../../support/at_rest.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../support/at_rest.sh"
for tool in Xvfb xdotool sqlite3 setxkbmap; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done
road_name="$(basename "$0" _test.sh)"
program="$(realpath "$1")"
script="$2"
grab="$(realpath "$3")"
out="${4:-$PWD/$road_name}"
rm -rf "$out"
mkdir -p "$out"
work="$out/work"
mkdir -p "$work"
cp "$script" "$work/install_db.sql"
# The address directory's lists lie beside the install script, as the set-up puts them.
cp "$(dirname "$script")/cities.dat" "$(dirname "$script")/regions.dat" "$work/"
db="$work/velmorat.sdb"
sqlite3 -bail "$db" <"$script"

# The seed most road tests start from: a curator with administrator's rights to log in as, and two
# sources in her care, the organisation "Завод" (id 1) and the collection "Собрание" (id 2).
seed_curator_and_sources() {
  sqlite3 -bail "$db" <<'SQL'
INSERT INTO v_user (user_id, user_name, password, access, active) VALUES (9, 'Смирнова', 'ключ7', 3, 1);
INSERT INTO sources (id, sourcekind_id, num, source_name, source_fullname, curator_id)
  VALUES (1, 1, 1, 'Завод', 'Механический завод', 9), (2, 2, 1, 'Собрание', 'Собрание писем', 9);
SQL
}

# The longest a step waits for what it needs (a window, a row, the program at rest), in seconds: a
# loaded machine only makes the waits longer, it never makes a step go on without its condition.
road_limit=300
road_fifo=$(mktemp -u)
mkfifo "$road_fifo"
# Without -noreset the server resets its keyboard map as the last client leaves, before the program
# comes. Without -r a key that xdotool, starved on a loaded machine, holds past the repeat delay
# types its letter again (in the group restored meanwhile: "Собраниbе").
Xvfb -displayfd 3 -noreset -r -screen 0 1024x768x24 -nolisten tcp 3>"$road_fifo" 2>"$out/xvfb.log" &
road_xvfb=$!
trap 'kill "$road_xvfb" 2>/dev/null || true; rm -f "$road_fifo"' EXIT
read -r -t "$road_limit" road_display <"$road_fifo" || { echo "Xvfb did not start"; cat "$out/xvfb.log"; exit 1; }
export DISPLAY=":$road_display" QT_QPA_PLATFORM=xcb
# Cyrillic letters in the keyboard map's second group: xdotool types each with the group in the key's
# own state. Without them it binds every letter to a spare key code in turn, and a program that reads
# the map late, on a loaded machine, takes a letter for the next one or for none.
setxkbmap -layout us,ru || { echo "setxkbmap failed"; exit 1; }
export XDG_RUNTIME_DIR="$out/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# The sanitizers' leak report would flag the X libraries' one-off allocations.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

fail() {
  echo "$road_name: $*"
  "$grab" "$out/failure.png" >/dev/null 2>&1 || true
  exit 1
}
# Waits until the X server, the program and the window manager have done all they were given.
settle() {
  # shellcheck disable=SC2086
  at_rest "$road_limit" $road_xvfb ${pid:-} ${road_wm:-} ||
    echo "$road_name: the program was still busy after $road_limit s" >&2
}
# Whether a window of that title is shown.
shown_window() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# The window of that title, once it is shown, painted and has the keyboard.
window() {
  local id
  id=$(timeout "$road_limit" xdotool search --sync --onlyvisible --name "^$1\$" | head -1) || fail "no window \"$1\""
  xdotool windowfocus --sync "$id"
  # The program takes the window's focus in its own loop, after the window system gave it.
  settle
  echo "$id"
}
# Whether the window of that title closes: gone, or still shown once the program is at rest. (A
# second argument, once a time limit, is no longer needed.)
closes() {
  local i
  for i in 1 2; do
    shown_window "$1" || return 0
    settle
  done
  ! shown_window "$1"
}
gone() { closes "$1" || fail "the window \"$1\" stays"; }
# A window's question answered with its default button (Yes).
answer() {
  xdotool windowfocus --sync "$(window "$1")" key Return
  gone "$1"
}
# Starts the program in the working folder; its pid in $pid.
start() {
  (cd "$work" && exec "$program") >"$out/program$1.log" 2>&1 &
  pid=$!
}
# Whether the program has ended once it is at rest.
ended() {
  settle
  ! kill -0 "$pid" 2>/dev/null
}
finish() {
  local status=0
  timeout "$road_limit" tail --pid="$pid" -f /dev/null || fail "the program does not end"
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { cat "$out/program$1.log"; fail "the program ended with status $status"; }
}
# A click at a point of the window last measured (X, Y from xdotool getwindowgeometry --shell).
at() {
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
  settle
}
# Keys queue in the X server in order whatever the load (the Cyrillic ones with their group, see
# setxkbmap above): the delay between them only spares the program a burst.
typing_delay=30
type_text() { xdotool type --delay "$typing_delay" "$1"; }
# Text typed over what an editor at a point of the window last measured holds.
type_at() {
  at "$1" "$2"
  xdotool key ctrl+a
  type_text "$3"
}
# Pixels of a rectangle (X Y WIDTH HEIGHT, from the window last measured) that are not white: the
# ink of an editor's or a cell's text. A screenshot NAME is kept.
ink() {
  local white rest
  read -r white rest < <("$grab" "$out/$1.png" FFFFFF $((X + $2)) $((Y + $3)) "$4" "$5") || fail "no screenshot"
  echo $(($4 * $5 - white))
}
# Measures a window: X, Y, WIDTH, HEIGHT.
measure() { eval "$(xdotool getwindowgeometry --shell "$1")"; }
# Runs the rest under a window manager (openbox, its files in the test's folder). Under its frames
# xdotool misplaces a window by the frame's offset, so measure then reads the client's own place and
# size from xwininfo.
with_openbox() {
  local tool deadline
  for tool in openbox xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
  done
  export XDG_CONFIG_HOME="$out/config" XDG_CACHE_HOME="$out/cache"
  openbox --sm-disable >"$out/openbox.log" 2>&1 &
  road_wm=$!
  trap 'kill "$road_wm" 2>/dev/null || true; kill "$road_xvfb" 2>/dev/null || true; rm -f "$road_fifo"' EXIT
  deadline=$((SECONDS + road_limit))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    ((SECONDS < deadline)) || fail "openbox did not start"
    sleep 0.1
  done
  measure() {
    eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "X=" $4} /Absolute upper-left Y/ {print "Y=" $4}
      /^ *Width:/ {print "WIDTH=" $2} /^ *Height:/ {print "HEIGHT=" $2}')"
  }
}
# Logs in as NAME (empty: the name preset) with PASSWORD. A loaded machine can lose typed keys: the
# refusal's message box is then dismissed and the login tried again.
login() {
  local i
  for i in 1 2 3; do
    window "Вход в программу" >/dev/null
    if [ -n "$1" ]; then
      # The focus starts in the password; past OK and "Выход" the name comes round.
      xdotool key Tab Tab Tab
      type_text "$1"
      xdotool key Tab
    else
      xdotool key Tab Tab Tab Tab
    fi
    [ -z "$2" ] || type_text "$2"
    xdotool key Return
    closes "Вход в программу" && return 0
    if shown_window "Авторизация"; then
      xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "^Авторизация\$" | head -1)" key Return
      gone "Авторизация"
    fi
  done
  fail "cannot log in as \"${1:-the preset user}\""
}
# The journal of the menu item at an index of "Журналы" (separators after the first and the fifth
# item), chosen with the mouse in the main window last measured; its caption.
menu_choose() {
  local lines=0
  [ "$1" -gt 1 ] && lines=1
  [ "$1" -gt 5 ] && lines=2
  xdotool mousemove $((X + 30)) $((Y + 10)) click 1
  settle
  # The first item's middle lies 30 pixels below the window's top; items are 22 pixels high (room
  # for the commands' images), separators 7.
  xdotool mousemove $((X + 60)) $((Y + 30 + ($1 - lines) * 22 + lines * 7)) click 1
  settle
  shown_window "$2 — Вельморат" || fail "the menu did not show \"$2\""
}
# "Добавить", first in the journal's top panel under the menu bar, and the card it opens: its
# window in $card, measured.
add_card() {
  at 50 38
  card=$(window "$1")
  measure "$card"
}
# "Сохранить" at a point of the card, the card gone, the journal's window ($main) measured again.
save_card() {
  at "$1" "$2"
  gone "$3"
  measure "$main"
  settle
}
# Rows drawn in a journal's grid from its first row's top (a screenshot NAME, the top, a row's
# height): cell lines (C0C0C0) in each of the first three row bands.
grid_rows() {
  local n=0 i lines rest
  for i in 0 1 2; do
    read -r lines rest < <("$grab" "$out/$1.png" C0C0C0 $((X + 20)) $((Y + $2 + i * $3 + 2)) 500 $(($3 - 4))) ||
      fail "no screenshot"
    [ "$lines" -gt 20 ] && n=$((n + 1))
  done
  echo "$n"
}
# The journal of a shortcut (KEY, its CAPTION), the key pressed again when a loaded machine lost it.
journal_by_key() {
  local i main_id
  main_id=$(xdotool search --onlyvisible --name " — Вельморат\$" | head -1)
  for i in 1 2 3; do
    if [ "$i" -gt 1 ] && [ -n "$main_id" ]; then
      # Keys lost: a click on the status bar gives the window the keyboard again.
      eval "$(xdotool getwindowgeometry --shell "$main_id")"
      xdotool mousemove $((X + 20)) $((Y + HEIGHT - 6)) click 1
      settle
    fi
    xdotool key "$1"
    settle
    shown_window "$2 — Вельморат" && break
  done
  window "$2 — Вельморат"
}

# The organisation card: a point of the page shown, given as the page's own coordinates (the page's
# client area starts 12, 60 into the card).
on_page() { at $((12 + $1)) $((60 + $2)); }
type_on_page() { type_at $((12 + $1)) $((60 + $2)) "$3"; }
# The file as a second program reads it, waiting out the program's locks as a program does.
saved() { sqlite3 -cmd ".timeout 10000" "$db" "$1"; }
# Another try of a step whose keys were lost (the try's number and what was saved), said in the log.
again() { echo "$road_name: typed again ($1: \"$2\")"; }
# "Основное" of a new organisation's card: the names typed, "Форма приёма" "1. Полная" and "Форма
# собственности" "Муниципальная" picked in their drop-down lists; a click into the contacts
# ("Руководитель") leaves the group and inserts the source. A loaded X server can lose Cyrillic
# letters: the names are typed again, TRIES times at most, until the saved row has them.
#   org_main_group NAME FULLNAME TRIES
org_main_group() {
  local i row=""
  for ((i = 1; i <= $3; i++)); do
    [ "$i" = 1 ] || again "$i" "$row"
    type_on_page 200 34 "$1"
    type_on_page 200 60 "$2"
    if [ -z "$(saved "SELECT id FROM sources WHERE form_recieve = 1 AND ownership = 3")" ]; then
      # "1. Полная", the first item, and "Муниципальная", the third: rows as high as the
      # card's font, 12 pixels (the clicks wait for the program at rest).
      on_page 200 126
      on_page 200 145
      on_page 600 126
      on_page 600 168
    fi
    on_page 200 297
    row=$(saved "SELECT source_name || '|' || source_fullname FROM sources")
    [ "$row" = "$1|$2" ] && return 0
  done
  fail "the main group saved \"$row\""
}
