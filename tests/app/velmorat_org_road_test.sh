#!/usr/bin/env bash
# A new archive's first day in the real program on a virtual X server, driven through the X server
# as a user would: a database made by the install script alone; the administrator it provides logs
# in, Ctrl+I shows the sources journal, "Добавить" opens the organisation card; "Основное" and the
# contacts are filled, a passport of this year is created and given an address, an inventory is
# registered from the card's inventories page through the inventory card, and the card is saved.
# After a restart the name search of the sources journal finds the source, and a double click opens
# its card again with the inventory on its page.
#   velmorat_org_road_test.sh PROGRAM INSTALL_SQL SCREEN_GRAB [OUT]
set -euo pipefail
. "$(dirname "$0")/road/road_lib.sh" "$@"

year=$(date +%Y)
[ "$(sqlite3 "$db" "SELECT count(*) FROM sources")" = 0 ] || fail "the install script seeds sources"

# The organisation card's pages' tabs along the top.
card_tab() { at "$1" 47; }
tab_main=68
tab_passport=154
tab_opisi=213

name="Архив района"
fullname="Архивный отдел администрации района"
director="Петров Иван Сергеевич"
address="ул. Ленина, 5"
pass_address="ул. Ленина, 5, подвал"

start 1
login "Администратор" ""
main=$(journal_by_key ctrl+i "Источники вельмората")
measure "$main"
# "Добавить" on the tab "Все" makes an organisation.
add_card "Карточка организации"
org="$card"
"$grab" "$out/new_card.png" >/dev/null || true

# --- "Основное", inserting the source.
org_main_group "$name" "$fullname" 5
"$grab" "$out/main_group.png" >/dev/null || true
row=$(saved "SELECT num || '|' || sourcekind_id || '|' || form_recieve || '|' || ownership || '|' || store_years FROM sources")
[ "$row" = "1|1|1|3|5" ] || fail "the source was inserted as \"$row\" (number, kind, forms, store years)"
source_id=$(saved "SELECT id FROM sources")

# --- "Контактная информация": the head and the address; a click on the storage's number leaves the
# group and posts the contacts with the source's id.
for i in 1 2 3 4 5; do
  [ "$i" = 1 ] || again "$i" "$row"
  type_on_page 200 297 "$director"
  type_on_page 200 381 "$address"
  on_page 600 444
  row=$(saved "SELECT source_id || '|' || director || '|' || address FROM organisations")
  [ "$row" = "$source_id|$director|$address" ] && break
done
[ "$row" = "$source_id|$director|$address" ] || fail "the contacts saved \"$row\""

# --- "Паспорт": this year typed into "Паспорт за"; the card offers to create its passport, Yes.
card_tab $tab_passport
"$grab" "$out/passport_page.png" >/dev/null || true
for i in 1 2 3; do
  type_on_page 130 16 "$year"
  settle
  shown_window "Паспорт не существует" && break
done
answer "Паспорт не существует"
xdotool windowfocus --sync "$org"
settle
# "Адрес архива"; leaving the page posts the passport.
for i in 1 2 3 4 5; do
  [ "$i" = 1 ] || { again "$i" "$row"; card_tab $tab_passport; }
  type_on_page 230 62 "$pass_address"
  "$grab" "$out/passport.png" >/dev/null || true
  card_tab $tab_opisi
  row=$(saved "SELECT source_id || '|' || year_of || '|' || address FROM passport")
  [ "$row" = "$source_id|$year|$pass_address" ] && break
done
[ "$row" = "$source_id|$year|$pass_address" ] || fail "the passport saved \"$row\""

# --- "Описание": "Добавить" opens the inventory card on a new inventory of this source; the kind
# picked, the number of files, the years and the files' numbers typed; "Сохранить".
on_page 61 34
opis=$(window "Карточка описи")
measure "$opis"
"$grab" "$out/opis_card.png" >/dev/null || true
for i in 1 2 3; do
  # "Вид описи": "постоянного хранения", the first item of its list.
  at 388 64
  at 388 83
  type_at 168 90 "12"
  type_at 368 90 "1990"
  type_at 428 90 "2000"
  type_at 168 116 "1"
  type_at 238 116 "12"
  "$grab" "$out/opis_filled.png" >/dev/null || true
  at 411 448
  closes "Карточка описи" && break
  # Keys lost on the way: the check names what is missing; it is filled again.
  answer "Не заполнены обязательные поля"
  xdotool windowfocus --sync "$opis"
done
gone "Карточка описи"
row=$(saved "SELECT source_id || '|' || kind_id || '|' || units_count || '|' || year_from || '-' || year_to || '|' ||
  num_from || '-' || num_to || '|' || (num > 0) FROM opisi")
[ "$row" = "$source_id|1|12|1990-2000|1-12|1" ] || fail "the inventory card saved \"$row\""
xdotool windowfocus --sync "$org"
measure "$org"
# The inventory's row in the page's grid: its number of files in the first row's cell.
[ "$(ink opis_row 40 161 210 9)" -gt 15 ] || fail "the inventory is not shown on its page ($out/opis_row.png)"

# --- "Сохранить" closes the card; nothing is left to ask about.
at 611 578
shown_window "Закрытие карточки" && fail "closing the saved card asks about pending changes"
gone "Карточка организации"
xdotool windowfocus --sync "$main"
settle
measure "$main"
[ "$(grid_rows journal 93 18)" = 1 ] && [ "$(ink journal_row 102 95 300 12)" -gt 100 ] ||
  fail "the new source is not shown in the journal ($out/journal.png)"
xdotool key alt+F4
finish 1
# What the program left in the file once it ended: the source with its name, number and kind, its
# contacts, the passport of this year and the inventory, each with the source's id.
row=$(saved "SELECT s.source_name || '|' || s.num || '|' || s.sourcekind_id || '|' || o.director || '|' || p.year_of ||
  '|' || i.units_count FROM sources s JOIN organisations o ON o.source_id = s.id JOIN passport p ON p.source_id = s.id
  JOIN opisi i ON i.source_id = s.id")
[ "$row" = "$name|1|1|$director|$year|12" ] || fail "after the program ended the file holds \"$row\""
echo "velmorat_org_road: the first source added through the organisation card with its contacts, a passport and an inventory"

# --- The next day: the name preset, an empty password; the name search finds the source.
start 2
login "" ""
main=$(journal_by_key ctrl+i "Источники вельмората")
measure "$main"
# The search edit in the frame's top panel: a name that is not there first, then part of the
# source's name (typed again when the row does not show: keys may be lost).
at 400 38
type_text "zzz"
settle
[ "$(ink search_none 102 95 300 12)" = 0 ] || fail "the search shows a row for \"zzz\" ($out/search_none.png)"
for i in 1 2 3 4 5; do
  type_at 400 38 "архив"
  settle
  [ "$(ink search 102 95 300 12)" -gt 100 ] && break
done
[ "$(ink search 102 95 300 12)" -gt 100 ] || fail "the search does not find the source ($out/search.png)"
[ "$(grid_rows search_rows 93 18)" = 1 ] || fail "the search shows more than the source ($out/search_rows.png)"

# A double click on the row opens its card; the inventory shows on "Описание", the passport's year
# on "Паспорт".
xdotool mousemove $((X + 400)) $((Y + 102)) click --repeat 2 --delay 100 1
org=$(window "Карточка организации")
measure "$org"
"$grab" "$out/card_again.png" >/dev/null || true
card_tab $tab_opisi
[ "$(ink opis_again 40 161 210 9)" -gt 15 ] || fail "the inventory is not on its page ($out/opis_again.png)"
card_tab $tab_passport
"$grab" "$out/passport_again.png" >/dev/null || true
card_tab $tab_main
# "Закрыть".
at 707 578
gone "Карточка организации"
xdotool windowfocus --sync "$main"
settle
xdotool key alt+F4
finish 2
[ "$(saved "SELECT count(*) FROM sources") $(saved "SELECT count(*) FROM opisi") $(saved "SELECT count(*) FROM passport")" = "1 1 1" ] ||
  fail "the card's second showing added or removed rows"
echo "velmorat_org_road: after a restart the name search found the source, and its card showed the inventory"
