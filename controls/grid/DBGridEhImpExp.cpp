// Exporting the grid's selection as text, CSV, HTML, RTF and the internal clipboard format,
// importing those back into the dataset, and the clipboard commands built on them.
#include "controls/grid/DBGridEhImpExp.h"

#include <cmath>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

#include "framework/rtl/Assert.h"
#include "framework/rtl/Bcd.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/SysUtils.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/Forms.h"

namespace grid {

// The format is registered on the first call only; the static local keeps the returned id, so
// every later call, and every copy and paste, uses the same format.
ui::TClipboardFormat CF_VCLDBIF() {
    static const ui::TClipboardFormat f = ui::RegisterClipboardFormat("VCLDBIF");
    return f;
}
// Registered once, like the internal format; GridClipboardCopy fills it and GridClipboardPaste
// never reads it.
ui::TClipboardFormat CF_CSV() {
    static const ui::TClipboardFormat f = ui::RegisterClipboardFormat("Csv");
    return f;
}
// Registered once; the RTF export goes to the clipboard under this format.
ui::TClipboardFormat CF_RICH_TEXT_FORMAT() {
    static const ui::TClipboardFormat f = ui::RegisterClipboardFormat("Rich Text Format");
    return f;
}

namespace {

// The growth step the export stream passes to SetGrowthDelta when it is made.
constexpr int ExportGrowthDelta = 65536;

// The commands' memory stream: it grows at least by doubling, so that a copy of many megabytes
// moves its bytes a few times rather than once per step, and keeps its block when emptied for the
// next format. The capacity stays a multiple of the growth step.
class TExportStreamEh : public editors::TMemoryStreamEh {
    RTL_CLASS(TExportStreamEh, editors::TMemoryStreamEh)
public:
    TExportStreamEh() { SetGrowthDelta(ExportGrowthDelta); }

protected:
    // A request within the current block keeps the block, so emptying or shrinking the stream
    // never gives memory back. A larger request takes at least twice the capacity: with a block of
    // 65536 bytes, asking for 70000 yields 131072, and asking for 300000 yields 300000.
    void GrowCapacity(int64_t& NewCapacity) override {
        if (NewCapacity <= Capacity())
            NewCapacity = Capacity();
        else
            NewCapacity = std::max(NewCapacity, 2 * Capacity());
        editors::TMemoryStreamEh::GrowCapacity(NewCapacity);
    }
};

// Each caller gets a fresh stream held by an owned pointer, so it goes with the caller's scope
// even when the export raises.
rtl::TOwnedPtr<TExportStreamEh> NewExportStream() {
    return rtl::TOwnedPtr<TExportStreamEh>(rtl::Create<TExportStreamEh>());
}

// A stream over a byte array it owns: the clipboard commands hand the array over, and take the
// clipboard's over, without copying a byte.
class TClipboardStreamEh : public rtl::TStream {
    RTL_CLASS(TClipboardStreamEh, rtl::TStream)
public:
    TClipboardStreamEh() = default;
    explicit TClipboardStreamEh(rtl::TBytes Data) : FData(std::move(Data)) {}

    // Copies what lies between the position and the end and moves the position past it. Nothing is
    // copied at or past the end, at a negative position or for a count of zero or less. With 10
    // bytes at position 8, a read of 5 copies 2 and leaves the position at 10.
    int64_t Read(void* Buffer, int64_t Count) override {
        const auto size = static_cast<int64_t>(FData.size());
        if (Count <= 0 || FPosition < 0 || FPosition >= size) return 0;
        const int64_t n = std::min(Count, size - FPosition);
        std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
        FPosition += n;
        return n;
    }
    // Bytes under the position are overwritten and the rest appended, so a write works both inside
    // the array and at its end. With 10 bytes at position 8, a write of 5 overwrites 2, appends 3
    // and leaves size and position at 13.
    int64_t Write(const void* Buffer, int64_t Count) override {
        // A position before the array writes nothing, as with the memory stream.
        if (Count <= 0 || FPosition < 0) return 0;
        // Positions and sizes are 32-bit in the exports, as with the memory stream.
        if (Count > std::numeric_limits<int32_t>::max() - FPosition)
            throw rtl::EStreamError("Out of memory while expanding memory stream");
        // A position past the end first grows the array up to it with resize, so the written bytes
        // land at the position and not at the old end.
        const auto* p = static_cast<const uint8_t*>(Buffer);
        const auto pos = static_cast<size_t>(FPosition);
        if (pos > FData.size()) FData.resize(pos);
        const size_t over = std::min(FData.size() - pos, static_cast<size_t>(Count));
        if (over) std::memcpy(FData.data() + pos, p, over);
        FData.insert(FData.end(), p + over, p + Count);
        FPosition += Count;
        return Count;
    }
    // The new position is stored as computed and is not clamped. A position before zero makes Read
    // and Write do nothing. A position past the end makes Read return nothing, and makes Write
    // fill the gap.
    int64_t Seek(int64_t Offset, rtl::TSeekOrigin Origin) override {
        switch (Origin) {
            case rtl::soBeginning: FPosition = Offset; break;
            case rtl::soCurrent: FPosition += Offset; break;
            case rtl::soEnd: FPosition = static_cast<int64_t>(FData.size()) + Offset; break;
        }
        return FPosition;
    }
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }
    // A negative size empties the array. A position beyond the new end is pulled back to that end.
    void SetSize(int64_t NewSize) override {
        FData.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
        FPosition = std::min(FPosition, static_cast<int64_t>(FData.size()));
    }

    // The RTF writer appends through this reference directly. That moves neither the position nor
    // the size checks, so it sets the position itself afterwards.
    rtl::TBytes& Bytes() noexcept { return FData; }
    // Negative when the position lies past the end, which makes Consume refuse any count above
    // zero.
    int64_t Remaining() const noexcept { return static_cast<int64_t>(FData.size()) - FPosition; }
    // The next Count bytes, passed over; null when fewer remain.
    const uint8_t* Consume(int64_t Count) noexcept {
        if (Count < 0 || FPosition < 0 || Count > Remaining()) return nullptr;
        const uint8_t* p = FData.data() + FPosition;
        FPosition += Count;
        return p;
    }
    // Reserving ahead only maps address space: untouched pages cost nothing.
    void Reserve(size_t Capacity) { FData.reserve(Capacity); }
    // Hands the array over without copying and leaves the stream empty at position zero, ready for
    // the next format of the same copy command.
    rtl::TBytes Take() {
        FPosition = 0;
        return std::exchange(FData, rtl::TBytes());
    }

private:
    rtl::TBytes FData;
    int64_t FPosition = 0;
};

// An empty column list held by an owned pointer, for the lists SelectionColumns and the import
// build for the time of one command.
rtl::TOwnedPtr<TColumnsEhList> NewColumnList() { return rtl::TOwnedPtr<TColumnsEhList>(rtl::Create<TColumnsEhList>()); }

// The visible columns with an index from First to Last (-1: to the end).
void AddVisibleColumns(TCustomDBGridEh* Grid, TColumnsEhList* List, int First = 0, int Last = -1) {
    // Last is clamped to the final index and First raised to zero. With five columns, Last -1
    // becomes 4. A First beyond Last adds nothing.
    TDBGridColumnsEh* cols = Grid->Columns();
    if (Last < 0 || Last >= cols->Count()) Last = cols->Count() - 1;
    for (int i = std::max(First, 0); i <= Last; ++i)
        if (cols->Items(i)->Visible()) List->Add(cols->Items(i));
}

// Takes a null field and answers false for it, so callers may pass a column without a field.
bool IsLookup(db::TField* F) { return F && F->FieldKind() == db::fkLookup; }

// These types hold UTF-16 text and take a cell's text whole; every other field gets the text
// checked against the single-byte code page first.
bool IsWideField(db::TField* F) {
    const db::TFieldType t = F->DataType();
    return t == db::ftWideString || t == db::ftFixedWideChar || t == db::ftWideMemo;
}

// A number as the grid shows it carries marks that say nothing of its value: the thousand
// separator and the currency string. A numeric field reads the text without them, so that a
// number copied as shown comes back; any other character still refuses the value.
AnsiString WithoutNumberMarks(const AnsiString& Text, db::TField* F) {
    // A field that is not numeric gets the text back as it came, not even trimmed.
    if (!dynamic_cast<db::TNumericField*>(F)) return Text;
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    AnsiString r = rtl::Trim(Text);
    const AnsiString& currency = fs.CurrencyString;
    // The currency string is removed from one end only, and only when the text is longer than it.
    // With "$" as currency string and "," as separator, "$1,234.50" becomes "1234.50", while "$"
    // alone stays "$" and is refused by the field.
    if (!currency.empty() && r.size() > currency.size()) {
        if (r.ends_with(currency))
            r = rtl::Trim(r.substr(0, r.size() - currency.size()));
        else if (r.starts_with(currency))
            r = rtl::Trim(r.substr(currency.size()));
    }
    // The separator is kept when the field itself accepts it as a character. That way a field that
    // uses the same character for its own purpose still gets it.
    if (!F->IsValidChar(fs.ThousandSeparator)) std::erase(r, fs.ThousandSeparator);
    return r;
}

// Wide text bound for single-byte text: a character 1251 lacks refuses the value instead of
// being stored as '?'.
void CheckSingleByteText(const WideString& Text, db::TField* F) {
    // Raises the invalid-value database error, naming the field, at the first character outside
    // the single-byte code page, before anything is stored.
    if (IsWideField(F)) return;
    for (char16_t c : Text)
        if (!rtl::WideCharInAnsi(c)) db::DatabaseErrorFmt(db::msg::SInvalidFieldValue, {F->DisplayNameA()});
}

// The fields named by the lookup's key list, in the order of that list. A field without a dataset
// yields none.
std::vector<db::TField*> KeyFieldsOf(db::TField* F) {
    std::vector<db::TField*> keys;
    if (F->DataSet()) F->DataSet()->GetFieldList(keys, F->KeyFields());
    return keys;
}

// The columns a selection kind covers: the visible ones, those of the block, or the selected
// ones. Own receives the lists that are made.
TColumnsEhList* SelectionColumns(TCustomDBGridEh* Grid, TDBGridEhSelectionType Kind, TColumnsEhList* Own) {
    // For a column selection, the selection's own list is returned and Own stays empty. For a
    // block, the visible columns between its left and right column indexes are used; for any other
    // kind, all visible columns.
    TDBGridEhSelection* sel = Grid->Selection();
    if (Kind == gstColumns) return sel->Columns();
    if (Kind == gstRectangle)
        AddVisibleColumns(Grid, Own, sel->Rect()->LeftCol(), sel->Rect()->RightCol());
    else
        AddVisibleColumns(Grid, Own);
    return Own;
}

// Makes each record of a selection kind current in turn: the selected records in list order, the
// block from its top to its bottom record, or every record.
void ForEachSelectedRecord(TCustomDBGridEh* Grid, TDBGridEhSelectionType Kind, const std::function<void()>& Visit) {
    // The dataset's cursor is moved, so every caller saves the grid's position first and disables
    // the dataset's controls around the walk. gstNon visits nothing.
    db::TDataSet* ds = Grid->DataSet();
    TDBGridEhSelection* sel = Grid->Selection();
    switch (Kind) {
        case gstRecordBookmarks: {
            // Copied first: the visit may delete records, and the list with them.
            std::vector<db::TBookmark> marks;
            for (int i = 0; i < sel->Rows()->Count(); ++i) marks.push_back(sel->Rows()->Items(i));
            for (const db::TBookmark& b : marks) {
                ds->SetBookmark(b);
                Visit();
            }
            break;
        }
        case gstRectangle: {
            // The bottom bookmark is taken before the cursor moves, because the walk compares each
            // record against it.
            const db::TBookmark bottom = sel->Rect()->GetBottomRow();
            ds->SetBookmark(sel->Rect()->TopRow());
            while (!ds->Eof()) {
                Visit();
                // The comparison follows the visit, so the bottom record is visited once and a
                // block of one record visits just that record. A bottom never met ends the walk at
                // Eof.
                if (ds->CompareBookmarks(ds->Bookmark(), bottom) == 0) break;
                ds->Next();
            }
            break;
        }
        case gstColumns:
        case gstAll:
            // A column selection covers every record, so it walks the whole dataset like gstAll.
            ds->First();
            while (!ds->Eof()) {
                Visit();
                ds->Next();
            }
            break;
        case gstNon: break;
    }
}

// Puts the grid's position back, when asked, and the dataset's controls on again. Moving posts the
// record last written, which may refuse: the controls still come back, and the refusal goes on.
void RestoreAndEnable(TCustomDBGridEh* Grid, const TCustomDBGridEh::TSavedPosition& Position, bool Restore,
                      db::TDataSet* DataSet) {
    // RestorePosition runs only when Restore is set; EnableControls runs in every case, so the
    // controls count stays balanced even when the move raises.
    rtl::TryFinally(
        [&] {
            if (Restore) Grid->RestorePosition(Position);
        },
        [&] { DataSet->EnableControls(); });
}

// Least significant byte first, whatever the host's order: 0x01020304 goes out as 04 03 02 01.
// ReadLength and ReadPrefix read lengths and counts back in the same order.
void WriteInt32(rtl::TStream* S, int32_t V) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(V) >> (8 * i));
    S->WriteBuffer(b, 4);
}

// One byte, used for the VCLDBIF tags and column descriptors.
void WriteByte(rtl::TStream* S, uint8_t V) { S->WriteBuffer(&V, 1); }

// UTF-16LE bytes of a wide text.
std::string WideBytes(const WideString& W) {
    // Low byte first for each unit: "A" (0x0041) becomes 41 00. No byte order mark and no
    // terminator are added.
    std::string bytes;
    bytes.reserve(W.size() * 2);
    for (char16_t c : W) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Footers

TExportFooterEh DefaultExportFooter(TCustomDBGridEh* Grid, TColumnEh* Column, int Row) {
    // Without a footer for this row, the cell takes the grid's footer font and colour and the
    // field's alignment; kind and text keep the structure's defaults.
    TExportFooterEh r;
    TColumnFooterEh* footer = Column->FooterForIndex(Row);
    if (!footer) {
        r.Font = Grid->FooterFont();
        r.Color = Grid->FooterColor();
        if (db::TField* f = Column->Field()) r.Alignment = f->Alignment();
        return r;
    }
    // Sums and counts are computed by the export itself over the records it writes. Every other
    // footer kind takes the text the grid shows for it.
    switch (footer->ValueType()) {
        case fvtSum: r.Kind = efkSum; break;
        case fvtCount: r.Kind = efkCount; break;
        default:
            r.Kind = efkText;
            r.Text = Grid->GetFooterValueText(Row, Column);
            break;
    }
    r.FieldName = footer->FieldName();
    r.Font = footer->Font();
    r.Color = footer->Color();
    r.Alignment = footer->Alignment();
    return r;
}

int64_t FooterScaledValue(double Value) {
    // Values are kept with four decimal places as 64-bit integers, like a currency value: 1.5
    // becomes 15000, and 12.34567 becomes 123457 under the default rounding mode.
    const double scaled = std::nearbyint(Value * 10000.0);
    // 2^63 is the first double beyond int64.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        throw rtl::EIntOverflow("Integer overflow");
    return static_cast<int64_t>(scaled);
}

int64_t FooterAddChecked(int64_t Sum, int64_t Value) {
    int64_t r;
    // The compiler builtin reports signed overflow instead of wrapping, so a sum too large for 64
    // bits raises rather than turning negative.
    if (__builtin_add_overflow(Sum, Value, &r)) throw rtl::EIntOverflow("Integer overflow");
    return r;
}

// ---------------------------------------------------------------------------------------------
// TDBGridEhExport

TDBGridEhExport::TDBGridEhExport()
    : FColCellParams(rtl::Create<TColCellParamsEh>()),
      FCellFont(rtl::Create<ui::TFont>()),
      FFooterFont(rtl::Create<ui::TFont>()) {}

// The parameter block and the two fonts made in the constructor go with the exporter.
TDBGridEhExport::~TDBGridEhExport() = default;

// A count of zero writes nothing and never touches the stream.
void TDBGridEhExport::WriteBytes(const void* Data, size_t Count) {
    if (Count) FStream->WriteBuffer(Data, static_cast<int64_t>(Count));
}

TDBGridEhExport::TColumnDefaults TDBGridEhExport::DefaultsOf(TColumnEh* Column) {
    // An image index is offered when the column shows images, alone or with text; a checkbox state
    // only for a checkbox column.
    const TColumnCellKindEh kind = Column->CellKind();
    return {Column->Font(), Column->Color(), Column->Alignment(), kind == cckImage || Column->ShowImageAndText(),
            kind == cckCheckBox};
}

// Used when no defaults were cached for the column; WriteRow passes its cached ones instead.
void TDBGridEhExport::FillCellParams(TColumnEh* Column) { FillCellParams(Column, DefaultsOf(Column)); }

void TDBGridEhExport::FillCellParams(TColumnEh* Column, const TColumnDefaults& Defaults) {
    TColCellParamsEh* p = FColCellParams.get();
    // The cell font is reset from the column's defaults for each cell, so nothing set by the
    // grid's or column's hooks for one cell leaks into the next.
    FCellFont->Assign(Defaults.Font);
    p->Font = FCellFont.get();
    p->Background = Defaults.Color;
    p->Alignment = Defaults.Alignment;
    p->ImageIndex = Defaults.ShowsImage ? Column->CellImageIndex() : -1;
    p->Text = Column->KeyListDisplayText();
    p->CheckboxState = Defaults.ShowsCheckbox ? Column->CheckboxState() : ui::cbUnchecked;
    // The state is empty and the position is -1 and -1: the cell is described as lying outside the
    // grid's visible cells, for the hooks that look at it.
    p->State = TGridDrawState{};
    p->Col = -1;
    p->Row = -1;
    ui::TColor background = p->Background;
    // The grid's hook may change font and background first, then the column's own hook sees the
    // result.
    FDBGrid->GetCellParams(Column, p->Font, background, TGridDrawState{});
    p->Background = background;
    Column->GetColCellParams(false, p);
    // The background chosen by the grid's hook is put back after the column's hook, so a
    // background set by the column's hook does not reach the output.
    p->Background = background;
}

// The defaults are read once per column list and reused for every record; the cache is keyed on
// the list's pointer and reset by SaveToStream, so each export reads them again.
void TDBGridEhExport::WriteRow(TColumnsEhList* Columns) {
    if (FRowDefaultsOf != Columns) {
        FRowDefaults.clear();
        for (int i = 0; i < Columns->Count(); ++i) FRowDefaults.push_back(DefaultsOf(Columns->Items(i)));
        FRowDefaultsOf = Columns;
    }
    for (int i = 0; i < Columns->Count(); ++i) {
        FillCellParams(Columns->Items(i), FRowDefaults[static_cast<size_t>(i)]);
        WriteCell(Columns->Items(i), FColCellParams.get());
    }
}

ui::TFont* TDBGridEhExport::FooterCell(TColumnsEhList* Columns, int Pos, int Row, ui::TColor& Background,
                                       TAlignment& Alignment, AnsiString& Text) {
    // The footer is taken from ExportFooterSource, so a replaced source reaches every exporter
    // through this one place.
    TColumnEh* col = Columns->Items(Pos);
    const TExportFooterEh footer = ExportFooterSource(FDBGrid, col, Row);
    FFooterFont->Assign(footer.Font ? footer.Font : FDBGrid->FooterFont());
    Background = footer.Color;
    Alignment = footer.Alignment;
    // Text footers keep their text; sums and counts take the value accumulated over the exported
    // records.
    Text = footer.Kind == efkText ? footer.Text : FooterValueText(Pos, Row);
    // The grid's footer hook gets the last word on font, background, alignment and text. The
    // returned font is the exporter's one footer font, overwritten by the next call.
    FDBGrid->GetFooterParams(col->Index(), Row, col, FFooterFont.get(), Background, Alignment, TGridDrawState{}, Text);
    return FFooterFont.get();
}

void TDBGridEhExport::WriteFooterRow(TColumnsEhList* Columns, int FooterNo) {
    for (int i = 0; i < Columns->Count(); ++i) {
        ui::TColor background;
        TAlignment alignment;
        AnsiString text;
        ui::TFont* font = FooterCell(Columns, i, FooterNo, background, alignment, text);
        WriteFooterCell(i, FooterNo, text, alignment, background, font, Columns->Items(i));
    }
}

void TDBGridEhExport::InitFooterValues() {
    // One counter per footer row and column, stored row after row: with 3 columns and 2 footer
    // rows there are 6, and column 1 of footer row 1 sits at 1 + 3 × 1 = 4.
    FFooterValues.assign(static_cast<size_t>(FDBGrid->FooterRowCount()) * static_cast<size_t>(FColumns->Count()), 0);
}

// Runs once for each exported record, before that record is written, so the sums cover exactly the
// records in the output.
void TDBGridEhExport::CalcFooterValues() {
    const int n = FColumns->Count();
    db::TDataSet* ds = FDBGrid->DataSet();
    for (int r = 0; r < FDBGrid->FooterRowCount(); ++r)
        for (int c = 0; c < n; ++c) {
            TColumnEh* col = FColumns->Items(c);
            const TExportFooterEh footer = ExportFooterSource(FDBGrid, col, r);
            if (footer.Kind == efkText) continue;
            // The footer's own field name wins; without one the column's field is used, and a name
            // the dataset does not have leaves the counter alone.
            db::TField* f = ds->FindField(footer.FieldName.empty() ? col->FieldName() : footer.FieldName);
            if (!f) continue;
            int64_t& acc = FFooterValues[static_cast<size_t>(c + n * r)];
            // A count adds one (10000 scaled) for every record, null or not. A sum skips nulls and
            // adds the scaled value, raising on overflow.
            if (footer.Kind == efkCount)
                acc = FooterAddChecked(acc, 10000);
            else if (!f->IsNull())
                acc = FooterAddChecked(acc, FooterScaledValue(f->AsFloat()));
        }
}

// Three counted records hold 30000 and print as "3".
AnsiString TDBGridEhExport::FooterValueText(int Pos, int Row) {
    TColumnEh* col = FColumns->Items(Pos);
    const TExportFooterEh footer = ExportFooterSource(FDBGrid, col, Row);
    const int64_t v = FFooterValues[static_cast<size_t>(Pos + FColumns->Count() * Row)];
    if (footer.Kind == efkCount) return rtl::FloatToStr(static_cast<double>(v) / 10000.0);
    if (footer.Kind != efkSum) return {};
    db::TField* f = FDBGrid->DataSet()->FindField(footer.FieldName.empty() ? col->FieldName() : footer.FieldName);
    if (!f) return {};
    const rtl::Currency cur = rtl::Currency::FromScaled(v);
    const double d = static_cast<double>(v) / 10000.0;
    auto* numeric = dynamic_cast<db::TNumericField*>(f);
    const AnsiString format = numeric ? numeric->DisplayFormat() : AnsiString();
    const int currencyDecimals = rtl::FormatSettings().CurrencyDecimals;
    switch (f->DataType()) {
        case db::ftSmallint:
        case db::ftInteger:
        case db::ftWord:
        // Integer fields without a display format print the whole part of the sum. A sum of
        // integers is whole, so nothing is lost: 70000 prints "7".
        case db::ftAutoInc: return format.empty() ? rtl::IntToStr(v / 10000) : rtl::FormatFloat(format, d);
        case db::ftFloat:
        case db::ftCurrency: {
            if (!format.empty()) return rtl::FormatFloat(format, d);
            auto* ff = dynamic_cast<db::TFloatField*>(f);
            // A currency float field prints with the currency format at the system's currency
            // decimals; otherwise the general format at the field's precision, or 15 digits when
            // the field is not a float field.
            if (ff && ff->Currency()) return rtl::FloatToStrF(d, rtl::ffCurrency, ff->Precision(), currencyDecimals);
            return rtl::FloatToStrF(d, rtl::ffGeneral, ff ? ff->Precision() : 15, 0);
        }
        case db::ftBCD:
        case db::ftFMTBcd: {
            // Decimal fields print from the scaled value as a currency value, so no digit goes
            // through a double.
            if (!format.empty()) return rtl::FormatCurr(format, cur);
            bool currency = false;
            if (auto* b = dynamic_cast<db::TBCDField*>(f))
                currency = b->Currency();
            else if (auto* fb = dynamic_cast<db::TFMTBCDField*>(f))
                currency = fb->Currency();
            return currency ? rtl::CurrToStrF(cur, rtl::ffCurrency, currencyDecimals)
                            : rtl::CurrToStrF(cur, rtl::ffGeneral, 0);
        }
        // Other field types leave the footer cell empty.
        default: return {};
    }
}

// Writes, in order, the prefix, the title row when the grid shows titles, one row per selected
// record, every footer row and the trailer. Without a selection or a dataset, nothing is written.
void TDBGridEhExport::SaveToStream(rtl::TStream* AStream, bool IsSaveAll) {
    FStream = AStream;
    FRowDefaults.clear();
    FRowDefaultsOf = nullptr;
    TDBGridEhSelection* sel = FDBGrid->Selection();
    const TDBGridEhSelectionType kind = IsSaveAll ? gstAll : sel->SelectionType();
    db::TDataSet* ds = FDBGrid->DataSet();
    if (kind == gstNon || !ds) return;
    // Controls are disabled before the position is saved and enabled only after it is put back, so
    // the grid never paints the records the walk passes.
    ds->DisableControls();
    const TCustomDBGridEh::TSavedPosition position = FDBGrid->SavePosition();
    rtl::TOwnedPtr<TColumnsEhList> own = NewColumnList();
    rtl::TryFinally(
        [&] {
            // The column list lives only for this export; it is cleared in the final step, because
            // own holds any list that was made.
            FColumns = SelectionColumns(FDBGrid, kind, own.get());
            InitFooterValues();
            WritePrefix();
            if (FDBGrid->Options().Contains(dgTitles)) WriteTitleRow(FColumns);
            // Footer counters take the record before it is written, so a failing row is never
            // counted in a footer that was already written.
            ForEachSelectedRecord(FDBGrid, kind, [&] {
                CalcFooterValues();
                WriteRow(FColumns);
            });
            for (int r = 0; r < FDBGrid->FooterRowCount(); ++r) WriteFooterRow(FColumns, r);
            WriteTrailer();
        },
        [&] {
            FColumns = nullptr;
            RestoreAndEnable(FDBGrid, position, true, ds);
        });
}

void TDBGridEhExport::SaveToFile(const AnsiString& FileName, bool IsSaveAll) {
    // The file is created, or emptied when it exists, before the export runs; the stream is closed
    // when the call returns or raises.
    rtl::TFileStream file(FileName, rtl::fmCreate);
    SaveToStream(&file, IsSaveAll);
}

// ---------------------------------------------------------------------------------------------
// Text, Unicode text and CSV

namespace {

// A value holding a separator, or beginning with a quote, goes out as spreadsheets write it:
// quoted, its quotes doubled. Every other value goes out as it stands.
bool NeedsTextQuotes(std::string_view Text) {
    // With these rules "a\"b" goes out unquoted, "\"x" as "\"\"\"x\"", and a value holding a tab
    // or a line break is quoted.
    return (!Text.empty() && Text.front() == '"') || Text.find_first_of("\t\r\n") != std::string_view::npos;
}

}  // namespace

// Values go through the quoting rule; separators and row breaks go through PutText directly.
void TDBGridEhExportAsText::PutValue(const AnsiString& Text) {
    if (NeedsTextQuotes(Text))
        PutText(rtl::AnsiQuotedStr(Text, '"'));
    else
        PutText(Text);
}

void TDBGridEhExportAsText::SaveToStream(rtl::TStream* AStream, bool IsSaveAll) {
    // The first row gets no line break before it, so the text neither starts with a blank line nor
    // ends with one.
    FirstRow = true;
    TDBGridEhExport::SaveToStream(AStream, IsSaveAll);
}

void TDBGridEhExportAsText::SaveToFile(const AnsiString& FileName, bool IsSaveAll) {
    // The whole export is made in memory and passed through FileBytes before the file is opened.
    // An export that raises therefore leaves an existing file untouched.
    rtl::TOwnedPtr<TExportStreamEh> bytes = NewExportStream();
    SaveToStream(bytes.get(), IsSaveAll);
    const std::string out =
        FileBytes(std::string(static_cast<const char*>(bytes->Memory()), static_cast<size_t>(bytes->Size())));
    rtl::TFileStream file(FileName, rtl::fmCreate);
    if (!out.empty()) file.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

// CR LF comes between rows and never after the last one.
void TDBGridEhExportAsText::WriteRowBreak() {
    if (FirstRow)
        FirstRow = false;
    else
        PutText("\r\n");
}

// Tabs come between cells; WriteRow and WriteFooterRow set FirstCell before each row.
void TDBGridEhExportAsText::WriteCellBreak() {
    if (FirstCell)
        FirstCell = false;
    else
        PutText("\t");
}

// Titles write their tabs themselves, so FirstCell plays no part in the title row.
void TDBGridEhExportAsText::WriteTitleRow(TColumnsEhList* Columns) {
    WriteRowBreak();
    for (int i = 0; i < Columns->Count(); ++i) {
        PutValue(Columns->Items(i)->Title()->Caption());
        if (i < Columns->Count() - 1) PutText("\t");
    }
}

void TDBGridEhExportAsText::WriteRow(TColumnsEhList* Columns) {
    WriteRowBreak();
    FirstCell = true;
    TDBGridEhExport::WriteRow(Columns);
}

// The text written is the text the cell shows, after the key list and the grid's and column's
// hooks.
void TDBGridEhExportAsText::WriteCell(TColumnEh*, TColCellParamsEh* Params) {
    WriteCellBreak();
    PutValue(Params->Text);
}

void TDBGridEhExportAsText::WriteFooterRow(TColumnsEhList* Columns, int FooterNo) {
    WriteRowBreak();
    FirstCell = true;
    TDBGridEhExport::WriteFooterRow(Columns, FooterNo);
}

void TDBGridEhExportAsText::WriteFooterCell(int, int, const AnsiString& Text, TAlignment, ui::TColor, ui::TFont*,
                                            TColumnEh*) {
    WriteCellBreak();
    PutValue(Text);
}

void TDBGridEhExportAsUnicodeText::PutText(const AnsiString& Text) {
    // On the first call a 256-entry table maps every byte to its UTF-16 unit: state 0 is not built
    // yet, 1 is built, and -1 means some byte has no single unit.
    if (FUnitsState == 0) {
        FUnitsState = 1;
        for (int c = 0; c < 256 && FUnitsState == 1; ++c) {
            const WideString w = rtl::AnsiToWide(AnsiString(1, static_cast<char>(c)));
            if (w.size() == 1)
                FUnits[static_cast<size_t>(c)] = w[0];
            else
                FUnitsState = -1;
        }
    }
    // When the code page has bytes that form no single unit, each text is converted whole instead
    // of byte by byte.
    if (FUnitsState < 0) {
        WriteText(WideBytes(rtl::AnsiToWide(Text)));
        return;
    }
    // Each byte becomes two bytes, low byte first: "A" becomes 41 00, and a 10-byte text becomes
    // 20 bytes.
    FBytes.resize(Text.size() * 2);
    for (size_t i = 0; i < Text.size(); ++i) {
        const char16_t u = FUnits[static_cast<unsigned char>(Text[i])];
        FBytes[2 * i] = static_cast<char>(u & 0xFF);
        FBytes[2 * i + 1] = static_cast<char>(u >> 8);
    }
    WriteText(FBytes);
}

// Cells are separated by the exporter's Separator character instead of a tab.
void TDBGridEhExportAsCSV::WriteCellBreak() {
    if (FirstCell)
        FirstCell = false;
    else
        PutText(AnsiString(1, Separator));
}

void TDBGridEhExportAsCSV::WriteTitleRow(TColumnsEhList* Columns) {
    WriteRowBreak();
    for (int i = 0; i < Columns->Count(); ++i) {
        // Every CSV title and value is quoted, not only those the text format quotes: a"b goes out
        // as "a""b".
        PutText(rtl::AnsiQuotedStr(Columns->Items(i)->Title()->Caption(), '"'));
        if (i < Columns->Count() - 1) PutText(AnsiString(1, Separator));
    }
}

void TDBGridEhExportAsCSV::WriteCell(TColumnEh*, TColCellParamsEh* Params) {
    WriteCellBreak();
    PutText(rtl::AnsiQuotedStr(Params->Text, '"'));
}

void TDBGridEhExportAsCSV::WriteFooterCell(int, int, const AnsiString& Text, TAlignment, ui::TColor, ui::TFont*,
                                           TColumnEh*) {
    WriteCellBreak();
    PutText(rtl::AnsiQuotedStr(Text, '"'));
}

// ---------------------------------------------------------------------------------------------
// RTF

namespace {

// How each byte goes out in an RTF run: the group and escape characters escaped, bytes of the
// code page as \'hh, the rest as they are.
struct TRtfEscapes {
    // Each byte's escaped form, up to four characters, and its length. The table is built once, as
    // a static in AppendRtfEscaped.
    char Text[256][4];
    uint8_t Length[256];
    TRtfEscapes() {
        static const char hex[] = "0123456789abcdef";
        for (int c = 0; c < 256; ++c) {
            char* t = Text[c];
            // '{' becomes \{ and '\' becomes \\; a byte of 0x80 or above becomes \' and its two
            // hex digits, such as \'e9 for 0xE9.
            if (c == '\\' || c == '{' || c == '}') {
                t[0] = '\\';
                t[1] = static_cast<char>(c);
                Length[c] = 2;
            } else if (c >= 0x80) {
                t[0] = '\\';
                t[1] = '\'';
                t[2] = hex[c >> 4];
                t[3] = hex[c & 15];
                Length[c] = 4;
            } else {
                t[0] = static_cast<char>(c);
                Length[c] = 1;
            }
        }
    }
};

template <class Out>
void AppendRtfEscaped(Out& Target, std::string_view Text) {
    static const TRtfEscapes escapes;
    size_t plain = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        const auto c = static_cast<unsigned char>(Text[i]);
        if (escapes.Length[c] == 1) continue;
        Target.insert(Target.end(), Text.begin() + static_cast<ptrdiff_t>(plain),
                      Text.begin() + static_cast<ptrdiff_t>(i));
        Target.insert(Target.end(), escapes.Text[c], escapes.Text[c] + escapes.Length[c]);
        plain = i + 1;
    }
    Target.insert(Target.end(), Text.begin() + static_cast<ptrdiff_t>(plain), Text.end());
}

// Any alignment other than right or center is written as left.
const char* AlignmentWord(TAlignment A) {
    switch (A) {
        case db::taRightJustify: return "\\qr";
        case db::taCenter: return "\\qc";
        default: return "\\ql";
    }
}

// 1440 twips to the inch, truncated: at 96 pixels per inch, 64 pixels give 960 twips.
int Twips(int Pixels) {
    return static_cast<int>(std::trunc(static_cast<double>(Pixels) / ui::ScreenPixelsPerInch * 1440));
}

}  // namespace

// The scratch font receives each column's font while WriteRow asks the grid for the row's
// backgrounds.
TDBGridEhExportAsRTF::TDBGridEhExportAsRTF() : FScratchFont(rtl::Create<ui::TFont>()) {}
TDBGridEhExportAsRTF::~TDBGridEhExportAsRTF() = default;

// The table is built in a buffer written out in large pieces.
void TDBGridEhExportAsRTF::Put(std::string_view Text) {
    if (FOut) {
        FOut->insert(FOut->end(), Text.begin(), Text.end());
        return;
    }
    FBuffer += Text;
    if (FBuffer.size() >= 65536) Flush();
}

void TDBGridEhExportAsRTF::PutInt(int Value) {
    // Sixteen characters hold any int: at most ten digits and a sign.
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, Value);
    Put(std::string_view(digits, static_cast<size_t>(r.ptr - digits)));
}

void TDBGridEhExportAsRTF::Flush() {
    WriteText(FBuffer);
    FBuffer.clear();
}

// Two levels: this cache maps each colour value to its index, and ColorTableIndex merges values
// with the same RGB into one table entry.
int TDBGridEhExportAsRTF::ColorIndex(ui::TColor Color) {
    // Every cell asks for a few colours; the table key is made once per colour.
    for (const auto& [color, index] : FColorCache)
        if (color == Color) return index;
    const int index = ColorTableIndex(Color);
    FColorCache.emplace_back(Color, index);
    return index;
}

int TDBGridEhExportAsRTF::ColorTableIndex(ui::TColor Color) {
    const ui::TColorRef rgb = ui::ColorToRGB(Color);
    // The key holds each component in three characters, so (255, 0, 0) gives "255  0  0". The
    // header cuts it back into three pieces, trims them and writes \red255\green0\blue0;.
    const AnsiString key =
        rtl::Format("%3d%3d%3d", {int(ui::GetRValue(rgb)), int(ui::GetGValue(rgb)), int(ui::GetBValue(rgb))});
    // The index is the entry's place in the colour table, which the header writes in the same
    // order.
    for (size_t i = 0; i < FColors.size(); ++i)
        if (FColors[i] == key) return static_cast<int>(i);
    FColors.push_back(key);
    return static_cast<int>(FColors.size() - 1);
}

// Cells of one font repeat the last name, which is matched exactly before the table is searched.
int TDBGridEhExportAsRTF::FontIndex(const AnsiString& Name) {
    if (FLastFont >= 0 && FFonts[static_cast<size_t>(FLastFont)] == Name) return FLastFont;
    FLastFont = FontTableIndex(Name);
    return FLastFont;
}

// Names that differ only in letter case share one font table entry.
int TDBGridEhExportAsRTF::FontTableIndex(const AnsiString& Name) {
    for (size_t i = 0; i < FFonts.size(); ++i)
        if (rtl::AnsiSameText(FFonts[i], Name)) return static_cast<int>(i);
    FFonts.push_back(Name);
    return static_cast<int>(FFonts.size() - 1);
}

// Each edge is the running total of the column widths in twips: widths of 64 and 100 pixels at 96
// pixels per inch give 960 and 2460.
std::vector<int> TDBGridEhExportAsRTF::RightEdges(TColumnsEhList* Columns) {
    std::vector<int> edges;
    int sum = 0;
    for (int i = 0; i < Columns->Count(); ++i) {
        sum += Twips(Columns->Items(i)->Width());
        edges.push_back(sum);
    }
    return edges;
}

// Borders are single lines of colour 0, which SaveToStream makes black by registering black first.
// The cell is fully shaded with its background, and its right edge is an absolute position in
// twips.
void TDBGridEhExportAsRTF::WriteCellDef(const TBorders& Borders, ui::TColor Background, int RightEdge) {
    if (Borders.Left) Put("\\clbrdrl\\brdrs\\brdrcf0\r\n");
    if (Borders.Top) Put("\\clbrdrt\\brdrs\\brdrcf0\r\n");
    if (Borders.Bottom) Put("\\clbrdrb\\brdrs\\brdrcf0\r\n");
    if (Borders.Right) Put("\\clbrdrr\\brdrs\\brdrcf0\r\n");
    Put("\\clshdng10000\\clcfpat");
    PutInt(ColorIndex(Background));
    Put("\\cellx");
    PutInt(RightEdge);
    Put("\r\n");
}

// RTF sizes are half-points, so a 10-point font writes \fs20. The style words apply only inside
// the cell's group, which WriteCellText opens.
void TDBGridEhExportAsRTF::WriteTextRun(ui::TFont* Font, ui::TColor Background, const AnsiString& Text) {
    Put("\\fs");
    PutInt(Font->Size() * 2);
    const ui::TFontStyles style = Font->Style();
    if (style.Contains(ui::fsBold)) Put("\\b");
    if (style.Contains(ui::fsItalic)) Put("\\i");
    if (style.Contains(ui::fsStrikeOut)) Put("\\strike");
    if (style.Contains(ui::fsUnderline)) Put("\\ul");
    Put("\\f");
    PutInt(FontIndex(Font->Name()));
    Put("\\cf");
    PutInt(ColorIndex(Font->Color()));
    Put("\\cb");
    PutInt(ColorIndex(Background));
    Put(" ");
    if (FOut)
        AppendRtfEscaped(*FOut, Text);
    else
        AppendRtfEscaped(FBuffer, Text);
}

void TDBGridEhExportAsRTF::WriteCellText(TAlignment Alignment, const AnsiString& Spacing, ui::TFont* Font,
                                         ui::TColor Background, const AnsiString& Text) {
    // The braces keep alignment, spacing and character formatting local to this cell.
    Put("\\pard\\intbl{");
    Put(AlignmentWord(Alignment));
    // Spacing is written in twips before and after the paragraph. The covered cells of a merged
    // title pass none.
    if (!Spacing.empty()) {
        Put("\\sb");
        Put(Spacing);
        Put("\\sa");
        Put(Spacing);
    }
    WriteTextRun(Font, Background, Text);
    Put("\\cell}\r\n");
}

void TDBGridEhExportAsRTF::WriteRow(TColumnsEhList* Columns) {
    Put("\\trowd\\trgaph40\r\n");
    // Widths do not change from row to row: measured once per export.
    if (FRowEdgesOf != Columns) {
        // Widths are measured again only when another column list arrives; SaveToStream clears the
        // cache.
        FRowEdges = RightEdges(Columns);
        FRowEdgesOf = Columns;
    }
    const std::vector<int>& edges = FRowEdges;
    for (int i = 0; i < Columns->Count(); ++i) {
        TColumnEh* col = Columns->Items(i);
        // The row definition takes the background the grid's hook gives. The cell text gets its
        // own background from FillCellParams, through the base WriteRow.
        ui::TColor background = col->Color();
        FScratchFont->Assign(col->Font());
        DBGrid()->GetCellParams(col, FScratchFont.get(), background, TGridDrawState{});
        WriteCellDef(TBorders{}, background, edges[static_cast<size_t>(i)]);
    }
    Put("{\\trrh0\r\n");
    TDBGridEhExport::WriteRow(Columns);
    Put("\\pard\\intbl\\row}\r\n");
}

void TDBGridEhExportAsRTF::WriteCell(TColumnEh*, TColCellParamsEh* Params) {
    // Flat grids get 12 twips of space above and below the text, other grids 24.
    WriteCellText(Params->Alignment, DBGrid()->Flat() ? "12" : "24", Params->Font, Params->Background, Params->Text);
}

// Each footer cell is worked out twice: once here for the cell's background, and again for its
// text in the base WriteFooterRow. The grid's footer hook therefore runs twice per cell.
void TDBGridEhExportAsRTF::WriteFooterRow(TColumnsEhList* Columns, int FooterNo) {
    Put("\\trowd\\trgaph40\r\n");
    const std::vector<int> edges = RightEdges(Columns);
    for (int i = 0; i < Columns->Count(); ++i) {
        ui::TColor background;
        TAlignment alignment;
        AnsiString text;
        FooterCell(Columns, i, FooterNo, background, alignment, text);
        WriteCellDef(TBorders{}, background, edges[static_cast<size_t>(i)]);
    }
    Put("{\\trrh0\r\n");
    TDBGridEhExport::WriteFooterRow(Columns, FooterNo);
    Put("\\pard\\intbl\\row}\r\n");
}

void TDBGridEhExportAsRTF::WriteFooterCell(int, int, const AnsiString& Text, TAlignment Alignment,
                                           ui::TColor Background, ui::TFont* Font, TColumnEh*) {
    WriteCellText(Alignment, DBGrid()->Flat() ? "12" : "24", Font, Background, Text);
}

void TDBGridEhExportAsRTF::WriteTitleRow(TColumnsEhList* Columns) {
    TCustomDBGridEh* g = DBGrid();
    // The title tree is used only when the grid has leaf nodes for its columns; otherwise each
    // column's title is one cell.
    if (g->UseMultiTitle() && !g->LeafFieldArr().empty()) {
        WriteMultiTitle(Columns);
        return;
    }
    Put("\\trowd\\trgaph40\r\n");
    const std::vector<int> edges = RightEdges(Columns);
    for (int i = 0; i < Columns->Count(); ++i)
        WriteCellDef(TBorders{}, Columns->Items(i)->Title()->Color(), edges[static_cast<size_t>(i)]);
    Put("{\\trrh0\r\n");
    for (int i = 0; i < Columns->Count(); ++i) {
        TColumnTitleEh* t = Columns->Items(i)->Title();
        WriteCellText(t->Alignment(), g->Flat() ? "12" : "24", t->Font(), t->Color(), t->Caption());
    }
    Put("\\pard\\intbl\\row}\r\n");
}

// The title area as rows of the title tree's levels, merged cells drawn by leaving out the
// borders inside them.
void TDBGridEhExportAsRTF::WriteMultiTitle(TColumnsEhList* Columns) {
    TCustomDBGridEh* g = DBGrid();
    const int n = Columns->Count();
    const THeadTreeNode* root = g->TitleRoot();
    std::vector<THeadTreeNode*> node(static_cast<size_t>(n));
    std::vector<int> height(static_cast<size_t>(n));
    // Each column starts at its leaf node, found through the column's index; a column without a
    // node gets none and a height of zero.
    for (int c = 0; c < n; ++c) {
        const auto index = static_cast<size_t>(Columns->Items(c)->Index());
        node[static_cast<size_t>(c)] = index < g->LeafFieldArr().size() ? g->LeafFieldArr()[index] : nullptr;
        height[static_cast<size_t>(c)] = node[static_cast<size_t>(c)] ? node[static_cast<size_t>(c)]->CellHeight : 0;
    }
    std::vector<std::vector<THeadTreeNode*>> levels{node};
    // Each step lifts the columns of the smallest height so far to their parents and records the
    // result as a new level. The walk ends when none of them has a parent below the root. For A
    // and B, both of height 1, under group G: the levels are [A, B] and [G, G].
    for (;;) {
        int smallest = height.empty() ? 0 : height[0];
        for (int h : height) smallest = std::min(smallest, h);
        bool moved = false;
        for (size_t c = 0; c < node.size(); ++c) {
            THeadTreeNode* parent = node[c] ? node[c]->ParentNode : nullptr;
            // A column whose parent is the root, or which has no node, stays where it is while the
            // others rise.
            if (height[c] != smallest || !parent || parent == root) continue;
            node[c] = parent;
            height[c] += parent->CellHeight;
            moved = true;
        }
        if (!moved) break;
        levels.push_back(node);
    }
    // The highest level is written first. levels[0] always holds the leaves.
    const int top = static_cast<int>(levels.size()) - 1;
    auto at = [&](int c, int l) { return levels[static_cast<size_t>(l)][static_cast<size_t>(c)]; };
    // Per (column, level): consumed by a span above or to the left, and the borders it keeps.
    std::vector<std::vector<bool>> consumed(static_cast<size_t>(n), std::vector<bool>(levels.size(), false));
    std::vector<std::vector<TBorders>> borders(static_cast<size_t>(n), std::vector<TBorders>(levels.size()));
    // Levels are walked from the top down and columns left to right. A cell not yet covered spans
    // down while the node below is the same and right while the next column's node is the same, so
    // in the example G covers both columns of its level.
    for (int l = top; l >= 0; --l)
        for (int c = 0; c < n; ++c) {
            if (consumed[static_cast<size_t>(c)][static_cast<size_t>(l)]) continue;
            int low = l;
            while (low > 0 && at(c, low - 1) == at(c, l)) --low;
            int right = c;
            while (right + 1 < n && at(right + 1, l) == at(c, l)) ++right;
            for (int cc = c; cc <= right; ++cc)
                for (int ll = low; ll <= l; ++ll) {
                    // Covered cells print no caption, and the borders inside a span are dropped:
                    // in the example, G's first cell loses its right border and its second cell
                    // its left one.
                    if (cc != c || ll != l) consumed[static_cast<size_t>(cc)][static_cast<size_t>(ll)] = true;
                    TBorders& b = borders[static_cast<size_t>(cc)][static_cast<size_t>(ll)];
                    if (cc != c) b.Left = false;
                    if (cc != right) b.Right = false;
                    if (ll != l) b.Top = false;
                    if (ll != low) b.Bottom = false;
                }
        }
    // Half the title margin in twips, less 20, taken as positive: a margin of 10 pixels at 96
    // pixels per inch gives 75 − 20 = 55.
    const AnsiString spacing = rtl::IntToStr(
        std::abs(static_cast<int>(std::trunc(g->VTitleMargin() / 2.0 / ui::ScreenPixelsPerInch * 1440 - 20))));
    const std::vector<int> edges = RightEdges(Columns);
    // The leaf level takes each column's title colour and font; the levels above take the grid's
    // fixed colour and title font. Only the first cell of a span carries the node's caption.
    auto writeLevel = [&](int l) {
        Put("\\trowd\\trgaph40\r\n");
        for (int c = 0; c < n; ++c)
            WriteCellDef(borders[static_cast<size_t>(c)][static_cast<size_t>(l)],
                         l == 0 ? Columns->Items(c)->Title()->Color() : g->FixedColor(), edges[static_cast<size_t>(c)]);
        Put("{\\trrh0\r\n");
        for (int c = 0; c < n; ++c) {
            const bool starts = !consumed[static_cast<size_t>(c)][static_cast<size_t>(l)];
            const THeadTreeNode* nd = at(c, l);
            const AnsiString text = starts && nd ? nd->Caption : AnsiString();
            TColumnTitleEh* t = Columns->Items(c)->Title();
            WriteCellText(db::taCenter, starts ? spacing : AnsiString(), l == 0 ? t->Font() : g->TitleFont(),
                          l == 0 ? t->Color() : g->FixedColor(), text);
        }
        Put("\\pard\\intbl\\row}\r\n");
    };
    for (int l = top; l >= 0; --l) writeLevel(l);
}

// Closes the document group the header opens.
void TDBGridEhExportAsRTF::WriteTrailer() { Put("}"); }

// Expects a writable stream. Resets the colour and font tables, writes the table and puts the
// header (which needs those tables) before it. Stream errors go on to the caller.
void TDBGridEhExportAsRTF::SaveToStream(rtl::TStream* AStream, bool IsSaveAll) {
    // The tables are rebuilt for every export, since their indexes are written into the table
    // before the header that lists them.
    FColors.clear();
    FColorCache.clear();
    FFonts.clear();
    FLastFont = -1;
    FBuffer.clear();
    FRowEdges.clear();
    FRowEdgesOf = nullptr;
    // Black, white and the button face are registered first, so they always hold indexes 0, 1 and
    // 2; the cell borders rely on black being 0.
    ColorIndex(ui::clBlack);
    ColorIndex(ui::clWhite);
    ColorIndex(ui::clBtnFace);
    // A memory stream takes the table in place and the header is moved in before it; any other
    // stream gets both from a cache. The clipboard's stream is written without a buffer between.
    // Only bytes appended at the end can be taken back when the export fails: a stream written
    // in the middle also goes through the cache.
    const bool atEnd = AStream->Position() == AStream->Size();
    auto* direct = atEnd ? dynamic_cast<TClipboardStreamEh*>(AStream) : nullptr;
    auto* memory = atEnd && !direct ? dynamic_cast<editors::TMemoryStreamEh*>(AStream) : nullptr;
    rtl::TOwnedPtr<TExportStreamEh> cache;
    if (!memory && !direct) cache = NewExportStream();
    rtl::TStream* target = memory || direct ? AStream : cache.get();
    // Where the table begins: the header is put here, and a failed export cuts the stream back to
    // here.
    const int64_t start = target->Position();
    try {
        if (direct) {
            // Put and WriteTextRun append to the clipboard stream's array through FOut, which is
            // cleared even when the export raises.
            FOut = &direct->Bytes();
            rtl::TryFinally([&] { TDBGridEhExport::SaveToStream(target, IsSaveAll); }, [&] { FOut = nullptr; });
        } else {
            TDBGridEhExport::SaveToStream(target, IsSaveAll);
            // The last part of the buffer goes out before the header is made.
            Flush();
        }
    } catch (...) {
        // The unwritten buffer is dropped. Streams written in place are cut back to where the
        // table began, so no partial table stays in them; the cache goes away with its owner.
        FBuffer.clear();
        if (memory || direct) {
            AStream->SetSize(start);
            AStream->SetPosition(start);
        }
        throw;
    }
    // The header declares code page 1251, which matches the \'hh bytes of the text runs. It lists
    // the colours and fonts in the order of their indexes; font names are escaped like any text.
    std::string head = "{\\rtf0\\ansi\\ansicpg1251\r\n{\\colortbl";
    for (const AnsiString& key : FColors)
        head += "\\red" + rtl::Trim(key.substr(0, 3)) + "\\green" + rtl::Trim(key.substr(3, 3)) + "\\blue" +
                rtl::Trim(key.substr(6, 3)) + ";";
    head += "}\r\n{\\fonttbl";
    for (size_t i = 0; i < FFonts.size(); ++i) {
        head += "\\f" + rtl::IntToStr(static_cast<int>(i)) + "\\fnil ";
        AppendRtfEscaped(head, FFonts[i]);
        head += ";";
    }
    head += "}\r\n";
    if (direct) {
        rtl::TBytes& bytes = direct->Bytes();
        // The header is inserted at the table's start, moving the table up. Direct appends never
        // moved the position, so it is set to the new end.
        bytes.insert(bytes.begin() + start, head.begin(), head.end());
        direct->SetPosition(direct->Size());
    } else if (memory) {
        // The size grows by the header's length, and the table moves up by that length so the
        // header fits before it. With a table of 500 bytes from 0 and a header of 120, the table
        // ends up at 120 to 620.
        const int64_t end = memory->Position();
        const auto headSize = static_cast<int64_t>(head.size());
        if (end + headSize > memory->Size()) memory->SetSize(end + headSize);
        auto* base = static_cast<char*>(memory->Memory());
        std::memmove(base + start + headSize, base + start, static_cast<size_t>(end - start));
        std::memcpy(base + start, head.data(), head.size());
        memory->SetPosition(end + headSize);
    } else {
        // Any other stream gets the header and then the cached table, each written once.
        AStream->WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
        if (cache->Size() > 0) AStream->WriteBuffer(cache->Memory(), cache->Size());
    }
}

// ---------------------------------------------------------------------------------------------
// VCLDBIF

void TDBGridEhExportAsVCLDBIF::WritePrefix() {
    // Twelve bytes of header: the signature, one byte and the column count. ReadPrefix checks the
    // signature and skips the byte.
    WriteText(AnsiString("VCLDBIF") + '\x01');
    WriteInt32(Stream(), ExpCols()->Count());
    for (int i = 0; i < ExpCols()->Count(); ++i) {
        // Each column descriptor is its visibility byte and a zero byte. The zero ends an empty
        // name, so exports never carry column names.
        WriteByte(Stream(), ExpCols()->Items(i)->Visible() ? 1 : 0);
        WriteByte(Stream(), 0);
    }
}

// Tag 0 ends the data; the reader stops there.
void TDBGridEhExportAsVCLDBIF::WriteTrailer() { WriteByte(Stream(), 0); }

// Writes one tagged value of the column's field for the current record (tag 1 for no field). The
// tags are what the importer reads back, so they must not change. Stream errors go on.
void TDBGridEhExportAsVCLDBIF::WriteCell(TColumnEh* Column, TColCellParamsEh*) {
    rtl::TStream* s = Stream();
    db::TField* f = Column->Field();
    // A text value is its tag, a 32-bit byte count and the bytes. Tags 5 and 6 carry single-byte
    // text and raw field bytes, tag 7 UTF-16 text.
    auto text = [&](uint8_t Tag, const AnsiString& Bytes) {
        WriteByte(s, Tag);
        WriteInt32(s, static_cast<int32_t>(Bytes.size()));
        WriteText(Bytes);
    };
    auto wide = [&](const WideString& W) { text(7, WideBytes(W)); };
    RTL_ASSERT(!f || (f->DataSet() && f->DataSet()->Active()), "an exported field is read from an open dataset");
    // A column without a field still takes one value, so the reader's values stay aligned with the
    // columns.
    if (!f) {
        WriteByte(s, 1);
        return;
    }
    // A lookup goes by its keys and a null is a null, whatever the field's type: a null cell
    // clears the target where "no value" would leave it.
    if (IsLookup(f)) {
        rtl::TOwnedPtr<rtl::TStringList> keys(rtl::Create<rtl::TStringList>());
        // The key fields' text is joined as comma text and sent as UTF-16. The reader splits it
        // again and writes each part to the matching key field.
        for (db::TField* k : KeyFieldsOf(f)) keys->Add(k->AsString());
        wide(rtl::AnsiToWide(keys->CommaText()));
        return;
    }
    if (f->IsNull()) {
        WriteByte(s, 2);
        return;
    }
    switch (f->DataType()) {
        case db::ftUnknown:
        case db::ftCursor:
        case db::ftADT:
        case db::ftArray:
        case db::ftReference:
        case db::ftDataSet:
        case db::ftVariant:
        case db::ftInterface:
        // Types with no single value go out as "no value", tag 1, which the reader skips without
        // writing.
        case db::ftIDispatch: WriteByte(s, 1); return;
        case db::ftSmallint:
        case db::ftInteger:
        case db::ftWord:
        case db::ftAutoInc:
            WriteByte(s, 3);
            // Integer types go out as a 32-bit little-endian value after tag 3.
            WriteInt32(s, f->AsInteger());
            return;
        case db::ftBCD:
        case db::ftFMTBcd: {
            // A double holds fifteen digits: a decimal with more goes as its text, which every
            // field reads back exactly, rather than rounded.
            rtl::TBcd back;
            // A decimal whose value survives the way to double and back goes out as a double. One
            // with more digits than a double holds goes out as text.
            if (!rtl::TryDoubleToBcd(f->AsFloat(), back) || !rtl::BcdEqual(back, f->AsBCD())) {
                text(5, f->AsString());
                return;
            }
            [[fallthrough]];
        }
        case db::ftFloat:
        case db::ftCurrency:
        case db::ftDate:
        case db::ftTime:
        case db::ftDateTime:
        case db::ftTimeStamp: {
            WriteByte(s, 4);
            const double d = f->AsFloat();
            uint8_t b[8];
            // The double's eight bytes are written in the host's order, and ReadValue copies them
            // back the same way. Dates and times travel as their floating value.
            std::memcpy(b, &d, 8);
            s->WriteBuffer(b, 8);
            return;
        }
        case db::ftWideString:
        case db::ftFixedWideChar:
        case db::ftWideMemo: wide(f->AsWideString()); return;
        case db::ftBytes:
        case db::ftVarBytes:
        case db::ftBlob:
        case db::ftGraphic:
        case db::ftFmtMemo:
        case db::ftParadoxOle:
        case db::ftDBaseOle:
        case db::ftTypedBinary:
        // Binary and blob types carry their string form under tag 6, read back like tag 5.
        case db::ftOraBlob: text(6, f->AsString()); return;
        default: text(5, f->AsString()); return;
    }
}

// ---------------------------------------------------------------------------------------------
// TDBGridEhImport

TDBGridEhImport::TDBGridEhImport() = default;
TDBGridEhImport::~TDBGridEhImport() = default;

void TDBGridEhImport::ReadRow(TColumnsEhList* Columns) {
    // Each column of the list reads one cell, in list order. The readers override this to follow
    // their own row structure.
    for (int i = 0; i < Columns->Count(); ++i) ReadCell(Columns->Items(i));
}

bool TDBGridEhImport::EditField(db::TField* Field) {
    db::TDataSet* ds = Field->DataSet();
    // A field without a dataset, or one that the dataset or field refuses to change, is not
    // written.
    if (!ds || !ds->CanModify() || !Field->CanModify()) return false;
    ds->Edit();
    // True only when Edit left the dataset editing or inserting, so a dataset that refuses
    // silently is not written.
    return ds->State() == db::dsEdit || ds->State() == db::dsInsert;
}

void TDBGridEhImport::ValueError(const rtl::Exception& E) {
    // After "All", errors of this paste are passed over without asking.
    if (FIgnoreAll) return;
    const AnsiString text = AnsiString(msg::SErrorDuringInsertValue) + "\n" + E.Message() + "\n\n" + msg::SIgnoreError;
    const int r = ui::MessageDlg(text, ui::mtError, {ui::mbYes, ui::mbNo, ui::mbAll});
    // Yes skips this value, All skips every later error of the paste too, and any other answer
    // ends the whole paste through Abort.
    if (r == ui::mrAll)
        FIgnoreAll = true;
    else if (r != ui::mrYes)
        rtl::Abort();
}

// A row that reads nothing can never end the data: it ends it here, and the record it was
// meant for is not posted.
void TDBGridEhImport::InsertRows(bool Append) {
    db::TDataSet* ds = FDBGrid->DataSet();
    // A record already being inserted takes the first row itself: inserting another in its place
    // would post it empty or drop it.
    bool own = ds->State() == db::dsInsert;
    // Each turn opens a record, fills it from one row and posts it. The first turn uses the record
    // already being inserted, when there is one.
    while (!FEof) {
        if (!own) {
            if (Append)
                ds->Append();
            else
                ds->Insert();
        }
        const int64_t before = FStream->Position();
        ReadRow(FColumns);
        // A row that reads nothing ends the data, and the empty record is cancelled. A record that
        // was already being inserted is left open as it was.
        if (FStream->Position() == before) {
            if (!own) ds->Cancel();
            FEof = true;
            break;
        }
        own = false;
        ds->Post();
        // Inserting puts the new record before the current one; moving on keeps the next row's
        // record after it, so rows keep their order.
        if (!Append) {
            ds->Next();
            // The record filled was an appended one (our datasets keep Eof off while appending):
            // an insert before the last record would put the rest above it.
            if (ds->Eof()) Append = true;
        }
    }
}

// Expects the grid's dataset (without one nothing is read). Reads rows into the selection, into
// the records from the current one on (appending the rest where the grid allows it), or into new
// records while one is being inserted. A dataset error goes on; rows read before it stay, and
// the grid's position is put back unless rows were appended.
void TDBGridEhImport::LoadFromStream(rtl::TStream* AStream, bool IsLoadAll) {
    FStream = AStream;
    FEof = false;
    // "All" in the value dialog holds for one paste only.
    FIgnoreAll = false;
    // Malformed data is refused by CheckFormat before any record is touched.
    TCustomDBGridEh* g = FDBGrid;
    db::TDataSet* ds = g->DataSet();
    if (!ds) return;
    CheckFormat();
    TDBGridEhSelection* sel = g->Selection();
    TDBGridEhSelectionType kind = sel->SelectionType();
    // Loading everything clears the selection, starts at the first record and at the first visible
    // column, and reads as if nothing were selected.
    if (IsLoadAll) {
        sel->Clear();
        ds->First();
        for (int i = 0; i < g->Columns()->Count(); ++i)
            if (g->Columns()->Items(i)->Visible()) {
                g->SetCol(g->DataToGridCol(i));
                break;
            }
        kind = gstNon;
    }
    // At Eof the rows are appended and not inserted; while a record is being inserted, rows go
    // into new records.
    const bool appendMode = ds->Eof();
    const bool insertMode = ds->State() == db::dsInsert;
    TCustomDBGridEh::TSavedPosition position;
    // No position is saved while inserting, since the record being inserted has none yet; nothing
    // is put back either.
    if (!insertMode) position = g->SavePosition();
    bool restore = !insertMode;
    rtl::TOwnedPtr<TColumnsEhList> own = NewColumnList();
    ds->DisableControls();
    rtl::TryFinally(
        [&] {
            // Without a selection, rows fill the visible columns from the current column to the
            // right. Cells beyond the last column are read and dropped.
            if (kind == gstNon) AddVisibleColumns(g, own.get(), std::max(g->CurrentDataCol(), 0));
            FColumns = kind == gstNon ? own.get() : SelectionColumns(g, kind, own.get());
            ReadPrefix();
            if (insertMode) {
                InsertRows(appendMode);
            } else if (kind != gstNon) {
                // Each selected record takes the next row. A reader whose data has ended writes
                // nothing to the remaining records.
                ForEachSelectedRecord(g, kind, [&] { ReadRow(FColumns); });
            } else {
                // Reading starts at the saved record, where SavePosition left the grid.
                g->RestorePosition(position);
                while (!ds->Eof() && !FEof) {
                    const int64_t before = FStream->Position();
                    ReadRow(FColumns);
                    // A row that reads nothing ends the data; the dataset still moves on once.
                    if (FStream->Position() == before) FEof = true;
                    ds->Next();
                }
                // Rows left after the last record become new records only where the grid allows
                // appending. The grid then stays on them instead of going back.
                if (!FEof && g->AllowedOperations().Contains(alopAppendEh)) {
                    restore = false;
                    InsertRows(true);
                }
            }
        },
        [&] {
            FColumns = nullptr;
            RestoreAndEnable(g, position, restore, ds);
        });
    // The reader's trailer is read after the controls are back on.
    ReadTrailer();
}

void TDBGridEhImport::LoadFromFile(const AnsiString& FileName, bool IsLoadAll) {
    // Opened for reading only, and closed when the load returns or raises.
    rtl::TFileStream file(FileName, rtl::fmOpenRead);
    LoadFromStream(&file, IsLoadAll);
}

// ---------------------------------------------------------------------------------------------
// Text readers

void TDBGridEhImportAsTextBase::LoadFromStream(rtl::TStream* AStream, bool IsLoadAll) {
    // State 2 stands for "just after a line end", so the first character read starts a cell.
    FLastState = 2;
    FEmptyCell = false;
    FQuoted = false;
    TDBGridEhImport::LoadFromStream(AStream, IsLoadAll);
}

void TDBGridEhImportAsTextBase::LoadFromFile(const AnsiString& FileName, bool IsLoadAll) {
    // The file is read whole, and its encoding is settled before any parsing.
    rtl::TBytes bytes;
    {
        rtl::TFileStream file(FileName, rtl::fmOpenRead);
        bytes.resize(static_cast<size_t>(file.Size()));
        if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    int unit = FUnit;
    // A UTF-16LE byte order mark is dropped and the file is read in 2-byte units. A UTF-8 mark, or
    // bytes that pass the UTF-8 test, are converted to UTF-16LE first. Any other file keeps the
    // reader's own unit.
    if (text.substr(0, 2) == "\xFF\xFE") {
        bytes.erase(bytes.begin(), bytes.begin() + 2);
        unit = 2;
    } else if (const bool bom = text.substr(0, 3) == "\xEF\xBB\xBF"; bom || rtl::IsUTF8Text(text)) {
        const std::string units = WideBytes(rtl::UTF8ToWide(text.substr(bom ? 3 : 0)));
        bytes.assign(units.begin(), units.end());
        unit = 2;
    }
    rtl::TOwnedPtr<TClipboardStreamEh> stream(rtl::Create<TClipboardStreamEh>(std::move(bytes)));
    // The unit is swapped in for this load only and put back even when the load raises.
    const int own = std::exchange(FUnit, unit);
    rtl::TryFinally([&] { LoadFromStream(stream.get(), IsLoadAll); }, [&] { FUnit = own; });
}

// Every whole unit is read: a zero unit ends the clipboard's text, the stream's end a file's, whose
// last character has no terminator after it.
bool TDBGridEhImportAsTextBase::ReadChar(char16_t& C) {
    rtl::TStream* s = Stream();
    uint8_t b[2] = {0, 0};
    // A unit only partly present at the end counts as the end: 3 bytes read in 2-byte units give
    // one character.
    if (s->Read(b, FUnit) != FUnit) return false;
    // Single-byte text is 1251 text: its bytes become their characters, not their code points.
    C = FUnit == 2 ? static_cast<char16_t>(b[0] | b[1] << 8) : rtl::AnsiCharToWide(static_cast<char>(b[0]));
    return true;
}

// Returns, and records, what the next character is: 0 a cell character, 1 a tab, 2 a line end, 3
// the end. Once the end is reached, it stays the end.
int TDBGridEhImportAsTextBase::CheckState() {
    if (FLastState == 3) return 3;
    char16_t c = 0;
    int state;
    // Right after a separator, a separator stands for an empty cell: it is read again.
    const bool afterSeparator = FLastState == 1 || FLastState == 2;
    // Steps back over the separator just read, so the next call reads it again, and reports an
    // empty cell. In "a\t\tb" the second tab first yields an empty cell, then is read again as a
    // separator.
    auto emptyCell = [&](int Units) {
        FLastChar = 0;
        FEmptyCell = true;
        rtl::TStream* s = Stream();
        // The step back happens only when the stream holds that many units behind the position.
        if (s->Position() >= Units * FUnit) s->Seek(-Units * FUnit, rtl::soCurrent);
        return 0;
    };
    if (!ReadChar(c))
        state = 3;
    else if (c == u'\t')
        state = afterSeparator ? emptyCell(1) : 1;
    else if (c == u'\r') {
        // A carriage return not followed by a line feed raises the format error.
        char16_t lf = 0;
        if (!ReadChar(lf) || lf != u'\n')
            throw rtl::Exception(AnsiString(FClassName) + ".CheckState: " + msg::SInvalidTextFormat);
        state = afterSeparator ? emptyCell(2) : 2;
    } else if (c == u'\n') {
        // Linux programs end their rows with a line feed alone.
        state = afterSeparator ? emptyCell(1) : 2;
    } else if (c == 0) {
        state = 3;
    } else if (c == u'"' && afterSeparator && ReadQuoted(&FQuotedText)) {
        FLastChar = 0;
        FEmptyCell = false;
        FQuoted = true;
        state = 0;
    } else {
        FLastChar = c;
        FEmptyCell = false;
        state = 0;
    }
    FLastState = state;
    if (state == 3) FEof = true;
    return state;
}

// Rows end at CR LF or at a line feed alone; a carriage return must be followed by a line feed up
// to the terminator or the stream's end.
void TDBGridEhImportAsTextBase::CheckFormat() {
    rtl::TStream* s = Stream();
    const int64_t start = s->Position();
    // The quick pass works on raw bytes in 64 KiB pieces: a carriage return followed by anything
    // but a line feed fails. A zero unit ends the text, and a trailing carriage return with
    // nothing after it fails too.
    auto wellFormed = [&] {
        std::vector<uint8_t> chunk(65536);
        bool afterCR = false;
        for (;;) {
            // Reads are cut to whole units: 5 bytes in 2-byte units count as 4.
            const int64_t n = s->Read(chunk.data(), static_cast<int64_t>(chunk.size())) / FUnit * FUnit;
            if (n <= 0) return !afterCR;
            for (int64_t i = 0; i < n; i += FUnit) {
                const char16_t c = FUnit == 2 ? static_cast<char16_t>(chunk[i] | chunk[i + 1] << 8) : chunk[i];
                if (afterCR && c != u'\n') return false;
                afterCR = c == u'\r';
                if (c == 0) return true;
            }
        }
    };
    // A lone carriage return may still stand inside a quoted value.
    auto wellFormedQuoted = [&] {
        // The slower pass runs only when the quick one fails. It skips whole quoted values, so
        // their carriage returns are not checked.
        bool cellStart = true;
        char16_t c = 0;
        while (ReadChar(c) && c != 0) {
            if (cellStart && c == u'"' && ReadQuoted(nullptr)) {
                cellStart = false;
                continue;
            }
            if (c == u'\r') {
                char16_t lf = 0;
                if (!ReadChar(lf) || lf != u'\n') return false;
            }
            cellStart = c == u'\t' || c == u'\r' || c == u'\n';
        }
        return true;
    };
    bool ok = false;
    // Whichever pass decides, the stream goes back to where it stood, so the load reads from the
    // same start.
    rtl::TryFinally(
        [&] {
            ok = wellFormed();
            if (ok) return;
            s->SetPosition(start);
            ok = wellFormedQuoted();
        },
        [&] { s->SetPosition(start); });
    if (!ok) throw rtl::Exception(AnsiString(FClassName) + ".CheckState: " + msg::SInvalidTextFormat);
}

// After a quote that opens a cell: true when a quote closes the value right before a separator,
// a line end, the terminator or the stream's end; Text is then the value with its doubled quotes
// made single, and the stream is after the closing quote. Otherwise the stream stays after the
// opening quote, which is then the cell's first character like any other.
bool TDBGridEhImportAsTextBase::ReadQuoted(WideString* Text) {
    // The start is kept so that an unclosed value can put the stream back after the opening quote.
    rtl::TStream* s = Stream();
    const int64_t start = s->Position();
    if (Text) Text->clear();
    char16_t c = 0;
    while (ReadChar(c) && c != 0) {
        if (c != u'"') {
            if (Text) *Text += c;
            continue;
        }
        char16_t next = 0;
        // A closing quote at the stream's end closes the value.
        if (!ReadChar(next)) return true;
        if (next == u'"') {
            if (Text) *Text += next;
            continue;
        }
        // The character after the closing quote is stepped back over, for CheckState to read as
        // the separator. For "a""b" followed by a tab, Text is a"b and the tab is read next.
        if (next == u'\t' || next == u'\r' || next == u'\n' || next == 0) {
            s->Seek(-FUnit, rtl::soCurrent);
            return true;
        }
        // A quote followed by anything else makes the value unquoted: "ab"c is read as the
        // characters it holds, quotes included.
        break;
    }
    s->SetPosition(start);
    return false;
}

void TDBGridEhImportAsTextBase::TakeLastChar() {
    // A quoted value is appended whole; otherwise the single character CheckState last read.
    if (FQuoted) {
        FCellText += FQuotedText;
        FQuoted = false;
    } else {
        FCellText += FLastChar;
    }
}

int TDBGridEhImportAsTextBase::ReadCellText() {
    FCellText.clear();
    // The character CheckState read before this call belongs to this cell, unless it was an empty
    // cell's marker.
    if (FLastState == 0 && !FEmptyCell) TakeLastChar();
    FEmptyCell = false;
    int state;
    // Characters are appended until a separator, a line end or the end. "ab\tc" gives "ab" and
    // returns state 1.
    while ((state = CheckState()) == 0) {
        if (FEmptyCell)
            FEmptyCell = false;
        else
            TakeLastChar();
    }
    return state;
}

// The first character is read ahead, so ReadRow knows whether the data starts with a cell, a
// separator or nothing.
void TDBGridEhImportAsTextBase::ReadPrefix() {
    FLastState = 2;
    CheckState();
}

void TDBGridEhImportAsTextBase::ReadRow(TColumnsEhList* Columns) {
    // At the end nothing is read, so the stream does not move and the callers end the data.
    if (FLastState == 3) return;
    int i = 0;
    if (FLastState == 0) {
        ReadCellText();
        if (i < Columns->Count()) ReadCell(Columns->Items(i));
        ++i;
    }
    // Cells are read while the row goes on. Cells beyond the columns are read and dropped; columns
    // beyond the cells keep their values.
    while (FLastState == 0 || FLastState == 1) {
        ReadCellText();
        if (i < Columns->Count()) ReadCell(Columns->Items(i));
        ++i;
    }
    // The character after the line end is read ahead for the next row.
    CheckState();
}

void TDBGridEhImportAsTextBase::ReadCell(TColumnEh* Column) {
    // Columns that cannot change their field, and lookups without key fields, take nothing from
    // the cell.
    if (!Column || !Column->CanModifyField(false)) return;
    db::TField* f = Column->Field();
    if (IsLookup(f) && f->KeyFields().empty()) return;
    if (!EditField(f)) return;
    const AnsiString text = rtl::WideToAnsi(FCellText);
    WriteValue([&] {
        // A lookup finds the record whose result field starts with the text, ignoring case, and
        // copies that record's keys into the key fields. Text that matches no record leaves the
        // keys as they were.
        if (IsLookup(f)) {
            // An empty cell clears the key; a partial key of nothing would match any record.
            if (FCellText.empty()) {
                for (db::TField* k : KeyFieldsOf(f)) k->Clear();
                return;
            }
            db::TDataSet* list = f->LookupDataSet();
            // In 2-byte mode the search uses the wide text, so characters outside the code page
            // can still match.
            const Variant key = FUnit == 2 ? Variant(FCellText) : Variant(text);
            if (list && list->Locate(f->LookupResultField(), key, {db::loCaseInsensitive, db::loPartialKey}))
                f->DataSet()->SetFieldValues(f->KeyFields(), list->FieldValues(f->LookupKeyFields()));
        } else if (Column->HasKeyList() && Column->HasPickList()) {
            // Pick list text maps to the key at the same index; text not in the pick list, or past
            // the end of the key list, clears the field.
            CheckSingleByteText(FCellText, f);
            const int i = Column->PickList()->IndexOf(text);
            if (i < 0 || i >= Column->KeyList()->Count())
                f->Clear();
            else
                f->SetAsString(Column->KeyList()->Strings(i));
        } else {
            // The cell goes to the field whole, a number without its marks: a value the field
            // cannot take raises here and stores nothing, rather than losing the characters the
            // field refuses ("1.5" is not 15).
            // A wide field takes the text as it came, characters outside the code page included.
            if (IsWideField(f)) {
                f->SetAsWideString(FCellText);
                return;
            }
            CheckSingleByteText(FCellText, f);
            f->SetAsString(WithoutNumberMarks(text, f));
        }
    });
}

// ---------------------------------------------------------------------------------------------
// VCLDBIF reader

void TDBGridEhImportAsVCLDBIF::FormatError() const {
    // Every malformed VCLDBIF input ends in this one error, whichever step finds it.
    throw rtl::Exception(AnsiString("TDBGridEhImportAsVCLDBIF.ReadPrefix: ") + msg::SInvalidVCLDBIFFormat);
}

void TDBGridEhImportAsVCLDBIF::ReadExact(void* Buffer, int64_t Count) {
    // The clipboard's own stream is read through Consume, so no read goes through a second buffer.
    // Fewer bytes than asked raise the format error.
    if (FInPlace) {
        const uint8_t* p = static_cast<TClipboardStreamEh*>(FInPlace)->Consume(Count);
        if (!p) FormatError();
        if (Count) std::memcpy(Buffer, p, static_cast<size_t>(Count));
        return;
    }
    if (Stream()->Read(Buffer, Count) != Count) FormatError();
}

// A length is checked against what the stream still holds before anything is allocated.
int32_t TDBGridEhImportAsVCLDBIF::ReadLength(int Unit) {
    uint8_t b[4];
    ReadExact(b, 4);
    // A 32-bit little-endian length, as WriteInt32 writes it.
    const auto n = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    const int64_t remaining =
        FInPlace ? static_cast<TClipboardStreamEh*>(FInPlace)->Remaining() : Stream()->Size() - Stream()->Position();
    // A negative length, one that is not a whole number of units, or one beyond the remaining
    // bytes is refused. A tag 7 length of 5 fails, as does any length larger than the data.
    if (n < 0 || n % Unit != 0 || n > remaining) FormatError();
    return n;
}

void TDBGridEhImportAsVCLDBIF::LoadFromStream(rtl::TStream* AStream, bool IsLoadAll) {
    // Everything read from a former paste is reset, and the per-column answers are cleared, so
    // they last for one paste only.
    FHasNames = false;
    FColumnNames.clear();
    FValue = Variant();
    FColCount = 0;
    FWritable.clear();
    // Only the clipboard stream can be read in place; other streams are read through Read.
    FInPlace = dynamic_cast<TClipboardStreamEh*>(AStream);
    rtl::TryFinally([&] { TDBGridEhImport::LoadFromStream(AStream, IsLoadAll); },
                    [&] {
                        FColumnNames.clear();
                        FWritable.clear();
                        FInPlace = nullptr;
                    });
}

// Walks every value once to the trailer, then starts again where the stream stood.
void TDBGridEhImportAsVCLDBIF::CheckFormat() {
    // Every value is walked up to the trailer, so a short or damaged buffer fails before any
    // record is changed. The position and the state read are reset in every case.
    rtl::TStream* s = Stream();
    const int64_t start = s->Position();
    rtl::TryFinally(
        [&] {
            ReadPrefix();
            while (!FEof) ReadValue();
        },
        [&] {
            s->SetPosition(start);
            FEof = false;
            FValue = Variant();
            FColCount = 0;
            FHasNames = false;
            FColumnNames.clear();
        });
}

void TDBGridEhImportAsVCLDBIF::ReadPrefix() {
    uint8_t header[12];
    // The signature must match. The byte after it is skipped, and the count follows.
    ReadExact(header, 12);
    if (std::memcmp(header, "VCLDBIF", 7) != 0) FormatError();
    FColCount =
        static_cast<int32_t>(header[8] | header[9] << 8 | header[10] << 16 | static_cast<uint32_t>(header[11]) << 24);
    // Each descriptor takes at least two bytes, and a count below zero describes nothing.
    if (FColCount < 0 || FColCount > (Stream()->Size() - Stream()->Position()) / 2) FormatError();
    for (int i = 0; i < FColCount; ++i) {
        uint8_t visible;
        ReadExact(&visible, 1);
        AnsiString name;
        // A name runs up to its zero byte; a stream that ends before one raises the format error.
        for (char c; ReadExact(&c, 1), c != 0;) name += c;
        if (!name.empty()) FHasNames = true;
        FColumnNames.emplace_back(name, visible != 0);
    }
    // The first value is read ahead, so each cell finds its value waiting in FValue.
    ReadValue();
    // Without columns nothing but the trailer can follow.
    if (FColCount == 0 && !FEof) FormatError();
}

// Reads the next tagged value into FValue; tag 0 marks the end, an unknown tag is no value and
// carries no payload. A short stream raises the format error rather than yielding a half-read value.
void TDBGridEhImportAsVCLDBIF::ReadValue() {
    if (FEof) return;
    uint8_t tag;
    ReadExact(&tag, 1);
    // Tag 1 and unknown tags leave FValue empty, which every reader treats as "write nothing".
    FValue = Variant();
    switch (tag) {
        case 0: FEof = true; break;
        case 1: break;
        case 2: FValue = Variant::Null(); break;
        case 3: {
            uint8_t b[4];
            ReadExact(b, 4);
            FValue = Variant(static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24));
            break;
        }
        case 4: {
            double d;
            // The eight bytes go back into the double as WriteCell wrote them.
            ReadExact(&d, 8);
            FValue = Variant(d);
            break;
        }
        case 5:
        case 6: {
            const int32_t n = ReadLength(1);
            if (FInPlace) {
                // In place, the text is made from the stream's bytes directly, without a second
                // buffer.
                const auto* p = reinterpret_cast<const char*>(static_cast<TClipboardStreamEh*>(FInPlace)->Consume(n));
                if (!p) FormatError();
                FValue = Variant(AnsiString(p, static_cast<size_t>(n)));
                break;
            }
            AnsiString s(static_cast<size_t>(n), '\0');
            if (!s.empty()) ReadExact(s.data(), static_cast<int64_t>(s.size()));
            FValue = Variant(std::move(s));
            break;
        }
        case 7: {
            const int32_t n = ReadLength(2);
            std::string bytes(static_cast<size_t>(n), '\0');
            if (n) ReadExact(bytes.data(), n);
            // Two bytes per character, low byte first: 6 bytes give three characters.
            WideString w(static_cast<size_t>(n / 2), u'\0');
            for (size_t i = 0; i < w.size(); ++i)
                w[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1])
                                                                                      << 8);
            FValue = Variant(std::move(w));
            break;
        }
        default: break;
    }
}

void TDBGridEhImportAsVCLDBIF::ReadRow(TColumnsEhList* Columns) {
    db::TDataSet* ds = DBGrid()->DataSet();
    // The row state numbers the four cases of inserting or not, and of an empty dataset or not.
    // Whether a column can be written may differ between them, so each has its own cached answer.
    FRowState = (ds && ds->State() == db::dsInsert ? 2 : 0) + (ds && ds->IsEmpty() ? 1 : 0);
    const int n = std::min(FColCount, Columns->Count());
    // New places start with all four answers unknown (-1).
    if (FWritable.size() < static_cast<size_t>(n)) FWritable.resize(static_cast<size_t>(n), {-1, -1, -1, -1});
    rtl::TryFinally(
        [&] {
            // Every value of the row is read, even for columns the grid lacks. With 4 values and 3
            // columns, the fourth is read with no column and skipped.
            for (int i = 0; i < FColCount; ++i) {
                FCellPos = i < n ? i : -1;
                ReadCell(i < n ? Columns->Items(i) : nullptr);
            }
        },
        [&] { FCellPos = -1; });
}

void TDBGridEhImportAsVCLDBIF::ReadCell(TColumnEh* Column) {
    // Skipped cells still go through WriteCellValue, which reads the next value.
    if (!Column || FValue.IsEmpty()) return WriteCellValue(Column, false);
    // Within a row the answer for the column's place is asked once per paste.
    TColumnsEhList* cols = ImpCols();
    // The cache is used only when the column really stands at this place in the import's column
    // list; any other column is asked every time.
    if (FCellPos >= 0 && cols && FCellPos < cols->Count() && cols->Items(FCellPos) == Column) {
        int8_t& writable = FWritable[static_cast<size_t>(FCellPos)][FRowState];
        if (writable < 0) writable = Column->CanModifyField(false) ? 1 : 0;
        return WriteCellValue(Column, writable == 1);
    }
    WriteCellValue(Column, Column->CanModifyField(false));
}

void TDBGridEhImportAsVCLDBIF::WriteCellValue(TColumnEh* Column, bool Writable) {
    // Empty values, missing columns and columns that cannot be written are not written.
    if (!FValue.IsEmpty() && Column && Writable) {
        db::TField* f = Column->Field();
        if (IsLookup(f)) {
            const std::vector<db::TField*> keys = KeyFieldsOf(f);
            WriteValue([&] {
                rtl::TOwnedPtr<rtl::TStringList> values(rtl::Create<rtl::TStringList>());
                values->SetCommaText(FValue.AsAnsiString());
                // Checked before any key is written, so that a short key text writes nothing.
                if (!keys.empty()) values->Strings(static_cast<int>(keys.size()) - 1);
                for (size_t i = 0; i < keys.size(); ++i)
                    if (EditField(keys[i])) keys[i]->SetAsString(values->Strings(static_cast<int>(i)));
            });
        } else if (EditField(f)) {
            WriteValue([&] {
                // Wide text bound for a single-byte field is checked for characters outside the
                // code page before the value is set.
                if (FValue.VType() == rtl::varOleStr) CheckSingleByteText(FValue.AsWideString(), f);
                f->SetValue(FValue);
            });
        }
    }
    // The next value is read whatever happened to this one, so values and columns stay in step.
    ReadValue();
}

// ---------------------------------------------------------------------------------------------
// Commands

void ExportGridToStream(const rtl::ClassRef& ExpClass, TCustomDBGridEh* Grid, rtl::TStream* Stream, bool All) {
    // A class outside the exporter hierarchy raises before anything is made. The exporter lives
    // for this call only and writes from the stream's position on.
    if (!ExpClass.InheritsFrom(&TDBGridEhExport::StaticClass())) throw rtl::EInvalidOperation("Invalid class typecast");
    rtl::TOwnedPtr<TDBGridEhExport> exp(static_cast<TDBGridEhExport*>(ExpClass.NewInstance()));
    exp->SetDBGrid(Grid);
    exp->SaveToStream(Stream, All);
}

void ImportGridFromStream(const rtl::ClassRef& ImpClass, TCustomDBGridEh* Grid, rtl::TStream* Stream, bool All) {
    // Same check for importers. The importer reads from the stream's current position.
    if (!ImpClass.InheritsFrom(&TDBGridEhImport::StaticClass())) throw rtl::EInvalidOperation("Invalid class typecast");
    rtl::TOwnedPtr<TDBGridEhImport> imp(static_cast<TDBGridEhImport*>(ImpClass.NewInstance()));
    imp->SetDBGrid(Grid);
    imp->LoadFromStream(Stream, All);
}

void StreamToClipboard(ui::TClipboardFormat Format, rtl::TStream* Stream) {
    // A memory stream gives its whole content, whatever its position.
    if (auto* ms = dynamic_cast<editors::TMemoryStreamEh*>(Stream)) {
        const auto* p = static_cast<const uint8_t*>(ms->Memory());
        ui::Clipboard()->SetData(Format, p ? rtl::TBytes(p, p + ms->Size()) : rtl::TBytes());
        return;
    }
    // Any other stream is read from the start, and its position is put back afterwards.
    rtl::TBytes bytes(static_cast<size_t>(Stream->Size()));
    const int64_t saved = Stream->Position();
    Stream->SetPosition(0);
    if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    Stream->SetPosition(saved);
    ui::Clipboard()->SetData(Format, std::move(bytes));
}

void ClipboardToStream(ui::TClipboardFormat Format, rtl::TStream* Stream) {
    // Without the format nothing is written. The data is written at the stream's position.
    if (!ui::Clipboard()->HasFormat(Format)) return;
    const rtl::TBytes bytes = ui::Clipboard()->GetData(Format);
    if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void GridClipboardCopy(TCustomDBGridEh* Grid, bool All) {
    ui::TClipboard* cb = ui::Clipboard();
    db::TDataSet* ds = Grid->DataSet();
    // The clipboard stays open across all formats, so they are set together, and it is closed even
    // when an export raises.
    cb->Open();
    if (ds) ds->DisableControls();
    rtl::TryFinally(
        [&] {
            rtl::TOwnedPtr<TClipboardStreamEh> ms(rtl::Create<TClipboardStreamEh>());
            size_t textSize = 0;
            // Each format is reserved at a multiple of the plain text's size, so that it rarely
            // grows; the bytes then go to the clipboard as they are.
            auto put = [&](const rtl::ClassRef& Exporter, int Zeros, ui::TClipboardFormat Format, size_t Scale) {
                // The plain text goes first with no reservation; its size, terminator included,
                // sizes the others. For 1000 bytes of text, the Unicode text reserves 2000 bytes
                // and the RTF 24000.
                ms->Reserve(textSize * Scale);
                ExportGridToStream(Exporter, Grid, ms.get(), All);
                static const uint8_t zeros[2] = {0, 0};
                // The text formats get their terminators: one zero byte, or two for UTF-16.
                // VCLDBIF carries its own end tag and gets none.
                if (Zeros) ms->WriteBuffer(zeros, Zeros);
                if (!textSize) textSize = ms->Bytes().size();
                // The bytes are handed over without a copy, and the emptied stream serves the next
                // format.
                cb->SetData(Format, ms->Take());
            };
            put(TDBGridEhExportAsText::StaticClass(), 1, ui::CF_TEXT, 0);
            put(TDBGridEhExportAsUnicodeText::StaticClass(), 2, ui::CF_UNICODETEXT, 2);
            put(TDBGridEhExportAsCSV::StaticClass(), 1, CF_CSV(), 2);
            put(TDBGridEhExportAsRTF::StaticClass(), 1, CF_RICH_TEXT_FORMAT(), 24);
            put(TDBGridEhExportAsVCLDBIF::StaticClass(), 0, CF_VCLDBIF(), 2);
        },
        [&] {
            cb->Close();
            if (ds) ds->EnableControls();
        });
}

void GridClipboardPaste(TCustomDBGridEh* Grid, bool All) {
    ui::TClipboard* cb = ui::Clipboard();
    cb->Open();
    rtl::TryFinally(
        [&] {
            const rtl::ClassRef* importer = nullptr;
            ui::TClipboardFormat format = 0;
            // The richest format present wins: VCLDBIF, then Unicode text, then plain text. CSV
            // and RTF are never read back.
            if (cb->HasFormat(CF_VCLDBIF())) {
                importer = &TDBGridEhImportAsVCLDBIF::StaticClass();
                format = CF_VCLDBIF();
            } else if (cb->HasFormat(ui::CF_UNICODETEXT)) {
                importer = &TDBGridEhImportAsUnicodeText::StaticClass();
                format = ui::CF_UNICODETEXT;
            } else if (cb->HasFormat(ui::CF_TEXT)) {
                importer = &TDBGridEhImportAsText::StaticClass();
                format = ui::CF_TEXT;
            }
            if (!importer) return;
            // The clipboard's bytes are moved into the stream, and the VCLDBIF reader reads them
            // in place.
            rtl::TOwnedPtr<TClipboardStreamEh> ms(rtl::Create<TClipboardStreamEh>(cb->GetData(format)));
            ImportGridFromStream(*importer, Grid, ms.get(), All);
        },
        [&] { cb->Close(); });
}

void GridClipboardCut(TCustomDBGridEh* Grid, bool All) {
    // The copy is made first; a delete declined at the question leaves it on the clipboard with
    // the data unchanged.
    GridClipboardCopy(Grid, All);
    GridDeleteSelection(Grid, All);
}

namespace {

// Clears the cells of the current record in Columns; a lookup column clears its key fields.
void ClearCells(TColumnsEhList* Columns) {
    for (int i = 0; i < Columns->Count(); ++i) {
        TColumnEh* col = Columns->Items(i);
        // Columns that cannot change their field are skipped; a lookup clears its key fields,
        // which are edited one by one.
        if (!col->CanModifyField(false)) continue;
        db::TField* f = col->Field();
        const std::vector<db::TField*> fields = IsLookup(f) ? KeyFieldsOf(f) : std::vector<db::TField*>{f};
        for (db::TField* k : fields) {
            db::TDataSet* ds = k->DataSet();
            if (!k->CanModify() || !ds) continue;
            ds->Edit();
            // A field is cleared only when Edit left its dataset editing or inserting.
            if (ds->State() == db::dsEdit || ds->State() == db::dsInsert) k->Clear();
        }
    }
}

}  // namespace

// Asks the user first, then deletes the selected records or clears the selected cells. Nothing
// happens without a data source or when the user declines; dataset errors go on.
void GridDeleteSelection(TCustomDBGridEh* Grid, bool All) {
    db::TDataSet* ds = Grid->DataSet();
    TDBGridEhSelection* sel = Grid->Selection();
    const TDBGridEhSelectionType kind = All ? gstAll : sel->SelectionType();
    if (kind == gstNon || !Grid->DataSource() || !ds) return;
    // Deleting every record and clearing whole columns ask as well: they lose the most.
    AnsiString question;
    switch (kind) {
        case gstRecordBookmarks:
            // One selected record gets the single-record question, more get the multiple one.
            question = sel->Rows()->Count() < 2 ? msg::SDeleteRecordQuestion : msg::SDeleteMultipleRecordsQuestion;
            break;
        case gstAll: question = msg::SDeleteMultipleRecordsQuestion; break;
        default: question = msg::SClearSelectedCellsEh; break;
    }
    // The question is asked only when the grid's options call for confirmation.
    if (Grid->Options().Contains(dgConfirmDelete) &&
        ui::Application()->MessageBox(question, "Confirm", ui::MB_OKCANCEL | ui::MB_ICONQUESTION) == ui::IDCANCEL)
        return;
    const TCustomDBGridEh::TSavedPosition position = Grid->SavePosition();
    bool restore = true;
    rtl::TOwnedPtr<TColumnsEhList> own = NewColumnList();
    ds->DisableControls();
    rtl::TryFinally(
        [&] {
            if (kind == gstRecordBookmarks) {
                // Deleted records cannot be returned to, so the position is not put back after
                // deleting.
                restore = false;
                ForEachSelectedRecord(Grid, kind, [&] { ds->Delete(); });
                // The bookmarks now point at deleted records, so the selection is emptied.
                sel->Clear();
            } else if (kind == gstAll) {
                restore = false;
                // Each Delete leaves the cursor on the following record, so deleting from the
                // first record on until Eof removes them all.
                ds->First();
                while (!ds->Eof()) ds->Delete();
            } else {
                TColumnsEhList* cols = SelectionColumns(Grid, kind, own.get());
                // Blocks and column selections keep their records and only clear cells, so the
                // position is put back afterwards.
                ForEachSelectedRecord(Grid, kind, [&] { ClearCells(cols); });
            }
        },
        [&] { RestoreAndEnable(Grid, position, restore, ds); });
}

}  // namespace grid
