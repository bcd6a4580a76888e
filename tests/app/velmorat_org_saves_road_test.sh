#!/usr/bin/env bash
# A new organisation's contacts saved again and again in the real program under a window manager
# (openbox on the virtual X server), with a second program (sqlite3) writing the same file: the
# organisation is added through its card, its head typed and saved as the focus leaves the contacts,
# then changed and saved again in the same run; a head another program wrote meanwhile refuses the
# card's change in the program's words ("Запись изменена", nothing of the engine's English), the card
# then saves the user's next change, and "Закрыть" closes it.
#   velmorat_org_saves_road_test.sh PROGRAM INSTALL_SQL SCREEN_GRAB [OUT]
set -euo pipefail
. "$(dirname "$0")/road/road_lib.sh" "$@"
with_openbox

# No box of the program's error handler (the engine's or the library's words) is shown.
no_error_box() {
  if xdotool search --onlyvisible --name "^Ошибка\$" >/dev/null 2>&1; then
    fail "an error box is shown ($1)"
  fi
}
# The head typed into the contacts and saved by a click on the storage's number; the row as saved.
save_director() {
  local i row
  for i in 1 2 3 4 5; do
    [ "$i" = 1 ] || again "$i" "$row"
    type_on_page 200 297 "$1"
    on_page 600 444
    no_error_box "saving the head \"$1\""
    row=$(saved "SELECT director FROM organisations")
    [ "$row" = "$1" ] && break
  done
  [ "$row" = "$1" ] || fail "the contacts saved \"$row\", not \"$1\""
}

name="Архив"
fullname="Архивный отдел"

start 1
login "Администратор" ""
main=$(journal_by_key ctrl+i "Источники вельмората")
measure "$main"
add_card "Карточка организации"
org="$card"

# --- "Основное", inserting the source.
org_main_group "$name" "$fullname" 8

# --- The contacts of the new organisation saved, then changed and saved again, twice.
save_director "Руководитель"
save_director "Петров"
save_director "Сидоров"
"$grab" "$out/saved_again.png" >/dev/null || true

# --- A second program writes the head; the card's change of it is refused in the program's words.
saved "UPDATE organisations SET director = 'Иванов'"
for i in 1 2 3 4 5; do
  type_on_page 200 297 "Кузнецов"
  on_page 600 444
  shown_window "Запись изменена" && break
  no_error_box "saving over another program's change"
  # The letters lost made no change to save: typed again.
done
"$grab" "$out/refused.png" >/dev/null || true
answer "Запись изменена"
xdotool windowfocus --sync "$org"
settle
no_error_box "after the refusal"
[ "$(saved "SELECT director FROM organisations")" = "Иванов" ] || fail "the other program's head was overwritten"
# The card's next change is saved.
save_director "Кузнецов"

# --- "Закрыть" closes the card; keys lost on the way may have left an edit elsewhere, which the
# question on closing then saves.
measure "$org"
at 707 578
if shown_window "Закрытие карточки"; then
  answer "Закрытие карточки"
fi
gone "Карточка организации"
no_error_box "after closing the card"
xdotool windowfocus --sync "$main"
settle
xdotool key alt+F4
finish 1
[ "$(saved "SELECT director FROM organisations")" = "Кузнецов" ] || fail "the file holds another head at the end"
echo "$road_name: a new organisation's contacts saved again, and another program's change refused in words"
