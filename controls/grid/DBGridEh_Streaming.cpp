// The grid's columns in a form stream: the "Columns" property and the properties of each column.
#include <cstring>

#include "controls/grid/DBGridEh.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/Text.h"

namespace grid {

namespace {

void DefineInt(rtl::TFiler* F, const char* Name, std::function<int64_t()> Get, std::function<void(int64_t)> Set,
               bool Stored) {
    F->DefineProperty(
        Name, [Set](rtl::TReader& R) { Set(R.ReadInteger()); }, [Get](rtl::TWriter& W) { W.WriteInteger(Get()); },
        Stored);
}

void DefineBool(rtl::TFiler* F, const char* Name, std::function<bool()> Get, std::function<void(bool)> Set,
                bool Stored) {
    F->DefineProperty(
        Name, [Set](rtl::TReader& R) { Set(R.ReadBoolean()); }, [Get](rtl::TWriter& W) { W.WriteBoolean(Get()); },
        Stored);
}

void DefineText(rtl::TFiler* F, const char* Name, std::function<AnsiString()> Get,
                std::function<void(const AnsiString&)> Set, bool Stored) {
    F->DefineProperty(
        Name, [Set](rtl::TReader& R) { Set(R.ReadString()); }, [Get](rtl::TWriter& W) { W.WriteString(Get()); },
        Stored);
}

// The bytes a collection writes: two collections that write the same are equal.
std::vector<uint8_t> CollectionBytes(rtl::TCollection* C) {
    rtl::TMemoryStream s;
    rtl::TWriter w(s);
    w.WriteCollection(C);
    const auto* p = static_cast<const uint8_t*>(s.Memory());
    return std::vector<uint8_t>(p, p + s.Size());
}

}  // namespace

void TColumnEh::DefineProperties(rtl::TFiler* F) {
    rtl::TCollectionItem::DefineProperties(F);
    const bool writing = dynamic_cast<rtl::TWriter*>(F) != nullptr;
    DefineText(
        F, "FieldName", [this] { return AnsiString(rtl::WideToUTF8(FFieldName)); },
        [this](const AnsiString& V) { SetFieldName(rtl::UTF8ToWide(std::string_view(V))); }, !FFieldName.empty());
    // Asking a defaultable property for its value would derive one: only what was given is asked.
    DefineInt(
        F, "Width", [this] { return Width(); }, [this](int64_t V) { SetWidth(static_cast<int>(V)); },
        Assigned(cvWidth));
    DefineBool(
        F, "Visible", [this] { return Visible(); }, [this](bool V) { SetVisible(V); }, !FVisible);
    DefineInt(
        F, "Color", [this] { return Color(); }, [this](int64_t V) { SetColor(static_cast<ui::TColor>(V)); },
        Assigned(cvColor));
    DefineInt(
        F, "Alignment", [this] { return static_cast<int64_t>(Alignment()); },
        [this](int64_t V) {
            if (V < db::taLeftJustify || V > db::taCenter) throw rtl::EReadError("Invalid property value");
            SetAlignment(static_cast<TAlignment>(V));
        },
        Assigned(cvAlignment));
    DefineBool(
        F, "ReadOnly", [this] { return ReadOnly(); }, [this](bool V) { SetReadOnly(V); }, Assigned(cvReadOnly));
    DefineBool(
        F, "Checkboxes", [this] { return Checkboxes(); }, [this](bool V) { SetCheckboxes(V); }, Assigned(cvCheckboxes));
    DefineBool(
        F, "WordWrap", [this] { return WordWrap(); }, [this](bool V) { SetWordWrap(V); }, Assigned(cvWordWrap));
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
    F->DefineProperty(
        "EditButtons", [this](rtl::TReader& R) { R.ReadCollection(FEditButtons.get()); },
        [this](rtl::TWriter& W) { W.WriteCollection(FEditButtons.get()); }, FEditButtons->Count() > 0);
    DefineInt(
        F, "Tag", [this] { return static_cast<int64_t>(FTag); },
        [this](int64_t V) { SetTag(static_cast<intptr_t>(V)); }, FTag != 0);
    DefineText(
        F, "PickList.Strings", [this] { return PickList()->Text(); },
        [this](const AnsiString& V) { PickList()->SetText(V); }, writing && HasPickList());
    DefineText(
        F, "KeyList.Strings", [this] { return KeyList()->Text(); },
        [this](const AnsiString& V) { KeyList()->SetText(V); }, writing && HasKeyList());
    DefineText(
        F, "Title.Caption", [this] { return FTitle->Caption(); },
        [this](const AnsiString& V) { FTitle->SetCaption(V); }, Assigned(cvTitleCaption));
    DefineInt(
        F, "Title.Alignment", [this] { return static_cast<int64_t>(FTitle->Alignment()); },
        [this](int64_t V) {
            if (V < db::taLeftJustify || V > db::taCenter) throw rtl::EReadError("Invalid property value");
            FTitle->SetAlignment(static_cast<TAlignment>(V));
        },
        Assigned(cvTitleAlignment));
    DefineInt(
        F, "Title.Color", [this] { return FTitle->Color(); },
        [this](int64_t V) { FTitle->SetColor(static_cast<ui::TColor>(V)); }, Assigned(cvTitleColor));
    DefineText(
        F, "Title.Hint", [this] { return FTitle->Hint(); }, [this](const AnsiString& V) { FTitle->SetHint(V); },
        !FTitle->Hint().empty());
}

void TCustomDBGridEh::DefineProperties(rtl::TFiler* Filer) {
    TCustomGridEh::DefineProperties(Filer);
    bool stored = FColumns->HasPersistentColumns();
    if (auto* ancestor = dynamic_cast<TCustomDBGridEh*>(Filer->Ancestor()))
        stored = ancestor->Columns()->HasPersistentColumns() != stored ||
                 CollectionBytes(ancestor->Columns()) != CollectionBytes(FColumns.get());
    Filer->DefineProperty(
        "Columns",
        [this](rtl::TReader& R) {
            // A damaged stream leaves the columns as they were.
            rtl::TMemoryStream saved;
            rtl::TWriter(saved).WriteCollection(FColumns.get());
            try {
                FColumns->Clear();
                R.ReadCollection(FColumns.get());
            } catch (...) {
                saved.SetPosition(0);
                rtl::TReader(saved).ReadCollection(FColumns.get());
                throw;
            }
        },
        [this](rtl::TWriter& W) { W.WriteCollection(FColumns.get()); }, stored);
}

}  // namespace grid
