// Editors of a card built in code: each placed on a group of the card, owned by the card and
// bound to a field of the card's query.
#pragma once

#include <string>

#include "app/DBModUnit.h"
#include "app/FormBuild.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/grid/DBLookupEh.h"
#include "framework/ui/StdCtrls.h"

namespace app {

// A combo text with the code stored for it.
struct TCodedItem {
    const char8_t* Text;
    int Key;
};

// The plan codes: the quarters and their months (indented by two spaces) in calendar order.
inline constexpr TCodedItem PlanItems[] = {
    {u8"1 квартал", 101}, {u8"  январь", 1},   {u8"  февраль", 2}, {u8"  март", 3},
    {u8"2 квартал", 102}, {u8"  апрель", 4},   {u8"  май", 5},     {u8"  июнь", 6},
    {u8"3 квартал", 103}, {u8"  июль", 7},     {u8"  август", 8},  {u8"  сентябрь", 9},
    {u8"4 квартал", 104}, {u8"  октябрь", 10}, {u8"  ноябрь", 11}, {u8"  декабрь", 12}};

// A caption beside the editor at Top on Parent.
inline ui::TLabel* CardLabel(ui::TWinControl* Parent, const char8_t* Text, int Left, int Top) {
    auto* l = rtl::Create<ui::TLabel>(Parent->Owner());
    l->SetCaption(T(Text));
    l->SetLeft(Left);
    l->SetTop(Top + 3);
    l->SetParent(Parent);
    return l;
}

template <class TEditor>
TEditor* CardEditor(ui::TWinControl* Parent, const char* Name, db::TDataSource* Source, const char* Field, int Left,
                    int Top, int Width) {
    auto* e = rtl::Create<TEditor>(Parent->Owner());
    e->SetName(Name);
    e->SetBounds(Left, Top, Width, 21);
    e->SetParent(Parent);
    e->SetDataSource(Source);
    e->SetDataField(Field);
    return e;
}

template <size_t N>
editors::TDBComboBoxEh* CardCombo(ui::TWinControl* Parent, const char* Name, db::TDataSource* Source, const char* Field,
                                  int Left, int Top, int Width, const TCodedItem (&Items)[N]) {
    auto* c = CardEditor<editors::TDBComboBoxEh>(Parent, Name, Source, Field, Left, Top, Width);
    for (const TCodedItem& i : Items) {
        c->Items()->Add(T(i.Text));
        c->KeyItems()->Add(std::to_string(i.Key));
    }
    return c;
}

// A lookup of the sources by name: the field holds the source's id.
inline grid::TDBLookupComboboxEh* CardSourceLookup(ui::TWinControl* Parent, db::TDataSource* Source, int Left, int Top,
                                                   int Width) {
    auto* c = CardEditor<grid::TDBLookupComboboxEh>(Parent, "cbSource", Source, "source_id", Left, Top, Width);
    c->SetListSource(DBMod->srcLSources.get());
    c->SetKeyField("id");
    c->SetListField("source_name");
    return c;
}

}  // namespace app
