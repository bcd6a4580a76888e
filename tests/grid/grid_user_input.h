// A grid test driven as a user drives the grid: keys with a modifier held, clicks in cells.
#pragma once

#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {

// Keys and characters as the keyboard gives them, over any fixture that pumps messages.
template <class Base>
class GridKeys : public Base {
public:
    void Type(const char* Text) {
        for (const char* p = Text; *p; ++p) {
            ui::CharInput(*p);
            this->Pump();
        }
    }
    // Without a character, Enter and Escape type their own and other keys none.
    void Key(uint16_t K, char C = 0) {
        if (!C) C = K == ui::VK_RETURN ? '\r' : K == ui::VK_ESCAPE ? '\x1b' : 0;
        ui::KeyPressInput(K, C);
        this->Pump();
    }
    // K pressed with Alt held, as the system keys come.
    void AltKey(uint16_t K) {
        ui::KeyInput(ui::VK_MENU, true, true);
        ui::KeyInput(K, true, true);
        ui::KeyInput(K, false, true);
        ui::KeyInput(ui::VK_MENU, false, true);
        this->Pump();
    }
};

class DBGridKeysTest : public GridKeys<DBGridTest> {};

// The sort-marked columns in marking order as IndexFieldNames takes them, each name followed by
// the suffix for its marker: what a sort-marking handler that sorts through IndexFieldNames sets.
inline AnsiString SortMarkedNames(TDBGridEh* Grid, const char* Up, const char* Down) {
    AnsiString names;
    TColumnsEhList* list = Grid->SortMarkedColumnList();
    for (int i = 0; i < list->Count(); ++i) {
        TColumnEh* c = list->Items(i);
        if (!names.empty()) names += ';';
        names += rtl::WideToAnsi(c->FieldName());
        names += c->Title()->SortMarker() == smUpEh ? Up : Down;
    }
    return names;
}

// Keys with a modifier held and mouse input on the grid, over any fixture that holds a Grid.
template <class Base>
class GridUserInput : public Base {
public:
    void KeyWith(uint16_t Mod, uint16_t K) {
        ui::KeyInput(Mod, true);
        ui::KeyPressInput(K, 0);
        this->Pump();
        ui::KeyInput(Mod, false);
        this->Pump();
    }
    void Mouse(ui::UINT Msg, TPoint P) {
        ui::MouseInput(Msg, this->At(this->Grid, P.X, P.Y));
        this->Pump();
    }
    void Click(TPoint P) { ClickAt(this->At(this->Grid, P.X, P.Y)); }
    // The left button pressed on the grid and held.
    void Press(TPoint P) {
        ui::ResetDoubleClick();
        Mouse(ui::WM_LBUTTONDOWN, P);
    }
    // Lets the driven clock run on.
    void Wait(int Ms) {
        this->Clock.Advance(Ms);
        this->Pump();
    }
    // A click at a screen point, on whatever control is there.
    void ClickAt(TPoint Screen) {
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, Screen);
        this->Pump();
        ui::MouseInput(ui::WM_LBUTTONUP, Screen);
        this->Pump();
    }
    // The middle of a data row's cell (rows counted from 0 below the titles).
    TPoint InCell(int GridCol, int DataRow) {
        const TRect r = this->Grid->SingleCellRect(GridCol, this->Grid->TitleRowCount() + DataRow);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // A click in the band at the foot of a data column's title, with a modifier held.
    void TitleClick(int DataCol, uint16_t Mod = 0) {
        const TRect r = this->Grid->SingleCellRect(this->Grid->DataToGridCol(DataCol), 0);
        const TPoint band{(r.Left + r.Right) / 2, r.Bottom - 2};
        Mouse(ui::WM_MOUSEMOVE, band);
        if (Mod) ui::KeyInput(Mod, true);
        Click(band);
        if (Mod) ui::KeyInput(Mod, false);
        this->Pump();
    }
};

class DBGridUserTest : public GridUserInput<DBGridKeysTest> {};

// A grid test that types into the current cell as a user does.
class DBGridTypingTest : public DBGridKeysTest {
public:
    TDBGridInplaceEdit* Editor() { return Grid->DBInplaceEdit(); }
    void GoTo(int DataCol) {
        Grid->SetCol(Grid->DataToGridCol(DataCol));
        Pump();
    }
};

}  // namespace gridtest
