// A memory dataset that offers the record-view interface over 40 numbered records ("Опись 1" ..
// "Опись 40"), with a tree, on-demand loading and record moves it records, and a grid over it.
#pragma once

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/ui/Messages.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {

// A memory dataset whose records form the view, in record-number order.
class TViewDataSet : public store::TMemDataSet,
                     public editors::IMemTableEh,
                     public IRecordViewFetchEh,
                     public IRecordViewMoveEh {
    RTL_CLASS(TViewDataSet, store::TMemDataSet)
public:
    // Moves asked of the view: how many records, to which record index and level, checking only.
    bool MoveRecords(const std::vector<db::TBookmark>& Bookmarks, int TargetIndex, int TreeLevel,
                     bool CheckOnly) override {
        Moves.push_back({static_cast<int>(Bookmarks.size()), TargetIndex, TreeLevel, CheckOnly});
        return true;
    }
    std::vector<std::tuple<int, int, int, bool>> Moves;
    // With Loaded set the view holds that many records and loads more as the grid asks.
    int FetchRecords(int N) override {
        if (Loaded < 0) return 0;
        Requests.push_back(N);
        const int added = std::min(N, RecordCount() - Loaded);
        for (int i = 0; i < added; ++i) {
            Count = ++Loaded;
            if (Listener) Listener->RecordViewChanged(Loaded - 1, rvcInsertedEh, -1);
        }
        return added;
    }
    int Loaded = -1;
    std::vector<int> Requests;

    using TMemDataSet::TMemDataSet;

    void ScrollToRowPosition(int) override {}
    int ViewActiveRecord() override { return Active >= 0 ? Active : RecNo() - 1; }
    int ViewReserved() override { return 0; }
    int CurrentNodeExpanded() override { return Node(Expanded); }
    bool CurrentNodeHasChildren() override { return Node(Kids); }
    int CurrentNodeLevel() override {
        const int i = ViewActiveRecord();
        return i >= 0 && i < static_cast<int>(Levels.size()) ? Levels[static_cast<size_t>(i)] : 0;
    }
    int CurrentNodeIndex() override { return 0; }
    int RowLinesLevelLimit() override { return -1; }
    int ViewCurrentRecord() override { return RecNo() - 1; }
    int RowToRecordIndex(int Row) override { return Row; }
    int ViewRecordCount() override { return Count >= 0 ? Count : RecordCount(); }
    bool TreeViewMode() override { return Tree; }
    bool LevelHasNextSibling(int) override { return false; }
    void RestoreCurrentRecord(int) override {}
    int ToggleNode(int Record, bool Expand) override {
        Toggles.push_back({Record, Expand});
        Expanded[static_cast<size_t>(Record)] = Expand;
        return -1;
    }
    // The view lists the values of "name" only.
    editors::IMemTableDataFieldValueListEh* FieldValueList(const WideString& Name) override {
        return Name == u"name" ? &Names : nullptr;
    }
    struct TNames : editors::IMemTableDataFieldValueListEh {
        rtl::TStrings* GetValues() override {
            Values.SetCommaText("a,b");
            return &Values;
        }
        rtl::TStringList Values;
    } Names;
    int SearchText(const WideString&, int, bool, int) override { return -1; }
    void SetViewActiveRecord(int Record) override {
        Saved.push_back(Active);
        Active = Record;
        Switched.push_back(Record);
    }
    rtl::TObject* RestoreViewActiveRecord() override {
        Active = Saved.back();
        Saved.pop_back();
        return nullptr;
    }
    void RegisterGrid(rtl::TComponent* Grid) override { Listener = dynamic_cast<IRecordViewListenerEh*>(Grid); }
    void UnregisterGrid(rtl::TComponent* Grid) override {
        if (Listener == dynamic_cast<IRecordViewListenerEh*>(Grid)) Listener = nullptr;
        ++Unregistered;
    }

    // While the view's active record is switched, fields read that record (from Shadow, a second
    // dataset over the same rows), as a view's own record buffer would give it.
    bool GetFieldValue(db::TField* Field, void* Dest) override {
        if (Active < 0 || !Shadow) return TMemDataSet::GetFieldValue(Field, Dest);
        Shadow->SetRecNo(Active + 1);
        return Shadow->GetFieldValue(Shadow->FieldByNumber(Field->FieldNo()), Dest);
    }

    // The tree's nodes by record index: which have children and which of those are open.
    int Node(const std::vector<bool>& Flags) {
        const int i = ViewActiveRecord();
        return i >= 0 && i < static_cast<int>(Flags.size()) && Flags[static_cast<size_t>(i)] ? 1 : 0;
    }
    std::vector<bool> Kids = std::vector<bool>(40), Expanded = std::vector<bool>(40);
    std::vector<int> Levels;  // tree levels by record index; 0 beyond
    std::vector<std::pair<int, bool>> Toggles;

    store::TMemDataSet* Shadow = nullptr;
    bool Tree = false;
    IRecordViewListenerEh* Listener = nullptr;
    int Active = -1;
    int Count = -1;  // the view's own count when set
    std::vector<int> Saved, Switched;
    int Unregistered = 0;
};

class RecordViewTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 40; ++i) rows.push_back({Variant(i), Variant(Cyr("Опись ") + std::to_string(i))});
        const std::vector<memdstest::TCol> cols = {{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}};
        View = rtl::Create<TViewDataSet>(nullptr);
        View->SetIRecordSet(std::unique_ptr<store::TData>(new memdstest::TRowStore(cols, rows)));
        View->Open();
        Shadow.reset(rtl::Create<store::TMemDataSet>(nullptr));
        Shadow->SetIRecordSet(std::unique_ptr<store::TData>(new memdstest::TRowStore(cols, rows)));
        Shadow->Open();
        View->Shadow = Shadow.get();
        Src = rtl::Create<db::TDataSource>(Form);
        Src->SetDataSet(View);
        Grid = rtl::Create<TDBGridEh>(Form);
        Grid->SetBounds(0, 0, 300, 200);
        Grid->SetParent(Form);
        for (const char16_t* n : {u"id", u"name"}) Grid->Columns()->Add()->SetFieldName(n);
        Grid->SetDataSource(Src);
        Form->Show();
        Pump();
        Grid->SetFocus();
        Pump();
    }
    void TearDown() override {
        if (Form) Form->Free();
        Form = nullptr;
        if (View) View->Free();
        UiTest::TearDown();
    }
    int DataRows() { return Grid->RowCount() - Grid->TitleRowCount(); }
    int CurrentDataRow() { return Grid->Row() - Grid->TitleRowCount(); }
    void AllowRecordMoving() {
        Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghRecordMoving});
        Pump();
    }
    // The middle height of a data row (rows counted from 0 below the titles).
    int RowY(int DataRow) {
        const ui::TRect r = Grid->SingleCellRect(0, Grid->TitleRowCount() + DataRow);
        return (r.Top + r.Bottom) / 2;
    }
    void MouseAt(ui::UINT Msg, int X, int Y) {
        ui::MouseInput(Msg, At(Grid, X, Y));
        Pump();
    }
    void Wheel(bool Down, std::initializer_list<int> Mods) {
        for (int m : Mods) ui::KeyInput(static_cast<uint16_t>(m), true);
        ui::MouseWheelInput(Down ? -120 : 120, At(Grid, 50, 50));
        Pump();
        for (int m : Mods) ui::KeyInput(static_cast<uint16_t>(m), false);
        Pump();
    }

    TViewDataSet* View = nullptr;
    rtl::TOwnedPtr<store::TMemDataSet> Shadow;
    db::TDataSource* Src = nullptr;
    TDBGridEh* Grid = nullptr;
};

}  // namespace gridtest
