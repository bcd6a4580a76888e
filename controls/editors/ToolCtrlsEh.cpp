/*
 * Dataset helpers for the editors. TDataLinkEh passes each data event on to its OnDataEvent
 * handler, and TDatasetFieldValueListEh uses that handler to mark its cached list of a field's
 * distinct texts obsolete, rebuilding it by a full dataset scan on the next GetValues. A field
 * name or data source change also marks the list obsolete. Free routines split ';'-separated cell
 * texts, look up fields from a name list, assign or clear field values, and compare Variants for
 * key matching while turning any comparison error into false.
 */
#include "controls/editors/ToolCtrlsEh.h"

#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"

namespace editors {

// ---------------------------------------------------------------------------------------------
// TDataLinkEh

void TDataLinkEh::DataEvent(db::TDataEvent Event, intptr_t Info) {
    // The base link handles the event first, so the handler sees the link in its updated state.
    db::TDataLink::DataEvent(Event, Info);
    if (OnDataEvent) OnDataEvent(Event, Info);
}

// ---------------------------------------------------------------------------------------------
// TDatasetFieldValueListEh

TDatasetFieldValueListEh::TDatasetFieldValueListEh()
    : FValues(rtl::Create<rtl::TStringList>()), FDataLink(rtl::Create<TDataLinkEh>()) {
    // A sorted list that ignores duplicates keeps each distinct text once, in order.
    FValues->SetSorted(true);
    FValues->SetDuplicates(rtl::dupIgnore);
    FDataLink->OnDataEvent = [this](db::TDataEvent Event, intptr_t Info) { DataSetEvent(Event, Info); };
}

TDatasetFieldValueListEh::~TDatasetFieldValueListEh() {
    // The handler is cleared before detaching, so an event raised while detaching does not reach
    // an object that is being destroyed.
    FDataLink->OnDataEvent = nullptr;
    FDataLink->SetDataSource(nullptr);
}

void TDatasetFieldValueListEh::SetFieldName(const WideString& Value) {
    if (Value == FFieldName) return;
    FFieldName = Value;
    FObsolete = true;
}

void TDatasetFieldValueListEh::AssignDataSource(db::TDataSource* Value) {
    if (Value == FDataLink->DataSource()) return;
    FDataLink->SetDataSource(Value);
    FObsolete = true;
}

void TDatasetFieldValueListEh::DataSetEvent(db::TDataEvent Event, intptr_t /*Info*/) {
    // Only changes that can alter the records or fields invalidate the list; other events leave it
    // as it is.
    if (Event == db::deDataSetChange || Event == db::dePropertyChange || Event == db::deFieldListChange)
        FObsolete = true;
}

rtl::TStrings* TDatasetFieldValueListEh::GetValues() {
    if (!FObsolete) return FValues.get();
    // The list is emptied even when it cannot be rebuilt, so a missing field or an inactive link
    // yields an empty list.
    FValues->Clear();
    db::TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    db::TField* field = ds ? ds->FindField(FFieldName) : nullptr;
    // Moving off a record being edited would post it: leave the list obsolete until browsing.
    if (!field || ds->State() != db::dsBrowse) return FValues.get();
    // Other controls on the dataset keep their record: the scan comes back to it.
    db::TBookmark saved = ds->Bookmark();
    {
        rtl::TControlsDisabled<db::TDataSet> noControls(ds);
        ds->First();
        while (!ds->Eof()) {
            FValues->Add(field->AsString());
            ds->Next();
        }
        // The saved record is restored before the guard's scope ends, and only when the bookmark
        // is still valid.
        if (!saved.empty() && ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
    }
    FObsolete = false;
    return FValues.get();
}

// ---------------------------------------------------------------------------------------------
// Cell texts

namespace {
bool IsControlChar(char c) { return c >= '\x01' && c <= '\x1F'; }
}  // namespace

void SetCellsStrings(rtl::TStrings* List, const AnsiString& Text) {
    // A NUL ends the text, as it would end the buffer the text came from.
    const std::string_view s(Text.c_str());
    rtl::TUpdateLock<rtl::TStrings> lock(List);
    List->Clear();
    size_t p = 0;
    while (p < s.size() && static_cast<unsigned char>(s[p]) <= ' ') ++p;
    while (p < s.size()) {
        AnsiString item;
        if (s[p] == '"') {
            // A quoted item may hold ';', so a"b;c";d splits into a, b;c and d.
            item = rtl::AnsiExtractQuotedStr(s, p, '"');
        } else {
            size_t start = p;
            while (p < s.size() && static_cast<unsigned char>(s[p]) >= ' ' && s[p] != ';') ++p;
            item.assign(s.substr(start, p - start));
        }
        List->Add(item);
        while (p < s.size() && IsControlChar(s[p])) ++p;
        if (p < s.size() && s[p] == ';') {
            ++p;
            while (p < s.size() && IsControlChar(s[p])) ++p;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Field lists

void CollectFieldsByNames(std::vector<db::TField*>* List, db::TDataSet* DataSet, rtl::TComponent* Component,
                          const WideString& Names) {
    size_t pos = 0;
    while (pos < Names.size()) {
        WideString name = db::ExtractFieldName(Names, pos);
        if (name.empty()) continue;
        db::TField* field = db::GetFieldProperty(DataSet, Component, name);
        if (List) List->push_back(field);
    }
}

void GetFieldsArrayByNames(db::TDataSet* DataSet, rtl::TComponent* Control, const WideString& Names,
                           TFieldsArrEh& Fields) {
    TFieldsArrEh list;
    CollectFieldsByNames(&list, DataSet, Control, Names);
    Fields = std::move(list);
}

void SetFieldsValue(db::TDataSet* DataSet, const WideString& Names, const Variant& Value) {
    // Null is not Empty, so only a true Null clears the fields; any other value, Empty included,
    // goes to the dataset.
    if (VariantValuesEqual(Value, Variant::Null())) {
        std::vector<db::TField*> fields;
        DataSet->GetFieldList(fields, Names);
        for (db::TField* f : fields) f->Clear();
    } else {
        DataSet->SetFieldValues(Names, Value);
    }
}

// ---------------------------------------------------------------------------------------------
// Variant equality

bool VariantValuesEqual(const Variant& V1, const Variant& V2) {
    try {
        const bool a1 = V1.IsArray(), a2 = V2.IsArray();
        // An array never equals a scalar.
        if (a1 != a2) return false;
        if (a1) {
            // Arrays of another shape have no equality of their own: they differ.
            if (rtl::VarArrayDimCount(V1) != rtl::VarArrayDimCount(V2) || V1.ArrayLowBound() != V2.ArrayLowBound() ||
                V1.ArrayHighBound() != V2.ArrayHighBound() || V1.ArrayCount() == 0)
                return false;
            for (int i = V1.ArrayLowBound(); i <= V1.ArrayHighBound(); ++i)
                if (!(V1.GetElement(i) == V2.GetElement(i))) return false;
            return true;
        }
        if (V1.IsEmpty() != V2.IsEmpty()) return false;
        // Two Empty values are equal without comparing them further.
        if (V1.IsEmpty()) return true;
        return V1 == V2;
    } catch (...) {
        // Values the variant cannot compare with each other count as different.
        return false;
    }
}

}  // namespace editors
