#!/usr/bin/env bash
# The collection card in the real program on a virtual X server, driven through the X server as a
# user would: on the sources journal's "Коллекции" tab a collection is added, named, given its form
# of receipt and a rubric chosen in the rubric picker (a child under a root opened in the tree); on
# the page "Описи" a fund inventory is typed into the grid and the card saved. The journal shows the
# collection beside the seeded one, the database holds the source of kind 2 with its rubric and the
# fund inventory with the source's id, and the card opened again from the journal shows the rubric
# and the fund inventory; "Закрыть" there changes nothing.
#   velmorat_collection_road_test.sh PROGRAM INSTALL_SQL SCREEN_GRAB [OUT]
set -euo pipefail
. "$(dirname "$0")/road/road_lib.sh" "$@"

# An administrator to log in as, an organisation and collection No. 1 (the counter of collections
# moved past it: sources posted in their journal are numbered under the year 0), and two roots of
# the rubric classifier after the install script's: the first with two children, the second without.
seed_curator_and_sources
sqlite3 -bail "$db" <<'SQL'
INSERT INTO numbers (year_of, journal, kind_id, next_num) VALUES (0, 1, 2, 2);
INSERT INTO branches (id, branch_name, parent_id, code)
  VALUES (901, 'Промышленность', 0, '05'), (902, 'Культура', 0, '06'),
         (911, 'Машиностроение', 901, '1'), (912, 'Лёгкая промышленность', 901, '2');
SQL
# The picker lists the roots in the order of their ids: the row of the root with children.
root_row=$(sqlite3 "$db" "SELECT count(*) FROM branches WHERE parent_id = 0 AND id < 901")
name="Открытки"
full_name="Собрание почтовых открыток"
fund_num="12"
fund_name="Опись почтовых открыток"

# Whether a rectangle of the window last measured (X Y WIDTH HEIGHT, from its top left) shows text:
# more pixels other than the white of an empty edit or grid cell than a caret has.
shows_text() { [ "$(ink probe "$@")" -gt 25 ]; }
# Whether a rectangle shows text once the program has painted what it was given.
comes_to_show() {
  settle
  shows_text "$@"
}
# TEXT typed into the editor or grid cell at a point of the window last measured, whose text shows
# within a rectangle (X Y WIDTH HEIGHT). A loaded machine can lose the keys: when nothing shows, the
# editor is clicked and the text typed again.
type_into() {
  local x=$1 y=$2 text=$3 i
  shift 3
  for i in 1 2 3; do
    at "$x" "$y"
    type_text "$text"
    comes_to_show "$@" && return 0
  done
  fail "\"$text\" does not show after typing ($out/probe.png)"
}
# The rows a journal's grid draws from its first row's top (a screenshot NAME, the top, a row's
# height): the cell line (C0C0C0) closing each row, counted across the name column. The sources'
# grid has too few columns for grid_rows, which counts the lines between cells.
drawn_rows() {
  local lines rest
  read -r lines rest < <("$grab" "$out/$1.png" C0C0C0 $((X + 200)) $((Y + $2)) 100 $((4 * $3))) ||
    fail "no screenshot"
  echo $((lines / 100))
}
# The middle of the picker's tree row N (from 0): the tree starts 8 pixels down, rows are 14 high.
tree_row() { echo $((15 + 14 * $1)); }

start 1
login "Смирнова" "ключ7"
main=$(window "Источники вельмората — Вельморат")
measure "$main"
# The kind tabs stand under the top panel; "Коллекции" is the third.
at 145 64
add_card "Карточка коллекции"

# --- Page "Общая информация": the names, the form of receipt and the rubric. Places on the card:
# the page's group holds the editors from 208 across; their rows are 26 pixels apart, the full
# name's three lines high.
type_into 398 95 "$name" 210 88 350 14
type_into 398 121 "$full_name" 210 114 350 14
# "Форма приёма" drops its list down; its first item, "1. Полная", lies just below.
for i in 1 2 3; do
  at 318 239
  at 238 258
  comes_to_show 210 232 170 14 && break
  [ "$i" -lt 3 ] || fail "no form of receipt chosen ($out/probe.png)"
done
"$grab" "$out/card_main.png" >/dev/null || true

# The rubric's ellipsis button opens the picker: the root with children is opened with its "+",
# its first child selected and "Выбрать" clicked (it is not the default button).
at 577 265
picker=$(window "Выберите рубрику по классификатору")
measure "$picker"
"$grab" "$out/picker.png" >/dev/null || true
# Opened, the root's children push the root without children two rows down.
for i in 1 2 3; do
  at 17 "$(tree_row "$root_row")"
  comes_to_show 40 $(($(tree_row $((root_row + 2))) - 6)) 300 12 && break
  [ "$i" -lt 3 ] || fail "the rubric's root does not open ($out/probe.png)"
done
"$grab" "$out/picker_open.png" >/dev/null || true
for i in 1 2 3; do
  at 100 "$(tree_row $((root_row + 1)))"
  at 371 398
  closes "Выберите рубрику по классификатору" && break
  [ "$i" -lt 3 ] || fail "\"Выбрать\" does not close the rubric picker ($out/picker_open.png)"
done
xdotool windowfocus --sync "$card"
settle
measure "$card"
comes_to_show 210 258 340 14 || fail "the chosen rubric is not shown on the card ($out/probe.png)"

# --- Page "Описи": leaving the main page posts the new collection, which the fund inventories then
# belong to.
at 149 47
shown_window "Не заполнены обязательные поля" && fail "the card asks for its required fields"
new_id=$(sqlite3 "$db" "SELECT id FROM sources WHERE sourcekind_id = 2 AND id > 2" 2>/dev/null || true)
[ -n "$new_id" ] || fail "leaving the main page did not post the collection"
# The fund inventories' grid at the page's top: its number, then its name, each typed into its cell.
type_into 71 109 "$fund_num" 44 104 52 10
type_into 300 109 "$fund_name" 108 104 300 10
"$grab" "$out/card_opisi.png" >/dev/null || true
# "Сохранить" posts the fund inventory still being typed with the source.
save_card 470 452 "Карточка коллекции"

# --- The journal: the seeded collection and the new one, each a row of the grid below the tabs.
grid_row=15
[ "$(drawn_rows collections 93 "$grid_row")" = 2 ] || fail "the collection is not shown ($out/collections.png)"
comes_to_show 200 $((93 + grid_row + 2)) 300 $((grid_row - 4)) ||
  fail "the collection's row is empty ($out/probe.png)"
row=$(sqlite3 "$db" "SELECT sourcekind_id || '|' || num || '|' || source_name || '|' || source_fullname || '|' ||
  form_recieve || '|' || rubric_id FROM sources WHERE id = $new_id")
[ "$row" = "2|2|$name|$full_name|1|911" ] || fail "the collection saved \"$row\""
fund=$(sqlite3 "$db" "SELECT group_concat(source_id || '|' || opis_num || '|' || opis_name) FROM opisi_fond")
[ "$fund" = "$new_id|$fund_num|$fund_name" ] || fail "the fund inventories saved \"$fund\""

# The new collection's row opens its card again: the rubric is shown, and on the page "Описи" its
# fund inventory; "Закрыть" leaves the database as it was.
xdotool mousemove $((X + 300)) $((Y + 93 + grid_row + grid_row / 2)) click --repeat 2 --delay 100 1
card=$(window "Карточка коллекции")
measure "$card"
comes_to_show 210 218 340 14 || fail "the reopened card shows no rubric ($out/probe.png)"
"$grab" "$out/reopened.png" >/dev/null || true
at 149 47
comes_to_show 44 104 52 10 || fail "the reopened card shows no fund inventory ($out/probe.png)"
at 567 452
gone "Карточка коллекции"
[ "$(sqlite3 "$db" "SELECT count(*) FROM sources WHERE sourcekind_id = 2")|$(sqlite3 "$db" \
  "SELECT count(*) FROM opisi_fond")" = "2|1" ] || fail "closing the reopened card changed the database"

# Alt+F4 in the journal's window ends the program, pressed again when a loaded machine lost it.
for i in 1 2 3; do
  xdotool windowfocus --sync "$main" key alt+F4 2>/dev/null || true
  ended && break
done
finish 1
row=$(sqlite3 "$db" "SELECT source_name || '|' || rubric_id FROM sources WHERE id = $new_id")
[ "$row" = "$name|911" ] || fail "after the end the collection reads \"$row\""
echo "velmorat_collection_road: a collection added on the \"Коллекции\" tab with a rubric from the picker and"
echo "velmorat_collection_road: a fund inventory, saved, shown in the journal and opened again"
