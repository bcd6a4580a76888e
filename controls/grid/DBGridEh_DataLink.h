// The data-aware grid's link to its dataset (the field map and the pending edit) and its list of
// selected records.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/editors/ToolCtrlsEh.h"
#include "controls/grid/DBGridEh_Options.h"
#include "controls/grid/GridsEh.h"
#include "framework/db/DB.h"

namespace grid {

using rtl::WideString;

// ---------------------------------------------------------------------------------------------
// Data link and selected records

class TGridDataLinkEh : public db::TDataLink {
    RTL_CLASS(TGridDataLinkEh, db::TDataLink)
public:
    explicit TGridDataLinkEh(TCustomDBGridEh* Grid) : FGrid(Grid) {}
    ~TGridDataLinkEh() override;

    TCustomDBGridEh* Grid() const noexcept { return FGrid; }
    bool AddFieldMapping(const WideString& FieldName);
    void ClearFieldMapping();
    db::TField* MappedField(int Index) const;
    int MappedFieldIndex(int Index) const;
    // Reports the size of FFieldMap, which can differ from FieldMappingCapacity because that value
    // is kept in its own field.
    int FieldMappingCount() const noexcept { return static_cast<int>(FFieldMap.size()); }
    int FieldMappingCapacity() const noexcept { return FFieldMapCapacity; }
    bool SparseMap() const noexcept { return FSparseMap; }
    void SetSparseMap(bool Value) noexcept { FSparseMap = Value; }
    bool UsesDefaultFields() const;
    bool Modified() const noexcept { return FModified; }
    // The cell editor's drop-downs call this right after the link reports Editing and before they
    // write a picked value, so the pending edit is marked as changed.
    void FlagModified() noexcept { FModified = true; }
    // Reads FInUpdateData, a flag kept apart from FModified.
    bool InUpdateData() const noexcept { return FInUpdateData; }
    void Reset();

    void DataEvent(db::TDataEvent Event, intptr_t Info) override;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int Distance) override;
    void EditingChanged() override;
    void FocusControl(db::TField** Field) override;
    void LayoutChanged() override;
    void RecordChanged(db::TField* Field) override;
    void UpdateData() override;

private:
    TCustomDBGridEh* FGrid;
    // Holds one int per mapping, and FieldMappingCount is this vector's size, so the count changes
    // whenever this vector grows or is emptied.
    std::vector<int> FFieldMap;
    int FFieldMapCapacity = 0;
    bool FSparseMap = false;
    bool FModified = false;
    bool FInUpdateData = false;
};

class TBookmarkListEh : public editors::TBMListEh {
    RTL_CLASS(TBookmarkListEh, editors::TBMListEh)
public:
    // Like the data link, this list stores the grid pointer as given and returns it through
    // Grid().
    explicit TBookmarkListEh(TCustomDBGridEh* Grid) : FGrid(Grid) {}
    TCustomDBGridEh* Grid() const noexcept { return FGrid; }

    db::TDataSet* GetDataSet() override;
    void Invalidate() override;
    void SetCurrentRowSelected(bool Value) override;
    void StringsChanged() override;
    void Changed() override;
    void RemoveAll() override;
    // Gives the selection as a TGridRect for this list's grid.
    TGridRect SelectionGridRect();

private:
    TCustomDBGridEh* FGrid;
};

}  // namespace grid
