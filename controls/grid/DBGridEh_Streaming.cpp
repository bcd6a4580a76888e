// The grid's columns in a form stream: the "Columns" property and the properties of each column.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>

#include "controls/grid/DBGridEh.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/Text.h"

namespace grid {

namespace {

// Wraps one integer property as a reader/writer pair for the filer. The value travels as int64_t,
// so each setter narrows it and checks its range itself. Stored is worked out by the caller when
// the property is defined, not when it is written, and becomes DefineProperty's last argument,
// which decides whether the writer callback runs.
void DefineInt(rtl::TFiler* F, const char* Name, std::function<int64_t()> Get, std::function<void(int64_t)> Set,
               bool Stored) {
    // Get and Set are captured by value, so the callbacks hold their own copies instead of
    // referring to this function's parameters.
    F->DefineProperty(
        Name, [Set](rtl::TReader& R) { Set(R.ReadInteger()); }, [Get](rtl::TWriter& W) { W.WriteInteger(Get()); },
        Stored);
}

// The boolean counterpart of DefineInt, with the same capture and Stored rules.
void DefineBool(rtl::TFiler* F, const char* Name, std::function<bool()> Get, std::function<void(bool)> Set,
                bool Stored) {
    F->DefineProperty(
        Name, [Set](rtl::TReader& R) { Set(R.ReadBoolean()); }, [Get](rtl::TWriter& W) { W.WriteBoolean(Get()); },
        Stored);
}

// The text counterpart of DefineInt. Callers that keep wide strings convert them through UTF-8 in
// their own Get and Set, for example FieldName and the filter field names.
void DefineText(rtl::TFiler* F, const char* Name, std::function<AnsiString()> Get,
                std::function<void(const AnsiString&)> Set, bool Stored) {
    F->DefineProperty(
        Name, [Set](rtl::TReader& R) { Set(R.ReadString()); }, [Get](rtl::TWriter& W) { W.WriteString(Get()); },
        Stored);
}

// A font given to its owner, part by part. Reading a part that equals the followed font changes
// nothing, so Given marks the font its owner's own once any part is read.
void DefineFont(rtl::TFiler* F, const AnsiString& Prefix, ui::TFont* Font, bool Stored,
                const std::function<void()>& Given = {}) {
    // Every setter below can call given() without a check. Calling an empty std::function directly
    // would throw bad_function_call, so a font without a Given hook needs this wrapper.
    auto given = [Given] {
        if (Given) Given();
    };
    // The five parts share one prefix. For example, Prefix "Title.Font." gives "Title.Font.Name",
    // "Title.Font.Height", "Title.Font.Color", "Title.Font.Style" and "Title.Font.Charset".
    F->DefineProperty(
        Prefix + "Name",
        [Font, given](rtl::TReader& R) {
            // The part is set before given() runs, so the owner's hook already finds the new value
            // in the font.
            Font->SetName(R.ReadString());
            given();
        },
        [Font](rtl::TWriter& W) { W.WriteString(Font->Name()); }, Stored);
    // Height is kept as an int. A value read from the stream is narrowed without a range check.
    DefineInt(
        F, (Prefix + "Height").c_str(), [Font] { return Font->Height(); },
        [Font, given](int64_t V) {
            Font->SetHeight(static_cast<int>(V));
            given();
        },
        Stored);
    DefineInt(
        F, (Prefix + "Color").c_str(), [Font] { return Font->Color(); },
        [Font, given](int64_t V) {
            Font->SetColor(static_cast<ui::TColor>(V));
            given();
        },
        Stored);
    // The style goes as its bit set. On reading, a negative value or one above 15 sets a bit
    // outside the four the check allows, and it is rejected before the font is touched.
    DefineInt(
        F, (Prefix + "Style").c_str(), [Font] { return static_cast<int64_t>(Font->Style().Bits()); },
        [Font, given](int64_t V) {
            if (V < 0 || V > 15) throw rtl::EReadError("Invalid property value");
            Font->SetStyle(ui::TFontStyles::FromBits(static_cast<uint64_t>(V)));
            given();
        },
        Stored);
    DefineInt(
        F, (Prefix + "Charset").c_str(), [Font] { return Font->Charset(); },
        [Font, given](int64_t V) {
            // The charset must fit in one byte. For example, 256 or -1 throws EReadError, and the
            // font keeps its old charset.
            if (V < 0 || V > 255) throw rtl::EReadError("Invalid property value");
            Font->SetCharset(static_cast<ui::TFontCharset>(V));
            given();
        },
        Stored);
}

using rtl::DefineReference;

// Alt+Del, as a special row comes.
constexpr ui::TShortCut NewSpecRowShortCut = 32814;

// A special row of a drop-down list. Its key value goes as a number or a text; a key of another
// kind has no form in the stream and is not written.
void DefineSpecRow(rtl::TFiler* F, const AnsiString& Prefix, editors::TSpecRowEh* Row) {
    // Builds each full property name. For example, Prefix "DropDownSpecRow." with "Color" gives
    // "DropDownSpecRow.Color".
    const auto name = [&Prefix](const char* N) { return Prefix + N; };
    DefineText(
        F, name("CellsText").c_str(), [Row] { return Row->CellsText(); },
        [Row](const AnsiString& V) { Row->SetCellsText(V); }, !Row->CellsText().empty());
    // Written only when the row reports its colour as assigned, so a row that follows its default
    // colour still follows it after being read back.
    DefineInt(
        F, name("Color").c_str(), [Row] { return Row->Color(); },
        [Row](int64_t V) { Row->SetColor(static_cast<ui::TColor>(V)); }, Row->ColorAssigned());
    // There is no Given hook here: reading a font part only changes the row's font.
    DefineFont(F, name("Font."), Row->Font(), Row->FontAssigned());
    // Written only when the shortcut differs from NewSpecRowShortCut. On reading, anything outside
    // 0..65535 is rejected.
    DefineInt(
        F, name("ShortCut").c_str(), [Row] { return Row->ShortCut(); },
        [Row](int64_t V) {
            if (V < 0 || V > 0xFFFF) throw rtl::EReadError("Invalid property value");
            Row->SetShortCut(static_cast<ui::TShortCut>(V));
        },
        Row->ShortCut() != NewSpecRowShortCut);
    // Written only when false, so true is the value a missing entry leaves in place.
    DefineBool(
        F, name("ShowIfNotInKeyList").c_str(), [Row] { return Row->ShowIfNotInKeyList(); },
        [Row](bool V) { Row->SetShowIfNotInKeyList(V); }, !Row->ShowIfNotInKeyList());
    // The variant's kind is taken once, at definition time. It serves both the Stored flag and the
    // writer's choice between integer and text.
    const Variant& value = Row->Value();
    const rtl::TVarType type = value.VType();
    // Every integer variant kind counts as a number, including unsigned ones. All of them are
    // written through AsInt64.
    const bool number = type == rtl::varSmallint || type == rtl::varInteger || type == rtl::varShortInt ||
                        type == rtl::varByte || type == rtl::varWord || type == rtl::varLongWord ||
                        type == rtl::varInt64;
    const bool text = type == rtl::varString || type == rtl::varOleStr;
    F->DefineProperty(
        name("Value"),
        [Row](rtl::TReader& R) {
            // The reader picks by the kind of the next stream value, not by what the row held
            // before. For example, 42 comes back as an int variant and 5000000000 as a long long,
            // so a key written from a varByte reads back as an int.
            if (R.NextValue() == rtl::TValueType::vaInt) {
                const int64_t v = R.ReadInteger();
                if (v >= INT32_MIN && v <= INT32_MAX)
                    Row->SetValue(Variant(static_cast<int>(v)));
                else
                    Row->SetValue(Variant(static_cast<long long>(v)));
            } else {
                // Any non-integer value in the stream is read as a string and stored as a text
                // variant.
                Row->SetValue(Variant(R.ReadString()));
            }
        },
        [Row, number](rtl::TWriter& W) {
            // number was fixed when the property was defined, so the writer chooses the form
            // matching the Stored check.
            if (number)
                W.WriteInteger(Row->Value().AsInt64());
            else
                W.WriteString(Row->Value().AsAnsiString());
        },
        number || text);
    // Written only when the row is visible, so false is the value a missing entry leaves in place.
    DefineBool(
        F, name("Visible").c_str(), [Row] { return Row->Visible(); }, [Row](bool V) { Row->SetVisible(V); },
        Row->Visible());
}

// An enumeration written as its ordinal; a value outside First..Last is a damaged stream.
template <class E>
void DefineEnum(rtl::TFiler* F, const AnsiString& Name, E First, E Last, std::function<E()> Get,
                std::function<void(E)> Set, bool Stored) {
    // Stored as its ordinal through DefineInt. For example, for TTextLayout an ordinal past
    // tlBottom throws EReadError before Set is called.
    DefineInt(
        F, Name.c_str(), [Get] { return static_cast<int64_t>(Get()); },
        [First, Last, Set](int64_t V) {
            if (V < First || V > Last) throw rtl::EReadError("Invalid property value");
            Set(static_cast<E>(V));
        },
        Stored);
}

// The defaults a grid gives its columns. Made is the object to compare when writing (none: nothing
// is written); Make gives the object to read into. A grid's own title defaults are written even at
// their plain values (TitleAlways), unless they equal its ancestor's; a drop-down grid made on demand
// writes only what differs, so that making it leaves the form as it was.
void DefineColumnDefValues(rtl::TFiler* F, const AnsiString& Prefix, TColumnDefValuesEh* Made,
                           std::function<TColumnDefValuesEh*()> Make, bool TitleAlways,
                           const TColumnTitleDefValuesEh* AncestorTitle = nullptr) {
    // The prefix joins each name, for example "ColumnDefValues.Layout" or
    // "DropDownBox.ColumnDefValues.Layout".
    const auto name = [&Prefix](const char* N) { return Prefix + N; };
    // Getters read from Made and setters go through Make(), so reading can create the target while
    // writing never does. Each of these flags is written only when Made exists and the flag is
    // true.
    const auto defineBool = [&](const char* N, bool (TColumnDefValuesEh::*Get)() const,
                                void (TColumnDefValuesEh::*Set)(bool)) {
        DefineBool(
            F, name(N).c_str(), [Made, Get] { return (Made->*Get)(); }, [Make, Set](bool V) { (Make()->*Set)(V); },
            Made && (Made->*Get)());
    };
    defineBool("AlwaysShowEditButton", &TColumnDefValuesEh::AlwaysShowEditButton,
               &TColumnDefValuesEh::SetAlwaysShowEditButton);
    defineBool("AutoDropDown", &TColumnDefValuesEh::AutoDropDown, &TColumnDefValuesEh::SetAutoDropDown);
    defineBool("DblClickNextVal", &TColumnDefValuesEh::DblClickNextVal, &TColumnDefValuesEh::SetDblClickNextVal);
    defineBool("DropDownShowTitles", &TColumnDefValuesEh::DropDownShowTitles,
               &TColumnDefValuesEh::SetDropDownShowTitles);
    defineBool("DropDownSizing", &TColumnDefValuesEh::DropDownSizing, &TColumnDefValuesEh::SetDropDownSizing);
    defineBool("EndEllipsis", &TColumnDefValuesEh::EndEllipsis, &TColumnDefValuesEh::SetEndEllipsis);
    // The footer tooltip flag sits on a sub-object, so it is defined by hand with the same rule:
    // Made present and the flag true.
    DefineBool(
        F, name("Footer.ToolTips").c_str(), [Made] { return Made->Footer()->ToolTips(); },
        [Make](bool V) { Make()->Footer()->SetToolTips(V); }, Made && Made->Footer()->ToolTips());
    defineBool("HighlightRequired", &TColumnDefValuesEh::HighlightRequired, &TColumnDefValuesEh::SetHighlightRequired);
    // Written only when the layout is not tlTop.
    DefineEnum<TTextLayout>(
        F, name("Layout"), editors::tlTop, editors::tlBottom, [Made] { return Made->Layout(); },
        [Make](TTextLayout V) { Make()->SetLayout(V); }, Made && Made->Layout() != editors::tlTop);
    // title is null when there is no Made. Every Stored flag for the title parts below requires
    // title, so no getter that reads title runs in that case.
    TColumnTitleDefValuesEh* title = Made ? Made->Title() : nullptr;
    // Alignment and colour, given the value they would derive, go on deriving it once read back.
    bool alignmentStored = false, colorStored = false;
    // Only a writer works out the values alignment and colour would derive. The expected alignment
    // is taCenter when the grid uses multi-title, otherwise taLeftJustify. The expected colour is
    // the grid's FixedColor, or clBtnFace without a grid. For example, a title colour assigned as
    // the grid's fixed colour is not written.
    if (title && dynamic_cast<rtl::TWriter*>(F)) {
        TCustomDBGridEh* g = Made->Grid();
        alignmentStored = title->AlignmentAssigned() &&
                          title->Alignment() != (g && g->UseMultiTitle() ? db::taCenter : db::taLeftJustify);
        colorStored = title->ColorAssigned() && title->Color() != (g ? g->FixedColor() : ui::clBtnFace);
    }
    DefineEnum<TAlignment>(
        F, name("Title.Alignment"), db::taLeftJustify, db::taCenter, [title] { return title->Alignment(); },
        [Make](TAlignment V) { Make()->Title()->SetAlignment(V); }, alignmentStored);
    DefineInt(
        F, name("Title.Color").c_str(), [title] { return title->Color(); },
        [Make](int64_t V) { Make()->Title()->SetColor(static_cast<ui::TColor>(V)); }, colorStored);
    // Called only with a title to write from.
    const auto titleStored = [&](auto Value, auto Plain, auto AncestorValue) {
        // Without TitleAlways (the drop-down grid), a part is written only when it differs from
        // its plain value. With TitleAlways and no ancestor it is always written, for example
        // TitleButton false. With an ancestor it is written only when it differs from the
        // ancestor's value.
        if (!TitleAlways) return Value != Plain;
        return !AncestorTitle || Value != AncestorValue;
    };
    const TColumnTitleDefValuesEh* anc = AncestorTitle;
    // The ancestor fallback (anc && ...) only matters when AncestorTitle is set. Otherwise
    // titleStored has already returned before comparing with it.
    DefineBool(
        F, name("Title.EndEllipsis").c_str(), [title] { return title->EndEllipsis(); },
        [Make](bool V) { Make()->Title()->SetEndEllipsis(V); },
        title && titleStored(title->EndEllipsis(), false, anc && anc->EndEllipsis()));
    DefineEnum<TTextOrientationEh>(
        F, name("Title.Orientation"), tohHorizontal, tohVertical, [title] { return title->Orientation(); },
        [Make](TTextOrientationEh V) { Make()->Title()->SetOrientation(V); },
        title && titleStored(title->Orientation(), tohHorizontal, anc ? anc->Orientation() : tohHorizontal));
    DefineBool(
        F, name("Title.TitleButton").c_str(), [title] { return title->TitleButton(); },
        [Make](bool V) { Make()->Title()->SetTitleButton(V); },
        title && titleStored(title->TitleButton(), false, anc && anc->TitleButton()));
    DefineBool(
        F, name("Title.ToolTips").c_str(), [title] { return title->ToolTips(); },
        [Make](bool V) { Make()->Title()->SetToolTips(V); },
        title && titleStored(title->ToolTips(), false, anc && anc->ToolTips()));
    // Plain ToolTips flag, written under the same Made-and-true rule as the other flags.
    defineBool("ToolTips", &TColumnDefValuesEh::ToolTips, &TColumnDefValuesEh::SetToolTips);
}

// A title value given is written unless it is the one the title would derive from the grid's
// defaults or the field: read back, the title goes on following them.
void DefineTitle(rtl::TFiler* F, TColumnEh* C) {
    TColumnTitleEh* title = C->Title();
    // The assigned set is copied once, when the properties are defined. The Stored flags below are
    // all worked out from this snapshot.
    const TColumnEhValues assigned = C->AssignedValues();
    const auto Assigned = [assigned](TColumnEhValue V) { return assigned.Contains(V); };
    // The grid's title defaults, which every comparison falls back to. A column without a grid
    // compares with taLeftJustify, clBtnFace, false and tohHorizontal instead.
    TColumnTitleDefValuesEh* defs = C->Grid() ? C->Grid()->ColumnDefValues()->Title() : nullptr;
    bool captionStored = false;
    // Only a writer compares the caption, because that means looking up the field. The caption is
    // measured against the field's DisplayName, or the FieldName when there is no field. For
    // example, an assigned caption equal to the display name is not written.
    if (dynamic_cast<rtl::TWriter*>(F) && Assigned(cvTitleCaption)) {
        db::TField* field = C->Field();
        captionStored = title->Caption() != rtl::WideToAnsi(field ? field->DisplayName() : C->FieldName());
    }
    DefineText(
        F, "Title.Caption", [title] { return title->Caption(); },
        [title](const AnsiString& V) { title->SetCaption(V); }, captionStored);
    DefineEnum<TAlignment>(
        F, "Title.Alignment", db::taLeftJustify, db::taCenter, [title] { return title->Alignment(); },
        [title](TAlignment V) { title->SetAlignment(V); },
        Assigned(cvTitleAlignment) && title->Alignment() != (defs ? defs->Alignment() : db::taLeftJustify));
    DefineInt(
        F, "Title.Color", [title] { return title->Color(); },
        [title](int64_t V) { title->SetColor(static_cast<ui::TColor>(V)); },
        Assigned(cvTitleColor) && title->Color() != (defs ? defs->Color() : ui::clBtnFace));
    DefineBool(
        F, "Title.EndEllipsis", [title] { return title->EndEllipsis(); }, [title](bool V) { title->SetEndEllipsis(V); },
        Assigned(cvTitleEndEllipsis) && title->EndEllipsis() != (defs && defs->EndEllipsis()));
    // The Given hook passes the title's own font back to SetFont. After any part is read, the font
    // then counts as the title's own even if it equals the font it followed.
    DefineFont(F, "Title.Font.", title->Font(), Assigned(cvTitleFont), [title] { title->SetFont(title->Font()); });
    DefineText(
        F, "Title.Hint", [title] { return title->Hint(); }, [title](const AnsiString& V) { title->SetHint(V); },
        !title->Hint().empty());
    // -1 is the value that is not written. A value read outside the int range is rejected rather
    // than truncated.
    DefineInt(
        F, "Title.ImageIndex", [title] { return title->ImageIndex(); },
        [title](int64_t V) {
            if (V < INT32_MIN || V > INT32_MAX) throw rtl::EReadError("Invalid property value");
            title->SetImageIndex(static_cast<int>(V));
        },
        title->ImageIndex() != -1);
    DefineEnum<TTextOrientationEh>(
        F, "Title.Orientation", tohHorizontal, tohVertical, [title] { return title->Orientation(); },
        [title](TTextOrientationEh V) { title->SetOrientation(V); },
        Assigned(cvTitleOrientation) && title->Orientation() != (defs ? defs->Orientation() : tohHorizontal));
    // Read while the columns are being read, marker and index are taken as they stand; the grid
    // lists the sort-marked columns from the indexes once the columns are in.
    DefineInt(
        F, "Title.SortIndex", [title] { return title->SortIndex(); },
        [title](int64_t V) {
            // A negative sort index is rejected. 0 is the unwritten value.
            if (V < 0 || V > INT32_MAX) throw rtl::EReadError("Invalid property value");
            title->SetSortIndex(static_cast<int>(V));
        },
        title->SortIndex() != 0);
    // Written only when the title carries a sort marker. The ordinal is checked against
    // smNoneEh..smUpEh.
    DefineEnum<TSortMarkerEh>(
        F, "Title.SortMarker", smNoneEh, smUpEh, [title] { return title->SortMarker(); },
        [title](TSortMarkerEh V) { title->SetSortMarker(V); }, title->SortMarker() != smNoneEh);
    // (defs && ...) gives false when there are no grid defaults, so without a grid an assigned
    // true is the value that gets written.
    DefineBool(
        F, "Title.TitleButton", [title] { return title->TitleButton(); }, [title](bool V) { title->SetTitleButton(V); },
        Assigned(cvTitleButton) && title->TitleButton() != (defs && defs->TitleButton()));
    DefineBool(
        F, "Title.ToolTips", [title] { return title->ToolTips(); }, [title](bool V) { title->SetToolTips(V); },
        Assigned(cvTitleToolTips) && title->ToolTips() != (defs && defs->ToolTips()));
}

// The column's filter settings. The three field names go as UTF-8 text, and the list source goes
// as a component reference.
void DefineFilter(rtl::TFiler* F, TColumnEh* C, rtl::TComponent* Form) {
    TSTColumnFilterEh* filter = C->STFilter();
    // Names are written as UTF-8 text and converted back to wide strings on reading. Each is
    // written only when non-empty.
    const auto defineName = [&](const char* Name, const WideString& (TSTColumnFilterEh::*Get)() const,
                                void (TSTColumnFilterEh::*Set)(const WideString&)) {
        DefineText(
            F, Name, [filter, Get] { return AnsiString(rtl::WideToUTF8((filter->*Get)())); },
            [filter, Set](const AnsiString& V) { (filter->*Set)(rtl::UTF8ToWide(std::string_view(V))); },
            !(filter->*Get)().empty());
    };
    defineName("STFilter.DataField", &TSTColumnFilterEh::DataField, &TSTColumnFilterEh::SetDataField);
    defineName("STFilter.KeyField", &TSTColumnFilterEh::KeyField, &TSTColumnFilterEh::SetKeyField);
    defineName("STFilter.ListField", &TSTColumnFilterEh::ListField, &TSTColumnFilterEh::SetListField);
    // The list source is resolved against Form, the grid's owner passed in by
    // TColumnEh::DefineProperties.
    DefineReference<db::TDataSource>(F, "STFilter.ListSource", Form, filter->ListSource(),
                                     [filter](db::TDataSource* V) { filter->SetListSource(V); });
    // Written only when the filter is hidden, so a missing entry leaves it visible.
    DefineBool(
        F, "STFilter.Visible", [filter] { return filter->Visible(); }, [filter](bool V) { filter->SetVisible(V); },
        !filter->Visible());
}

// What the box keeps itself, and the settings of the drop-down grid it reaches. A grid not made yet
// holds only defaults: nothing of it is written, and only a value read makes it.
void DefineDropDownBox(rtl::TFiler* F, TColumnEh* C, rtl::TComponent* Form) {
    TColumnDropDownBoxEh* box = C->DropDownBox();
    // made is null unless the lookup grid already exists, so writing and the Stored checks never
    // create it. Only make(), called from a reader, reaches C->LookupGrid() and can create it.
    TDBLookupGridEh* made = C->LookupGridMade() ? C->LookupGrid() : nullptr;
    const auto make = [C] { return C->LookupGrid(); };
    // Written only when false, so true is the value a missing entry leaves in place.
    DefineBool(
        F, "DropDownBox.AutoFitColWidths", [box] { return box->AutoFitColWidths; },
        [box](bool V) { box->AutoFitColWidths = V; }, !box->AutoFitColWidths);
    // TitleAlways is false, so the drop-down grid's title defaults are written only where they
    // differ from their plain values.
    DefineColumnDefValues(
        F, "DropDownBox.ColumnDefValues.", made ? made->ColumnDefValues() : nullptr,
        [make] { return make()->ColumnDefValues(); }, false);
    // The drop-down grid's columns are written only when it exists and has persistent columns.
    F->DefineProperty(
        "DropDownBox.Columns", [make](rtl::TReader& R) { R.ReadCollection(make()->Columns()); },
        [made](rtl::TWriter& W) { W.WriteCollection(made->Columns()); },
        made && made->Columns()->HasPersistentColumns());
    DefineReference<db::TDataSource>(F, "DropDownBox.ListSource", Form, box->ListSource(),
                                     [box](db::TDataSource* V) { box->SetListSource(V); });
    // dlgColLinesEh alone is the option set that is not written.
    constexpr TDBLookupGridEhOptions defaultOptions{dlgColLinesEh};
    // The mask of every option the reader accepts. For example, a stored value with any bit
    // outside these five options, or a negative value, throws EReadError before make() is called,
    // so a damaged value does not create the grid.
    constexpr uint64_t allOptions = TDBLookupGridEhOptions{dlgColumnResizeEh, dlgColLinesEh, dlgRowLinesEh,
                                                           dlgAutoSortMarkingEh, dlgMultiSortMarkingEh}
                                        .Bits();
    DefineInt(
        F, "DropDownBox.Options", [made] { return static_cast<int64_t>(made->LookupOptions().Bits()); },
        [make](int64_t V) {
            if (V < 0 || (static_cast<uint64_t>(V) & ~allOptions) != 0) throw rtl::EReadError("Invalid property value");
            make()->SetLookupOptions(TDBLookupGridEhOptions::FromBits(static_cast<uint64_t>(V)));
        },
        made && made->LookupOptions() != defaultOptions);
    // Written only when the grid exists and sorts locally.
    DefineBool(
        F, "DropDownBox.SortLocal", [made] { return made->SortLocal(); }, [make](bool V) { make()->SetSortLocal(V); },
        made && made->SortLocal());
    // Written only when true, so false is the value a missing entry leaves in place.
    DefineBool(
        F, "DropDownBox.UseMultiTitle", [box] { return box->UseMultiTitle; }, [box](bool V) { box->UseMultiTitle = V; },
        box->UseMultiTitle);
}

// The bytes a collection writes: two collections that write the same are equal.
std::vector<uint8_t> CollectionBytes(rtl::TCollection* C) {
    // Writes the collection into a memory stream and returns its bytes. The grid compares its
    // columns with its ancestor's this way.
    rtl::TMemoryStream s;
    rtl::TWriter w(s);
    w.WriteCollection(C);
    const auto* p = static_cast<const uint8_t*>(s.Memory());
    return std::vector<uint8_t>(p, p + s.Size());
}

}  // namespace

// The base item properties come first. The column's own parts follow in a fixed order, ending with
// the title, the filter and the drop-down box.
void TColumnEh::DefineProperties(rtl::TFiler* F) {
    rtl::TCollectionItem::DefineProperties(F);
    // Set for a writer only. The Stored checks that look up the field or the grid defaults run
    // only in that case, and also decide whether the pick list and key list are offered at all.
    const bool writing = dynamic_cast<rtl::TWriter*>(F) != nullptr;
    // Kept wide in the column, written as UTF-8 text, and written only when non-empty.
    DefineText(
        F, "FieldName", [this] { return AnsiString(rtl::WideToUTF8(FFieldName)); },
        [this](const AnsiString& V) { SetFieldName(rtl::UTF8ToWide(std::string_view(V))); }, !FFieldName.empty());
    // A value given is written unless it is the one the column would derive anyway: read back, the
    // column then goes on following its source. Deriving looks the field up, so only a writer asks.
    bool widthStored = false, colorStored = false, alignmentStored = false, readOnlyStored = false,
         wordWrapStored = false;
    if (writing) {
        TCustomDBGridEh* g = Grid();
        db::TField* field = Field();
        // The width is written when assigned and different from DefaultWidth(). A width that was
        // given but equals the derived one stays unwritten and goes on being derived.
        widthStored = Assigned(cvWidth) && FWidth != DefaultWidth();
        // Without a grid, the colour is compared with clWindow.
        colorStored = Assigned(cvColor) && FColor != (g ? g->Color() : ui::clWindow);
        alignmentStored = Assigned(cvAlignment) && FAlignment != (field ? field->Alignment() : db::taLeftJustify);
        // The derived value is true when the grid or the field is read-only. For example, on a
        // read-only grid an assigned ReadOnly true is not written, but an assigned false is.
        readOnlyStored = Assigned(cvReadOnly) && FReadOnly != ((g && g->ReadOnly()) || (field && field->ReadOnly()));
        wordWrapStored = Assigned(cvWordWrap) && FWordWrap != DefaultWordWrap();
    }
    DefineInt(
        F, "Width", [this] { return Width(); }, [this](int64_t V) { SetWidth(static_cast<int>(V)); }, widthStored);
    // Written only when the column is hidden.
    DefineBool(
        F, "Visible", [this] { return Visible(); }, [this](bool V) { SetVisible(V); }, !FVisible);
    DefineInt(
        F, "Color", [this] { return Color(); }, [this](int64_t V) { SetColor(static_cast<ui::TColor>(V)); },
        colorStored);
    DefineInt(
        F, "Alignment", [this] { return static_cast<int64_t>(Alignment()); },
        [this](int64_t V) {
            // The ordinal must lie in taLeftJustify..taCenter. Anything else throws before
            // SetAlignment is called.
            if (V < db::taLeftJustify || V > db::taCenter) throw rtl::EReadError("Invalid property value");
            SetAlignment(static_cast<TAlignment>(V));
        },
        alignmentStored);
    DefineBool(
        F, "ReadOnly", [this] { return ReadOnly(); }, [this](bool V) { SetReadOnly(V); }, readOnlyStored);
    // The Given hook makes any part read mark the column's font as its own, the same way the title
    // font is handled.
    DefineFont(F, "Font.", FFont.get(), Assigned(cvFont), [this] { SetFont(FFont.get()); });
    // Written whenever assigned, whatever its value.
    DefineBool(
        F, "Checkboxes", [this] { return Checkboxes(); }, [this](bool V) { SetCheckboxes(V); }, Assigned(cvCheckboxes));
    DefineBool(
        F, "WordWrap", [this] { return WordWrap(); }, [this](bool V) { SetWordWrap(V); }, wordWrapStored);
    // Written only when false, so true is the value a missing entry leaves in place.
    DefineBool(
        F, "AutoFitColWidth", [this] { return FAutoFitColWidth; }, [this](bool V) { SetAutoFitColWidth(V); },
        !FAutoFitColWidth);
    DefineInt(
        F, "MinWidth", [this] { return FMinWidth; }, [this](int64_t V) { SetMinWidth(static_cast<int>(V)); },
        FMinWidth != 0);
    DefineInt(
        F, "MaxWidth", [this] { return FMaxWidth; }, [this](int64_t V) { SetMaxWidth(static_cast<int>(V)); },
        FMaxWidth != 0);
    DefineText(
        F, "DisplayFormat", [this] { return FDisplayFormat; }, [this](const AnsiString& V) { SetDisplayFormat(V); },
        !FDisplayFormat.empty());
    DefineText(
        F, "EditMask", [this] { return FEditMask; }, [this](const AnsiString& V) { SetEditMask(V); },
        !FEditMask.empty());
    // The column's single footer writes its parts inline under "Footer.", for example
    // "Footer.Alignment". The Footers collection is written separately, and only when it is
    // non-empty.
    FFooter->DefineFooterProperties(F, "Footer.");
    F->DefineProperty(
        "Footers", [this](rtl::TReader& R) { R.ReadCollection(FFooters.get()); },
        [this](rtl::TWriter& W) { W.WriteCollection(FFooters.get()); }, FFooters->Count() > 0);
    // Each MRU setting is written only when it differs from its plain value. Those are Active
    // false, AutoAdd true, CaseSensitive false, no items, Limit 100 and Rows 7.
    editors::TMRUListEh* mru = FMRUList.get();
    DefineBool(
        F, "MRUList.Active", [mru] { return mru->Active(); }, [mru](bool V) { mru->SetActive(V); }, mru->Active());
    DefineBool(
        F, "MRUList.AutoAdd", [mru] { return mru->AutoAdd(); }, [mru](bool V) { mru->SetAutoAdd(V); }, !mru->AutoAdd());
    DefineBool(
        F, "MRUList.CaseSensitive", [mru] { return mru->CaseSensitive(); }, [mru](bool V) { mru->SetCaseSensitive(V); },
        mru->CaseSensitive());
    // The items travel as one text, the whole list's Text, and are set back the same way.
    DefineText(
        F, "MRUList.Items.Strings", [mru] { return mru->Items()->Text(); },
        [mru](const AnsiString& V) { mru->Items()->SetText(V); }, mru->Items()->Count() > 0);
    DefineInt(
        F, "MRUList.Limit", [mru] { return mru->Limit(); }, [mru](int64_t V) { mru->SetLimit(static_cast<int>(V)); },
        mru->Limit() != 100);
    DefineInt(
        F, "MRUList.Rows", [mru] { return mru->Rows(); }, [mru](int64_t V) { mru->SetRows(static_cast<int>(V)); },
        mru->Rows() != 7);
    // The drop-down special row's parts go under "DropDownSpecRow.", for example
    // "DropDownSpecRow.Value".
    DefineSpecRow(F, "DropDownSpecRow.", FDropDownSpecRow.get());
    // Component references (image list, popup menu, filter and box list sources) are resolved
    // against the grid's owner. form is null when the column has no grid.
    rtl::TComponent* form = Grid() ? Grid()->Owner() : nullptr;
    DefineReference<ui::TCustomImageList>(F, "ImageList", form, FImageList,
                                          [this](ui::TCustomImageList* V) { SetImageList(V); });
    DefineReference<ui::TPopupMenu>(F, "PopupMenu", form, FPopupMenu, [this](ui::TPopupMenu* V) { SetPopupMenu(V); });
    F->DefineProperty(
        "EditButtons", [this](rtl::TReader& R) { R.ReadCollection(FEditButtons.get()); },
        [this](rtl::TWriter& W) { W.WriteCollection(FEditButtons.get()); }, FEditButtons->Count() > 0);
    // The editor's and the drop-down list's settings. A flag given the value the grid's defaults
    // would give is not written: read back, the column goes on following the defaults.
    TColumnDefValuesEh* defs = DefValues();
    // A flag is written only when assigned and different from the default. For example, with
    // defaults AutoDropDown true, a column assigned true writes nothing, and after reading it
    // still follows the defaults.
    const auto defineFlag = [&](const char* Name, TColumnEhValue V, bool (TColumnEh::*Get)() const,
                                void (TColumnEh::*Set)(bool), bool (TColumnDefValuesEh::*Default)() const) {
        DefineBool(
            F, Name, [this, Get] { return (this->*Get)(); }, [this, Set](bool B) { (this->*Set)(B); },
            Assigned(V) && (this->*Get)() != (defs ? (defs->*Default)() : false));
    };
    defineFlag("AlwaysShowEditButton", cvAlwaysShowEditButton, &TColumnEh::AlwaysShowEditButton,
               &TColumnEh::SetAlwaysShowEditButton, &TColumnDefValuesEh::AlwaysShowEditButton);
    defineFlag("AutoDropDown", cvAutoDropDown, &TColumnEh::AutoDropDown, &TColumnEh::SetAutoDropDown,
               &TColumnDefValuesEh::AutoDropDown);
    defineFlag("DblClickNextVal", cvDblClickNextVal, &TColumnEh::DblClickNextVal, &TColumnEh::SetDblClickNextVal,
               &TColumnDefValuesEh::DblClickNextVal);
    defineFlag("DropDownShowTitles", cvDropDownShowTitles, &TColumnEh::DropDownShowTitles,
               &TColumnEh::SetDropDownShowTitles, &TColumnDefValuesEh::DropDownShowTitles);
    defineFlag("DropDownSizing", cvDropDownSizing, &TColumnEh::DropDownSizing, &TColumnEh::SetDropDownSizing,
               &TColumnDefValuesEh::DropDownSizing);
    defineFlag("EndEllipsis", cvEndEllipsis, &TColumnEh::EndEllipsis, &TColumnEh::SetEndEllipsis,
               &TColumnDefValuesEh::EndEllipsis);
    defineFlag("HighlightRequired", cvHighlightRequired, &TColumnEh::HighlightRequired,
               &TColumnEh::SetHighlightRequired, &TColumnDefValuesEh::HighlightRequired);
    defineFlag("ToolTips", cvToolTips, &TColumnEh::ToolTips, &TColumnEh::SetToolTips, &TColumnDefValuesEh::ToolTips);
    // The ordinal must lie in tlTop..tlBottom. It is written when assigned and different from the
    // defaults' layout, or from tlTop when there are none.
    DefineInt(
        F, "Layout", [this] { return static_cast<int64_t>(Layout()); },
        [this](int64_t V) {
            if (V < editors::tlTop || V > editors::tlBottom) throw rtl::EReadError("Invalid property value");
            SetLayout(static_cast<TTextLayout>(V));
        },
        Assigned(cvLayout) && Layout() != (defs ? defs->Layout() : editors::tlTop));
    // The values they would report unassigned look the field up: asked only when writing.
    bool lookupStored = false, textEditingStored = false;
    if (writing) {
        db::TField* field = Field();
        // The derived value is the field's LookupResultField, or an empty string without a field.
        lookupStored = Assigned(cvLookupDisplayFields) &&
                       FLookupDisplayFields != (field ? field->LookupResultField() : WideString());
        const TColumnCellKindEh kind = CellKind();
        // Text editing is derived as true unless the cell shows an image or a checkbox. For
        // example, a checkbox column assigned TextEditing false is not written.
        textEditingStored = Assigned(cvTextEditing) && FTextEditing != (kind != cckImage && kind != cckCheckBox);
    }
    DefineText(
        F, "LookupDisplayFields", [this] { return AnsiString(rtl::WideToUTF8(FLookupDisplayFields)); },
        [this](const AnsiString& V) { SetLookupDisplayFields(rtl::UTF8ToWide(std::string_view(V))); }, lookupStored);
    DefineBool(
        F, "TextEditing", [this] { return FTextEditing; }, [this](bool V) { SetTextEditing(V); }, textEditingStored);
    DefineInt(
        F, "ButtonStyle", [this] { return static_cast<int64_t>(FButtonStyle); },
        [this](int64_t V) {
            // The ordinal must lie in cbsAuto..cbsDropDown. cbsAuto is not written.
            if (V < cbsAuto || V > cbsDropDown) throw rtl::EReadError("Invalid property value");
            SetButtonStyle(static_cast<TColumnButtonStyleEh>(V));
        },
        FButtonStyle != cbsAuto);
    // 7 is the row count that is not written, and 0 is the width that is not written.
    DefineInt(
        F, "DropDownRows", [this] { return FDropDownRows; },
        [this](int64_t V) { SetDropDownRows(static_cast<int>(V)); }, FDropDownRows != 7);
    DefineInt(
        F, "DropDownWidth", [this] { return FDropDownWidth; },
        [this](int64_t V) { SetDropDownWidth(static_cast<int>(V)); }, FDropDownWidth != 0);
    DefineBool(
        F, "HideDuplicates", [this] { return FHideDuplicates; }, [this](bool V) { SetHideDuplicates(V); },
        FHideDuplicates);
    // Written as text: the stream has no floating-point value; the shortest text that reads back the same.
    DefineText(
        F, "Increment",
        [this] {
            // std::to_chars without a precision gives the shortest text that from_chars reads back
            // to the same double. For example, 0.5 gives "0.5". 32 bytes hold any such text.
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, FIncrement);
            return AnsiString(buf, r.ptr);
        },
        [this](const AnsiString& V) {
            double d = 0;
            // The whole text must be consumed. For example, "0.5x", an empty text or a leading
            // space throws EReadError, and the increment keeps its value.
            const auto r = std::from_chars(V.data(), V.data() + V.size(), d);
            if (r.ec != std::errc() || r.ptr != V.data() + V.size()) throw rtl::EReadError("Invalid property value");
            SetIncrement(d);
        },
        FIncrement != 1.0);
    // -1 is the unwritten value. A value read is narrowed to int without a check.
    DefineInt(
        F, "NotInKeyListIndex", [this] { return FNotInKeyListIndex; },
        [this](int64_t V) { SetNotInKeyListIndex(static_cast<int>(V)); }, FNotInKeyListIndex != -1);
    DefineBool(
        F, "ShowImageAndText", [this] { return FShowImageAndText; }, [this](bool V) { SetShowImageAndText(V); },
        FShowImageAndText);
    // The tag goes as a 64-bit integer and is narrowed to intptr_t on reading.
    DefineInt(
        F, "Tag", [this] { return static_cast<int64_t>(FTag); },
        [this](int64_t V) { SetTag(static_cast<intptr_t>(V)); }, FTag != 0);
    // Both lists are written only by a writer and only when the column already has them. Reading
    // goes through PickList() and KeyList().
    DefineText(
        F, "PickList.Strings", [this] { return PickList()->Text(); },
        [this](const AnsiString& V) { PickList()->SetText(V); }, writing && HasPickList());
    DefineText(
        F, "KeyList.Strings", [this] { return KeyList()->Text(); },
        [this](const AnsiString& V) { KeyList()->SetText(V); }, writing && HasKeyList());
    // The title, filter and drop-down box parts come last. Each works out its own Stored flags
    // from the column's current state.
    DefineTitle(F, this);
    DefineFilter(F, this, form);
    DefineDropDownBox(F, this, form);
}

// A footer in the Footers collection writes its parts without a prefix, for example "Alignment",
// while the column's single footer writes "Footer.Alignment".
void TColumnFooterEh::DefineProperties(rtl::TFiler* Filer) {
    rtl::TCollectionItem::DefineProperties(Filer);
    DefineFooterProperties(Filer, "");
}

void TColumnFooterEh::DefineFooterProperties(rtl::TFiler* F, const AnsiString& Prefix) {
    const auto name = [&Prefix](const char* N) { return Prefix + N; };
    // Only a writer derives the values an unassigned footer reports: they look the field up.
    bool alignmentStored = false, colorStored = false;
    // Only a writer derives the comparisons. The footer's column may be missing, in which case
    // alignment is compared with taLeftJustify.
    if (dynamic_cast<rtl::TWriter*>(F)) {
        db::TField* field = FColumn ? FColumn->Field() : nullptr;
        TCustomDBGridEh* g = Grid();
        alignmentStored = FAlignmentAssigned && FAlignment != (field ? field->Alignment() : db::taLeftJustify);
        // Without a grid, the colour is compared with clWindow.
        colorStored = FColorAssigned && FColor != (g ? g->FooterColor() : ui::clWindow);
    }
    DefineInt(
        F, name("Alignment").c_str(), [this] { return static_cast<int64_t>(FAlignment); },
        [this](int64_t V) {
            // The ordinal must lie in taLeftJustify..taCenter. Anything else throws before
            // SetAlignment is called.
            if (V < db::taLeftJustify || V > db::taCenter) throw rtl::EReadError("Invalid property value");
            SetAlignment(static_cast<TAlignment>(V));
        },
        alignmentStored);
    DefineInt(
        F, name("Color").c_str(), [this] { return FColor; },
        [this](int64_t V) { SetColor(static_cast<ui::TColor>(V)); }, colorStored);
    DefineText(
        F, name("DisplayFormat").c_str(), [this] { return FDisplayFormat; },
        [this](const AnsiString& V) { SetDisplayFormat(V); }, !FDisplayFormat.empty());
    DefineBool(
        F, name("EndEllipsis").c_str(), [this] { return FEndEllipsis; }, [this](bool V) { SetEndEllipsis(V); },
        FEndEllipsis);
    DefineText(
        F, name("FieldName").c_str(), [this] { return AnsiString(rtl::WideToUTF8(FFieldName)); },
        [this](const AnsiString& V) { SetFieldName(rtl::UTF8ToWide(std::string_view(V))); }, !FFieldName.empty());
    // The Given hook passes the footer's own font to SetFont, so any part read marks it as the
    // footer's own.
    DefineFont(F, name("Font."), FFont.get(), FFontAssigned, [this] { SetFont(FFont.get()); });
    // Written only when assigned and true. An assigned false writes nothing and reads back
    // unassigned.
    DefineBool(
        F, name("ToolTips").c_str(), [this] { return FToolTips; }, [this](bool V) { SetToolTips(V); },
        FToolTipsAssigned && FToolTips);
    DefineText(
        F, name("Value").c_str(), [this] { return FValue; }, [this](const AnsiString& V) { SetValue(V); },
        !FValue.empty());
    DefineInt(
        F, name("ValueType").c_str(), [this] { return static_cast<int64_t>(FValueType); },
        [this](int64_t V) {
            // The ordinal must lie in fvtNon..fvtStaticText. fvtNon is not written.
            if (V < fvtNon || V > fvtStaticText) throw rtl::EReadError("Invalid property value");
            SetValueType(static_cast<TFooterValueType>(V));
        },
        FValueType != fvtNon);
    DefineBool(
        F, name("WordWrap").c_str(), [this] { return FWordWrap; }, [this](bool V) { SetWordWrap(V); }, FWordWrap);
}

void TCustomDBGridEh::DefineProperties(rtl::TFiler* Filer) {
    TCustomGridEh::DefineProperties(Filer);
    // Without an ancestor, the columns are written only when they are persistent.
    bool stored = FColumns->HasPersistentColumns();
    // With an ancestor grid, the columns are written when persistence differs or the serialised
    // bytes differ. For example, columns identical to the ancestor's write nothing.
    if (auto* ancestor = dynamic_cast<TCustomDBGridEh*>(Filer->Ancestor()))
        stored = ancestor->Columns()->HasPersistentColumns() != stored ||
                 CollectionBytes(ancestor->Columns()) != CollectionBytes(FColumns.get());
    Filer->DefineProperty(
        "Columns",
        [this](rtl::TReader& R) {
            // A damaged stream leaves the columns as they were.
            rtl::TMemoryStream saved;
            // The current columns are serialised before anything is cleared, so a failed read can
            // put them back.
            rtl::TWriter(saved).WriteCollection(FColumns.get());
            try {
                // The collection is cleared so the stream's columns replace the existing ones
                // rather than adding to them.
                FColumns->Clear();
                R.ReadCollection(FColumns.get());
            } catch (...) {
                // The snapshot is rewound to its start and read back into the columns. The
                // exception is then thrown again, so the caller still sees the failure.
                saved.SetPosition(0);
                rtl::TReader(saved).ReadCollection(FColumns.get());
                throw;
            }
        },
        [this](rtl::TWriter& W) { W.WriteCollection(FColumns.get()); }, stored);
    auto* ancestor = dynamic_cast<TCustomDBGridEh*>(Filer->Ancestor());
    // TitleAlways is true, so the grid's own title defaults are written even at their plain
    // values, unless they equal the ancestor's title.
    DefineColumnDefValues(
        Filer, "ColumnDefValues.", FColumnDefValues.get(), [this] { return FColumnDefValues.get(); }, true,
        ancestor ? ancestor->ColumnDefValues()->Title() : nullptr);
    // A row colour once given stays given, even when it equals the grid colour it would follow.
    const auto defineRowColor = [&](const char* Name, bool Assigned, ui::TColor Value, bool AncestorAssigned,
                                    ui::TColor AncestorValue, void (TCustomDBGridEh::*Set)(ui::TColor)) {
        // A given row colour is written unless the ancestor gave the same value. For example,
        // ancestor EvenRowColor assigned with the same colour writes nothing, while an ancestor
        // without an assigned colour lets it be written.
        const bool rowColorStored = Assigned && !(ancestor && AncestorAssigned && AncestorValue == Value);
        DefineInt(
            Filer, Name, [Value] { return static_cast<int64_t>(Value); },
            [this, Set](int64_t V) {
                // The stream value is 64-bit. Anything outside the int range is rejected before
                // the setter runs.
                if (V < INT32_MIN || V > INT32_MAX) throw rtl::EReadError("Invalid property value");
                (this->*Set)(static_cast<ui::TColor>(V));
            },
            rowColorStored);
    };
    // The ancestor value 0 stands in place only when there is no ancestor. AncestorAssigned is
    // then false, so the value is never compared.
    defineRowColor("EvenRowColor", FEvenRowColorAssigned, FEvenRowColor, ancestor && ancestor->FEvenRowColorAssigned,
                   ancestor ? ancestor->FEvenRowColor : 0, &TCustomDBGridEh::SetEvenRowColor);
    defineRowColor("OddRowColor", FOddRowColorAssigned, FOddRowColor, ancestor && ancestor->FOddRowColorAssigned,
                   ancestor ? ancestor->FOddRowColor : 0, &TCustomDBGridEh::SetOddRowColor);
}

// All ordinary column properties come first. The special cell's text, colour and font follow, each
// written only when the cell reports it as assigned.
void TDBLookupGridColumnEh::DefineProperties(rtl::TFiler* F) {
    TColumnEh::DefineProperties(F);
    TGridColumnSpecCellEh* cell = FSpecCell.get();
    DefineText(
        F, "SpecCell.Text", [cell] { return cell->Text(); }, [cell](const AnsiString& V) { cell->SetText(V); },
        cell->TextAssigned());
    DefineInt(
        F, "SpecCell.Color", [cell] { return cell->Color(); },
        [cell](int64_t V) { cell->SetColor(static_cast<ui::TColor>(V)); }, cell->ColorAssigned());
    // There is no Given hook: reading a font part only changes the cell's font.
    DefineFont(F, "SpecCell.Font.", cell->Font(), cell->FontAssigned());
}

}  // namespace grid
