// A record view in tree mode over a memory dataset, answering the grid's tree questions from
// its own fields.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controls/editors/ToolCtrlsEh.h"
#include "data/store/MemDS.h"
#include "tests/support/memds_fixture.h"

namespace gridtest {

using rtl::AnsiString;
using rtl::WideString;

// A record view in tree mode over a memory dataset: each record's level, children, expanded state
// and, per level, whether a sibling follows ("next" holds one 0 or 1 per level).
class TTreeDataSet : public store::TMemDataSet, public editors::IMemTableEh {
    RTL_CLASS(TTreeDataSet, store::TMemDataSet)
public:
    using store::TMemDataSet::TMemDataSet;
    bool Tree = true;
    // Set while the grid reads another view record (1-based); its values come from Rows.
    int Viewed = 0;
    struct TNode {
        int Level, Kids, Open;
        const char* Next;
    };
    std::vector<TNode> Rows;
    std::vector<std::pair<int, bool>> Toggles;
    std::vector<int> Restores;
    int ToggleResult = 0;
    // While the grid reads another view record, fields read that record from Shadow, a second
    // dataset over the same rows, as a view's own record buffer would give it.
    store::TMemDataSet* Shadow = nullptr;
    bool GetFieldValue(db::TField* Field, void* Dest) override {
        if (Viewed <= 0 || !Shadow) return TMemDataSet::GetFieldValue(Field, Dest);
        Shadow->SetRecNo(Viewed);
        return Shadow->GetFieldValue(Shadow->FieldByNumber(Field->FieldNo()), Dest);
    }
    int Int(const char* Name) {
        if (Viewed > 0 && !Rows.empty()) {
            const TNode& n = Rows[static_cast<size_t>(Viewed - 1)];
            return std::string_view(Name) == "level" ? n.Level : std::string_view(Name) == "kids" ? n.Kids : n.Open;
        }
        return FieldByName(std::string_view(Name))->AsInteger();
    }
    void ScrollToRowPosition(int) override {}
    int ViewActiveRecord() override { return 0; }
    int ViewReserved() override { return 0; }
    int CurrentNodeExpanded() override { return Int("open"); }
    bool CurrentNodeHasChildren() override { return Int("kids") != 0; }
    int CurrentNodeLevel() override { return Int("level"); }
    int CurrentNodeIndex() override { return 0; }
    int RowLinesLevelLimit() override { return -1; }
    // View records count from 0, as the grid's row mapping takes them.
    int ViewCurrentRecord() override { return RecNo() - 1; }
    int RowToRecordIndex(int Row) override { return Row; }
    int ViewRecordCount() override { return RecordCount(); }
    bool TreeViewMode() override { return Tree; }
    bool LevelHasNextSibling(int Level) override {
        const AnsiString next = FieldByName(std::string_view("next"))->AsString();
        return Level >= 1 && Level <= static_cast<int>(next.size()) && next[static_cast<size_t>(Level - 1)] == '1';
    }
    void RestoreCurrentRecord(int Record) override { Restores.push_back(Record); }
    int ToggleNode(int Record, bool Expand) override {
        Toggles.push_back({Record, Expand});
        return ToggleResult;
    }
    editors::IMemTableDataFieldValueListEh* FieldValueList(const WideString&) override { return nullptr; }
    int SearchText(const WideString&, int, bool, int) override { return -1; }
    void SetViewActiveRecord(int Record) override { Viewed = Record + 1; }
    rtl::TObject* RestoreViewActiveRecord() override {
        Viewed = 0;
        return nullptr;
    }
    void RegisterGrid(rtl::TComponent*) override {}
    void UnregisterGrid(rtl::TComponent*) override {}
};

// The columns a tree node row holds, in the order TreeNode gives them.
inline std::vector<memdstest::TCol> TreeColumns() {
    return {{u"name", store::mdtString, 21, 20},
            {u"level", store::mdtInt32, 4},
            {u"kids", store::mdtInt32, 4},
            {u"open", store::mdtInt32, 4},
            {u"next", store::mdtString, 5, 4}};
}

inline std::vector<rtl::Variant> TreeNode(const char* Name, int Level, int Kids, int Open, const char* Next) {
    using rtl::Variant;
    return {Variant(AnsiString(Name)), Variant(Level), Variant(Kids), Variant(Open), Variant(AnsiString(Next))};
}

// A, expanded, with its children A1 and A2, then B.
inline std::vector<std::vector<rtl::Variant>> FourNodeTree() {
    return {TreeNode("A", 1, 1, 1, "1"), TreeNode("A1", 2, 0, 0, "11"), TreeNode("A2", 2, 0, 0, "10"),
            TreeNode("B", 1, 0, 0, "0")};
}

// Opens a memory dataset (a tree view or its shadow) on node rows.
inline void OpenOnNodes(store::TMemDataSet* DataSet, const std::vector<std::vector<rtl::Variant>>& Nodes) {
    DataSet->SetIRecordSet(std::unique_ptr<store::TData>(new memdstest::TRowStore(TreeColumns(), Nodes)));
    DataSet->Open();
}

}  // namespace gridtest
