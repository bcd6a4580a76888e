#!/usr/bin/env bash
# The real program under a window manager (openbox on the virtual X server), as a user meets it:
# the journal has the keyboard after the login; the "Журналы" menu shows its commands' images, and
# once Escape has closed it a click on the grid acts at once; a card opened from a journal is a dialog of the
# main window for the window manager (transient for it, modal, of the dialog type, with no
# maximise where it cannot be resized), stays above the main window when the user clicks there,
# is minimised and restored only together with it, and Escape closes it; the question before a
# delete is a dialog of the main window as wide as its caption.
#   velmorat_dialogs_road_test.sh PROGRAM INSTALL_SQL SCREEN_GRAB [OUT]
set -euo pipefail
. "$(dirname "$0")/road/road_lib.sh" "$@"
with_openbox
# A window's property as xprop prints it.
prop() { xprop -id "$1" "$2" 2>/dev/null || true; }
# Fails unless WINDOW is a modal dialog kept above OWNER, and (FIXED set) offers no maximise.
modal_dialog_of() {
  local dialog=$1 owner=$2 what=$3 fixed=$4 transient actions
  transient=$(prop "$dialog" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*' || true)
  [ -n "$transient" ] && [ $((transient)) -eq $((owner)) ] ||
    fail "$what is not transient for the main window ($(prop "$dialog" WM_TRANSIENT_FOR))"
  prop "$dialog" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL ||
    fail "$what is not modal ($(prop "$dialog" _NET_WM_STATE))"
  prop "$dialog" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG ||
    fail "$what is not a dialog ($(prop "$dialog" _NET_WM_WINDOW_TYPE))"
  actions=$(prop "$dialog" _NET_WM_ALLOWED_ACTIONS)
  echo "$actions" | grep -q _NET_WM_ACTION_CLOSE || fail "$what cannot be closed ($actions)"
  [ -z "$fixed" ] || ! echo "$actions" | grep -q _NET_WM_ACTION_MAXIMIZE ||
    fail "$what offers maximise ($actions)"
}
# The windows from the bottom of the stack to its top.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }

seed_curator_and_sources
sqlite3 -bail "$db" <<'SQL'
INSERT INTO losses (id, num, source_id, reg_date, year_of, units_count, notes)
  VALUES (1, 1, 1, date('now'), CAST(strftime('%Y', 'now') AS INTEGER), 3, 'Дела 1-3');
SQL
# The mark of the focused grid's current cell (the highlight, 0078D7) in the journal's grid: its
# top and bottom on the screen, once it is there (a screenshot NAME); nothing when it does not come.
cell_mark() {
  local n left top right bottom deadline=$((SECONDS + road_limit))
  while ((SECONDS < deadline)); do
    settle
    read -r n left top right bottom < <("$grab" "$out/$1.png" 0078D7 "$X" $((Y + 60)) "$WIDTH" $((HEIGHT - 90))) ||
      fail "no screenshot"
    if [ "$n" -gt 50 ] && { [ -z "${2:-}" ] || [ "$top" -ne "$2" ]; }; then
      echo "$top $bottom"
      return 0
    fi
  done
  return 1
}

start 1
login "Смирнова" "ключ7"
main=$(window "Источники вельмората — Вельморат")
measure "$main"

# --- The journal shown has the keyboard: after the login its grid marks the current cell, and
# Down moves the mark to the next row with no click first.
read -r first first_bottom < <(cell_mark after_login) || fail "no focused cell after the login ($out/after_login.png)"
xdotool key Down
read -r second second_bottom < <(cell_mark after_down "$first") || fail "Down moves no row ($out/after_down.png)"
[ "$second" -gt "$first" ] || fail "Down moved the mark up ($first to $second, $out/after_down.png)"

# --- The "Журналы" menu with its images: the transfers' folder, the events' calendar head and
# the inventories' marks are drawn beside their commands.
at 30 10
for colour in F0C448 D03030 3060C0; do
  read -r n rest < <("$grab" "$out/journals_menu.png" "$colour" "$X" $((Y + 20)) 60 260) || fail "no screenshot"
  [ "$n" -gt 10 ] || fail "no image of colour $colour in the menu ($out/journals_menu.png)"
done
xdotool key Escape
settle
# The drop-down closed, the bar keeps its keyboard mode: a click on the first row ends it and
# moves there, and the keys go to the grid again (Down no longer opens the menu).
xdotool mousemove $((X + 120)) $((first + 3)) click 1
read -r now rest < <(cell_mark clicked_after_menu "$second") ||
  fail "the click after the menu did not reach the grid ($out/clicked_after_menu.png)"
[ "$now" -eq "$first" ] || fail "the click marked another row ($now, not $first)"
xdotool key Down
read -r now rest < <(cell_mark down_after_menu "$first") || fail "Down after the menu moves no row ($out/down_after_menu.png)"
[ "$now" -eq "$second" ] || fail "Down after the menu marked another row ($now, not $second)"

# --- The question before a delete is a dialog of the main window, as wide as its caption.
menu_choose 4 "Утраты"
measure "$main"
at 227 38
question=$(timeout "$road_limit" xdotool search --sync --onlyvisible --name "^Внимание! Удаление записи\$" | head -1) ||
  fail "no question before the delete"
settle
"$grab" "$out/question.png" >/dev/null || true
modal_dialog_of "$question" "$main" "the question" fixed
measure "$question"
# Wide enough for the caption in the title bar's bold font, and its buttons.
[ "$WIDTH" -ge 280 ] || fail "the question's box is $WIDTH pixels wide ($out/question.png)"
xdotool windowfocus --sync "$question" key Escape
gone "Внимание! Удаление записи"
[ "$(sqlite3 "$db" "SELECT count(*) FROM losses")" = 1 ] || fail "Escape deleted the loss"

# --- A card as a dialog of the main window.
measure "$main"
add_card "Карточка утрат документов"
modal_dialog_of "$card" "$main" "the loss card" fixed
"$grab" "$out/loss_card.png" >/dev/null || true
# A click on the main window, beside the card: the card stays above it.
measure "$main"
at 4 $((HEIGHT - 4))
top=$(stacking | awk '{print $NF}')
[ $((top)) -eq $((card)) ] || fail "the main window came above the card (stacking: $(stacking))"
# ... and has the keyboard: what the user types next goes to the card.
"$grab" "$out/main_clicked.png" >/dev/null || true
[ $(($(xdotool getactivewindow))) -eq $((card)) ] || fail "the main window took the keyboard from the card"
# Openbox offers a dialog its minimise whatever the program asks, and minimises the whole family
# with it: the card never hides alone, leaving a main window that takes no input. Both come back
# together, the card above.
shown() { xwininfo -id "$1" | grep -q IsViewable; }
xdotool windowminimize "$card"
settle
! shown "$card" || fail "the card does not minimise"
! shown "$main" || fail "the card minimised alone, the main window stays ($(prop "$main" _NET_WM_STATE))"
xdotool windowactivate "$main" 2>/dev/null || true
settle
shown "$card" && shown "$main" || fail "the card and the main window do not come back together"
top=$(stacking | awk '{print $NF}')
[ $((top)) -eq $((card)) ] || fail "the main window came back above the card (stacking: $(stacking))"
"$grab" "$out/restored.png" >/dev/null || true
# Escape closes the card.
xdotool windowfocus --sync "$card" key Escape
gone "Карточка утрат документов"

xdotool windowfocus --sync "$main" key alt+F4
finish 1
echo "$road_name: passed"
