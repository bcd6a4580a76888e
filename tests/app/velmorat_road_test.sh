#!/usr/bin/env bash
# The real program on a virtual X server, driven through the X server as a user would: a working
# folder with a database made from the install script and a seed; the seeded administrator logs
# in and sees the sources journal; Ctrl+O opens the inventories journal, whose sent-back row a
# screenshot shows pale yellow; every journal is chosen in the menu; an inventory's card is saved
# with a file; a transfer with two picked inventories, a loss and an event are added through their
# cards; Alt+F4 ends the program with status 0 and the name remembered; a second start presets it;
# the grid copies and finds; a user added through the users dialog logs in.
#   velmorat_road_test.sh PROGRAM INSTALL_SQL SCREEN_GRAB [OUT]
set -euo pipefail
. "$(dirname "$0")/road/road_lib.sh" "$@"

seed_curator_and_sources
sqlite3 -bail "$db" <<'SQL'
INSERT INTO opisi (id, num, kind_id, source_id, reg_date, result_id, year_of)
  VALUES (1, 1, 1, 1, date('now'), 1, CAST(strftime('%Y', 'now') AS INTEGER)),
         (2, 2, 1, 2, date('now'), 2, CAST(strftime('%Y', 'now') AS INTEGER));
-- All the card asks for but the number of files and the note on the dates.
UPDATE opisi SET year_from = 1990, year_to = 2000, num_from = '1', num_to = 40, epmk_num = '3',
  epmk_date = date('now') WHERE id = 2;
SQL
# The attachment, named in Latin letters for the file dialog.
attachment="$out/akt sverki.txt"
echo "акт" >"$attachment"
open_journal() { journal_by_key ctrl+o "Регистрация описей" >/dev/null; }

start 1
login "Смирнова" "ключ7"
window "Источники вельмората — Вельморат" >/dev/null
open_journal
# The sent-back inventory's row ($00EEFFFF: red FF, green FF, blue EE) across the grid's columns.
read -r pale left top right bottom < <("$grab" "$out/inventories.png" FFFFEE) || fail "no screenshot"
[ "$pale" -gt 2000 ] && [ $((right - left)) -gt 300 ] && [ $((bottom - top)) -lt 30 ] ||
  fail "no pale-yellow row in $out/inventories.png ($pale pixels, $left,$top-$right,$bottom)"

# --- The journals: the sources journal with a name searched, then every journal chosen in the menu
# with the mouse, each showing its seeded rows.
sqlite3 -bail "$db" <<'SQL'
INSERT INTO sources (id, sourcekind_id, num, source_name, source_fullname, curator_id)
  VALUES (3, 1, 2, 'Архивный отдел', 'Архивный отдел администрации района', 9);
INSERT INTO transfer (id, num, kind_id, source_id, receipt_date, act_num, units_count, year_of, is_described)
  VALUES (1, 1, 1, 1, date('now'), 'А-1', 12, CAST(strftime('%Y', 'now') AS INTEGER), 1);
INSERT INTO losses (id, num, kind_id, source_id, reg_date, units_count, year_of)
  VALUES (1, 1, 0, 1, date('now'), 3, CAST(strftime('%Y', 'now') AS INTEGER));
INSERT INTO nomenclature (id, num, source_id, reg_date, result_id, year_of)
  VALUES (1, 1, 1, date('now'), 2, CAST(strftime('%Y', 'now') AS INTEGER));
INSERT INTO docs_approval (id, num, kind_id, source_id, reg_date, doc_num, year_of)
  VALUES (1, 1, 2, 1, date('now'), '15', CAST(strftime('%Y', 'now') AS INTEGER));
INSERT INTO events (id, num, kind_id, source_id, date_held, subject, year_of)
  VALUES (1, 1, 1, 2, date('now'), 'Консультация по описи', CAST(strftime('%Y', 'now') AS INTEGER));
INSERT INTO changes (id, num, decision, source_id, epmk_date, year_of)
  VALUES (1, 1, 1, 1, date('now', '-2 years'), CAST(strftime('%Y', 'now', '-2 years') AS INTEGER));
INSERT INTO docs_other (id, num, kind_id, source_id, reg_date, year_of)
  VALUES (1, 1, 1, 2, date('now'), CAST(strftime('%Y', 'now') AS INTEGER));
SQL
main=$(journal_by_key ctrl+i "Источники вельмората")
measure "$main"
# The search edit stands in the frame's top panel, under the menu bar.
at 400 38
type_text "архив"
settle
"$grab" "$out/sources_search.png" >/dev/null || fail "no screenshot"
# Every journal through the menu "Журналы" with the mouse: its item's place in the drop-down.
journal_rows=0
# Each entry: the caption, the item's index in the menu, the top of the grid's first row (below the
# kind tabs where the journal has them).
for entry in "Регистрация описей:2:93" "Приём документов:3:93" "Утраты:4:69" "Номенклатура:6:69" \
  "Локально-нормативные акты:7:93" "Мероприятия:8:93" "Изменения в списке № 1:9:69" "Другие виды работ:10:93" \
  "Источники вельмората:0:93"; do
  IFS=: read -r caption index row <<<"$entry"
  at 30 10
  [ -n "${first_menu:-}" ] || { "$grab" "$out/menu.png" >/dev/null || true; first_menu=1; }
  # The first item's middle lies 30 pixels below the window's top; items are 22 pixels high (room
  # for the commands' images), separators 7.
  lines=0
  [ "$index" -gt 1 ] && lines=1
  [ "$index" -gt 5 ] && lines=2
  at 60 $((30 + (index - lines) * 22 + lines * 7))
  shown_window "$caption — Вельморат" || fail "the menu did not show \"$caption\""
  shot="$out/journal_$index.png"
  # The grid's first row, under the menu bar, the panel, the tabs and the titles: an empty grid
  # draws no cell lines there (C0C0C0), a row does.
  read -r lines left top right bottom < <("$grab" "$shot" C0C0C0 $((X + 20)) $((Y + row)) 500 16) ||
    fail "no screenshot"
  [ "$lines" -gt 20 ] || fail "no rows shown in \"$caption\" ($shot)"
  journal_rows=$((journal_rows + 1))
done
xdotool key alt+F4
finish 1
grep -q "^LastUser=" "$work/setup.ini" || fail "no LastUser written"
[ "$(iconv -f CP1251 -t UTF-8 <"$work/setup.ini" | sed -n 's/^LastUser=//p' | tr -d '\r')" = "Смирнова" ] ||
  fail "LastUser is not the name typed"

# The second start presets the name: the password alone logs in.
start 2
login "" "ключ7"
window "Источники вельмората — Вельморат" >/dev/null

# The sent-back inventory's card: its number of files and a note typed, a file attached through
# the file dialog, saved.
open_journal
read -r pale left top right bottom < <("$grab" "$out/before_card.png" FFFFEE) || fail "no screenshot"
[ "$pale" -gt 0 ] || fail "no sent-back row to open"
xdotool mousemove $(((left + right) / 2)) $(((top + bottom) / 2)) click --repeat 2 --delay 100 1
card=$(window "Карточка описи")
measure "$card"
# Places on the card: the group box at 8,8 holds the editors; the buttons stand along the bottom.
at 168 90
xdotool type --delay 50 "42"
at 168 142
type_text "Сверено по описи"
at 60 448
# Qt's own dialog speaks Russian: its title is "Открыть".
dialog=$(timeout "$road_limit" xdotool search --sync --onlyvisible --name "^Открыть\$" | head -1) || fail "no file dialog in Russian"
"$grab" "$out/file_dialog.png" >/dev/null || true
xdotool windowfocus --sync "$dialog"
settle
xdotool key ctrl+a
xdotool type --delay 30 "$attachment"
settle
xdotool key Return
# The first Return may only take the name the completer offers.
settle
if shown_window "Открыть"; then
  "$grab" "$out/dialog.png" >/dev/null || true
  # It may have closed meanwhile.
  xdotool windowfocus --sync "$dialog" key Return 2>/dev/null || true
fi
gone "Открыть"
xdotool windowfocus --sync "$card"
settle
at 411 448
gone "Карточка описи"
window "Регистрация описей — Вельморат" >/dev/null
"$grab" "$out/after_card.png" >/dev/null || true

# --- The cards from their journals: a described transfer with two inventories picked in the
# picker, then a loss and an event with Cyrillic text and a date typed, each seen in its grid.
# On the X server a plain Down drops the source lookup's list, so the source is picked by typing
# its name.
sqlite3 -bail "$db" <<'SQL'
INSERT INTO opisi (id, num, kind_id, source_id, reg_date, units_count, result_id, transfered, year_of)
  VALUES (3, 3, 1, 1, date('now'), 7, 1, 0, CAST(strftime('%Y', 'now') AS INTEGER)),
         (4, 4, 1, 1, date('now'), 5, 1, 0, CAST(strftime('%Y', 'now') AS INTEGER));
SQL
# Today as typed into a date editor and as stored; rows of this year are the ones the journals show.
typed_today=$(date +%d%m%Y)
today=$(date +%Y-%m-%d)
# The heights of a grid's row: the journals' and the picker's, whose first row starts below its title.
grid_row=18
picker_row1=72
picker_row2=87
# The source "Завод" chosen in the card's source lookup whose middle is at a point: its name typed
# searches the list; Tab leaves the lookup.
source_at() {
  at "$1" "$2"
  type_text "Завод"
  settle
  xdotool key Tab
  settle
}
main=$(journal_by_key ctrl+p "Приём документов")
measure "$main"
add_card "Карточка передачи описанных документов"
source_at 300 118
"$grab" "$out/transfer_card.png" >/dev/null || true
# "Выбрать описи" under the grid of the inventories.
at 78 450
picker=$(window "Выбор описей")
measure "$picker"
"$grab" "$out/picker.png" >/dev/null || true
# The picker's second and third rows (the seeded inventories 3 and 4; the first is the seed's 1),
# the second with Ctrl held; "Готово".
at 200 "$picker_row1"
xdotool keydown ctrl
at 200 "$picker_row2"
xdotool keyup ctrl
"$grab" "$out/picker_marked.png" >/dev/null || true
at 507 338
gone "Выбор описей"
xdotool windowfocus --sync "$card"
settle
measure "$card"
"$grab" "$out/transfer_picked.png" >/dev/null || true
save_card 491 526 "Карточка передачи описанных документов"
[ "$(grid_rows transfers 93 "$grid_row")" = 2 ] || fail "the transfer is not shown ($out/transfers.png)"
links=$(sqlite3 "$db" "SELECT group_concat(opis_id) FROM (SELECT opis_id FROM opis_transfered
  WHERE transfer_id = (SELECT max(id) FROM transfer) ORDER BY opis_id)")
[ "$links" = "3,4" ] || fail "the transfer links \"$links\""

menu_choose 4 "Утраты"
add_card "Карточка утрат документов"
source_at 250 44
# A click leaves the caret where it lands in the empty date mask: the date is typed from its start.
at 180 70
xdotool key Home
xdotool type --delay 50 "$typed_today"
at 400 70
xdotool type --delay 50 "7"
at 180 96
xdotool type --delay 50 "3"
at 200 146
type_text "Дела 1-3 утрачены при переезде"
"$grab" "$out/loss_card.png" >/dev/null || true
save_card 321 188 "Карточка утрат документов"
[ "$(grid_rows losses 69 "$grid_row")" = 2 ] || fail "the loss is not shown ($out/losses.png)"
row=$(sqlite3 "$db" "SELECT source_id || '|' || epmk_date || '|' || epmk_num || '|' || units_count ||
  '|' || notes FROM losses WHERE id = (SELECT max(id) FROM losses)")
[ "$row" = "1|$today|7|3|Дела 1-3 утрачены при переезде" ] || fail "the loss card saved \"$row\""

menu_choose 8 "Мероприятия"
add_card "Карточка мероприятия"
at 410 66
xdotool key Home
xdotool type --delay 50 "$typed_today"
source_at 250 92
at 250 118
type_text "Консультация по номенклатуре"
"$grab" "$out/event_card.png" >/dev/null || true
save_card 331 288 "Карточка мероприятия"
row=$(sqlite3 "$db" "SELECT source_id || '|' || date_held || '|' || subject FROM events
  WHERE id = (SELECT max(id) FROM events)")
[ "$(grid_rows events 93 "$grid_row")" = 2 ] || fail "the event is not shown ($out/events.png)"
[ "$row" = "1|$today|Консультация по номенклатуре" ] || fail "the event card saved \"$row\""
# The journal's window takes the Alt+F4 that ends the program.
xdotool windowfocus --sync "$main"
settle

xdotool key alt+F4
finish 2
row=$(sqlite3 "$db" "SELECT units_count || '|' || note_dates || '|' || file_id FROM opisi WHERE id = 2")
[ "${row%|*}" = "42|Сверено по описи" ] || fail "the card saved \"$row\""
file_id="${row##*|}"
[ "$(sqlite3 "$db" "SELECT file_name FROM files WHERE id = $file_id")" = "akt sverki.txt" ] ||
  fail "no files row for the attachment"
cmp -s "$attachment" "$work/files/$file_id.txt" || fail "no copy of the attachment in files/"
echo "velmorat_road: $journal_rows journals chosen in the menu, each showing its rows"
# The journal's grid searched and copied from: Ctrl+C puts the clicked row on the clipboard, Ctrl+F
# opens the find dialog, whose first search finds the other source's row, and Ctrl+C copies that.
# Keys are sent again when a loaded machine lost them.
command -v xclip >/dev/null || fail "xclip is not installed"
clipboard() { timeout "$road_limit" xclip -o -selection clipboard 2>/dev/null || true; }
# Ctrl+C until the clipboard holds every text given.
copy_row() {
  local i text
  for i in 1 2 3; do
    xdotool key ctrl+c
    settle
    copied=$(clipboard)
    for text in "$@"; do [[ "$copied" == *"$text"* ]] || continue 2; done
    return 0
  done
  return 1
}
start 5
login "" "ключ7"
window ".*Вельморат" >/dev/null
open_journal
read -r pale left top right bottom < <("$grab" "$out/copy.png" FFFFEE) || fail "no screenshot"
[ "$pale" -gt 0 ] || fail "no sent-back row to copy"
xdotool mousemove $(((left + right) / 2)) $(((top + bottom) / 2)) click 1
settle
copy_row "Собрание" "отправлена на доработку" || fail "Ctrl+C copied \"$copied\", not the sent-back row"
# The source's column current, so that the dialog searches it.
xdotool key End Left
for i in 1 2 3; do
  xdotool key ctrl+f
  settle
  shown_window "Find text" && break
done
window "Find text" >/dev/null
type_text "Завод"
xdotool key Return
settle
"$grab" "$out/find.png" >/dev/null || true
xdotool key Escape
gone "Find text"
window "Регистрация описей — Вельморат" >/dev/null
copy_row "Завод" || fail "after the search Ctrl+C copied \"$copied\""
[[ "$copied" != *"Собрание"* ]] || fail "after the search Ctrl+C copied \"$copied\""
xdotool key alt+F4
finish 5
echo "velmorat_road: Ctrl+C copied the current row of the inventories journal, Ctrl+F found a source in it"
# Users: "Пользователи" opened from the menu with the mouse, a user added, named and saved; the
# next start logs in as that user, with the empty password a new user has.
start 3
login "" "ключ7"
main=$(window ".*Вельморат")
measure "$main"
# The menu bar along the window's top: "Настройка", then its first item.
at 182 9
at 208 29
users=$(window "Пользователи")
measure "$users"
# "Добавить" puts the focus into the name, ready to be typed over; "Сохранить" posts and closes.
at 53 248
type_text "Орлова"
"$grab" "$out/users.png" >/dev/null || true
at 411 248
gone "Пользователи"
window ".*Вельморат" >/dev/null
xdotool key alt+F4
finish 3
[ "$(sqlite3 "$db" "SELECT access || '|' || active FROM v_user WHERE user_name = 'Орлова'")" = "1|1" ] ||
  fail "no curator \"Орлова\" saved by the users dialog"
start 4
login "Орлова" ""
window ".*Вельморат" >/dev/null
xdotool key alt+F4
finish 4
[ "$(iconv -f CP1251 -t UTF-8 <"$work/setup.ini" | sed -n 's/^LastUser=//p' | tr -d '\r')" = "Орлова" ] ||
  fail "the new user did not log in"
echo "velmorat_road: a user added through the users dialog opened from the menu, and logged in as"
echo "velmorat_road: logged in twice, the name remembered, the inventories journal shown with its sent-back row, its card saved with a file, Alt+F4 ended the program"

