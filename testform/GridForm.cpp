/*
 * Builds a grid form over two in-memory fixtures: a cities table and a people table whose rows
 * carry a city code. The people dataset gets explicit fields plus a lookup field, city, that
 * resolves each row's cid through the cities dataset. A data source then feeds that dataset to a
 * grid with four columns. The order of steps matters: cities open before the lookup refers to
 * them, all fields are attached before people opens, and the data source is set on the grid last.
 * DropDownLookup relies on column 3 being the lookup column.
 */
#include "testform/GridForm.h"

#include "controls/grid/DBGridEh_Setup.h"
#include "controls/grid/DBLookupGridsEh.h"
#include "framework/rtl/Text.h"
#include "framework/ui/ImgList.h"

namespace testform {

using rtl::AnsiString;
using rtl::Variant;

namespace {

// Turns a UTF-8 literal into the AnsiString the framework's captions, pick lists and data values
// take, so the Cyrillic texts below go in as byte strings.
AnsiString Ru(const char8_t* Text) { return rtl::UTF8ToAnsi(Text); }

// Three round marks, green, yellow and red, for the states 0, 1 and 2.
ui::TCustomImageList* StateImages(rtl::TComponent* Owner) {
    auto* images = ui::TCustomImageList::CreateSize(16, 16, Owner);
    // Each pass adds one image, so an image's index is its place in this list and must line up
    // with the state codes 0, 1 and 2.
    for (ui::TColor c : {ui::TColor(0x00A000), ui::TColor(0x00C0E0), ui::TColor(0x2020D0)}) {
        ui::TBitmap mark;
        mark.SetSize(16, 16);
        ui::TCanvas* canvas = mark.Canvas();
        // The fuchsia fill is the mask colour passed to AddMasked below, so only the circle
        // remains visible.
        canvas->Brush()->SetColor(ui::clFuchsia);
        canvas->FillRect(ui::TRect{0, 0, 16, 16});
        canvas->Brush()->SetColor(c);
        canvas->Pen()->SetColor(ui::clGray);
        canvas->Ellipse(2, 2, 14, 14);
        images->AddMasked(&mark, ui::clFuchsia);
    }
    return images;
}

}  // namespace

TGridForm::TGridForm(rtl::TComponent* Owner) : TForm(Owner) {
    SetName("GridForm");
    SetCaption(Ru(u8"Вельморат: проверка таблицы"));
    SetBounds(80, 60, 560, 300);
    FCities = std::make_unique<memdstest::TFixture>(
        std::vector<memdstest::TCol>{{u"cid", store::mdtInt32, 4}, {u"city", store::mdtString, 31, 30}},
        std::vector<std::vector<Variant>>{{Variant(1), Variant(Ru(u8"Тула"))},
                                          {Variant(2), Variant(Ru(u8"Орёл"))},
                                          {Variant(3), Variant(Ru(u8"Калуга"))},
                                          {Variant(4), Variant(Ru(u8"Брянск"))}});
    // Opened before the people dataset gets its lookup field, so the lookup has rows to resolve
    // against.
    FCities->DS->Open();
    FPeople = std::make_unique<memdstest::TFixture>(
        std::vector<memdstest::TCol>{{u"id", store::mdtInt32, 4},
                                     {u"name", store::mdtString, 31, 30},
                                     {u"state", store::mdtInt32, 4},
                                     {u"cid", store::mdtInt32, 4}},
        std::vector<std::vector<Variant>>{{Variant(1), Variant(Ru(u8"Архив завода")), Variant(0), Variant(2)},
                                          {Variant(2), Variant(Ru(u8"Фонд Петрова")), Variant(1), Variant(1)},
                                          {Variant(3), Variant(Ru(u8"Опись № 7")), Variant(2), Variant(3)},
                                          {Variant(4), Variant(Ru(u8"Школа № 12")), Variant(0), Variant(4)}});
    store::TMemDataSet* people = FPeople->DS.get();
    for (const char16_t* n : {u"id", u"name", u"state", u"cid"}) {
        // Compares text rather than pointers through the string view. Only name becomes a string
        // field; the other three are integers.
        db::TField* f = n == std::u16string_view(u"name")
                            ? static_cast<db::TField*>(rtl::Create<db::TStringField>(people))
                            : rtl::Create<db::TIntegerField>(people);
        f->SetFieldName(n);
        if (auto* s = dynamic_cast<db::TStringField*>(f)) s->SetSize(30);
        f->SetDataSet(people);
    }
    // For each people row, its cid is matched to the cid in cities, and that row's city is shown.
    // For example, row id 1 has cid 2, so it shows the second city.
    auto* city = rtl::Create<db::TStringField>(people);
    city->SetFieldName(u"city");
    city->SetFieldKind(db::fkLookup);
    city->SetSize(30);
    city->SetLookupDataSet(FCities->DS.get());
    city->SetKeyFields(u"cid");
    city->SetLookupKeyFields(u"cid");
    city->SetLookupResultField(u"city");
    city->SetDataSet(people);
    // Opened only after every field, the lookup included, is attached.
    people->Open();
    auto* source = rtl::Create<db::TDataSource>(this);
    source->SetDataSet(people);

    Grid = rtl::Create<grid::TDBGridEh>(this);
    Grid->SetName("Grid");
    Grid->SetParent(this);
    Grid->SetBounds(10, 10, 540, 150);
    Grid->SetFlat(true);
    // Columns are bound by field name, and this order fixes the indexes 0 to 3 used below.
    for (const char16_t* n : {u"id", u"name", u"state", u"city"}) Grid->Columns()->Add()->SetFieldName(n);
    Grid->Columns()->Items(0)->Title()->SetCaption("N");
    Grid->Columns()->Items(0)->SetWidth(30);
    Grid->Columns()->Items(1)->Title()->SetCaption(Ru(u8"Название"));
    Grid->Columns()->Items(1)->SetWidth(160);
    grid::TColumnEh* state = Grid->Columns()->Items(2);
    state->Title()->SetCaption(Ru(u8"Состояние"));
    state->SetWidth(130);
    // Keys and pick texts pair by position, so a stored state of 1 shows the second text.
    state->KeyList()->SetText("0\n1\n2");
    state->PickList()->SetText(Ru(u8"принят\nв работе\nотказ"));
    state->SetImageList(StateImages(this));
    state->SetShowImageAndText(true);
    grid::TColumnEh* lookup = Grid->Columns()->Items(3);
    lookup->Title()->SetCaption(Ru(u8"Город"));
    lookup->SetWidth(150);
    lookup->SetDropDownShowTitles(true);
    lookup->SetDropDownRows(4);
    lookup->SetDropDownWidth(220);
    grid::TColumnDropDownBoxEh* box = lookup->DropDownBox();
    box->Columns()->Add()->SetFieldName(u"city");
    box->Columns()->Add()->SetFieldName(u"cid");
    // With UseMultiTitle, the part before "|" becomes a title shared by both drop-down columns,
    // and the part after becomes each column's own title.
    box->Columns()->Items(0)->Title()->SetCaption(Ru(u8"Город|Название"));
    box->Columns()->Items(1)->Title()->SetCaption(Ru(u8"Город|Код"));
    box->UseMultiTitle = true;
    box->SetOptions({grid::dlgColLinesEh, grid::dlgRowLinesEh});
    // The list's own cell event: the odd codes on a tinted background.
    lookup->OnDropDownBoxGetCellParams() = [](rtl::TObject*, grid::TColumnEh* Column, ui::TFont*,
                                              ui::TColor& Background, grid::TGridDrawState) {
        // Reads cid from the dataset behind the cell's field. A cid of 3 gives 3 % 2 = 1 and is
        // tinted, while a cid of 4 is not. The null checks skip cells without a field.
        if (Column && Column->Field() && Column->Field()->DataSet()->FieldByName(u"cid")->AsInteger() % 2)
            Background = ui::TColor(0xE0F0FF);
    };
    Grid->SetDataSource(source);
}

// The body runs before the fixture members are destroyed, so the grid is freed while its datasets
// still exist.
TGridForm::~TGridForm() {
    // The grid goes before the datasets it reads.
    if (Grid) Grid->Free();
}

void TGridForm::DropDownLookup() {
    Grid->SetFocus();
    // Data column 3 is converted into the grid's own column numbering before the grid moves there.
    Grid->SetCol(Grid->DataToGridCol(3));
    Grid->ShowEditor();
    // The editor can be absent if ShowEditor did not create one, so the drop-down is opened only
    // when the editor exists.
    if (auto* editor = Grid->DBInplaceEdit()) editor->DropDown();
}

}  // namespace testform
