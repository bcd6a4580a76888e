#!/usr/bin/env bash
# The vocabularies dialog as a user meets it: "Настройка", "Справочники"; a kind of document added
# and left with Tab is stored at once, a commission added on the second page is stored by
# "Сохранить"; both are in the database the program writes.
#   velmorat_vocab_road_test.sh PROGRAM INSTALL_SQL SCREEN_GRAB [OUT]
set -euo pipefail
. "$(dirname "$0")/road/road_lib.sh" "$@"

seed_curator_and_sources
start 1
login "Смирнова" "ключ7"
main=$(window ".*Вельморат")
measure "$main"
# The menu bar along the window's top: "Настройка", then its second item.
at 182 9
at 208 51
vocab=$(window "Справочники")
measure "$vocab"
"$grab" "$out/vocab.png" >/dev/null || true
# "Добавить" puts the focus into the kind's name; Tab leaves it and the kind is stored.
at 53 314
type_text "Акты сверки"
xdotool key Tab
settle
[ "$(saved "SELECT dockind_name FROM v_dockind WHERE id > 1")" = "Акты сверки" ] ||
  fail "Tab out of the kind's name did not store it ($out/vocab.png)"
# The commissions' page by its tab; a commission added there is stored by "Сохранить".
at 174 18
at 53 314
type_text "ЭПК архива"
"$grab" "$out/vocab_commission.png" >/dev/null || true
at 331 314
gone "Справочники"
[ "$(saved "SELECT epmk_name FROM v_epmk WHERE id > 1")" = "ЭПК архива" ] ||
  fail "\"Сохранить\" did not store the commission ($out/vocab_commission.png)"
xdotool windowfocus --sync "$main"
settle
xdotool key alt+F4
finish 1
echo "$road_name: a kind stored as its name was left, a commission stored by \"Сохранить\""
