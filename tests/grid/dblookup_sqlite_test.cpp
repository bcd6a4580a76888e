// The lookup combo box over queries of a SQLite file in a temporary folder: a card table whose
// key column is declared BIGINT against a list whose key is INTEGER, with Cyrillic names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "controls/grid/DBLookupEh.h"
#include "framework/rtl/Text.h"
#include "tests/support/editorform_fixture.h"
#include "tests/support/lite_connection_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

// Converts a UTF-8 literal with rtl::UTF8ToAnsi, so the Cyrillic names compare with the combo's
// AnsiString texts and can be typed as the same bytes.
AnsiString Cyr(const char8_t* S) { return rtl::UTF8ToAnsi(std::u8string_view(S)); }

// Fixture: a SQLite file with a three-record list table src and a card table, both opened as
// queries. A combo box shows src.name for the key card.src_id, with key field src.id.
class LookupSqliteTest : public editorstest::EditorFormTest {
protected:
    void SetUp() override {
        EditorFormTest::SetUp();
        // mkdtemp replaces the trailing XXXXXX with a unique name and creates the folder. The
        // template has to be a writable array because it is changed in place.
        char tmpl[] = "/tmp/velmorat_lookup_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        Conn.reset(rtl::Create<litetest::TLiteTestConnection>(nullptr));
        Conn->SetLoginPrompt(false);
        Conn->Database = (Dir / "lookup.sdb").string();
        // The database file is created empty at the path given to the connection, before any
        // statement runs.
        std::FILE* f = std::fopen(Conn->Database.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        Conn->ExecSQL("CREATE TABLE src (id INTEGER PRIMARY KEY, name TEXT)");
        // src_id is declared BIGINT, so its field is ftLargeint, while src.id is INTEGER and reads
        // as ftInteger. The first test asserts both types.
        Conn->ExecSQL("CREATE TABLE card (id INTEGER PRIMARY KEY, src_id BIGINT)");
        const char8_t* names[] = {u8"Архив", u8"Библиотека", u8"Музей"};
        for (int i = 0; i < 3; ++i)
            Conn->ExecSQL("INSERT INTO src (id, name) VALUES (:id, :name)", {Variant(i + 1), Variant(Cyr(names[i]))});
        Conn->ExecSQL("INSERT INTO card (id, src_id) VALUES (1, 2)");
        Conn->ExecSQL("INSERT INTO card (id, src_id) VALUES (2, 3)");
        // Cards 1 and 2 point to sources 2 and 3, and card 3 has NULL. These give the three
        // expected texts in the first test, including an empty one.
        Conn->ExecSQL("INSERT INTO card (id, src_id) VALUES (3, NULL)");
        List.reset(Conn->CreateDataSet());
        List->SetSQL("SELECT id, name FROM src ORDER BY id");
        Cards.reset(Conn->CreateDataSet());
        Cards->SetSQL("SELECT id, src_id FROM card ORDER BY id");
        // Both queries are opened before the data sources and the combo are bound to them.
        List->Open();
        Cards->Open();
        ListSrc = rtl::Create<db::TDataSource>(Form);
        ListSrc->SetDataSet(List.get());
        CardSrc = rtl::Create<db::TDataSource>(Form);
        CardSrc->SetDataSet(Cards.get());
        Combo = rtl::Create<TDBLookupComboboxEh>(Form);
        Combo->SetName("Combo");
        SetUpForm(Combo, 150, 21);
        Combo->SetListSource(ListSrc);
        Combo->SetKeyField("id");
        Combo->SetListField("name");
        Combo->SetDataSource(CardSrc);
        Combo->SetDataField("src_id");
    }
    void TearDown() override {
        // The form and the combo it owns are freed first, so no control still points at the
        // datasets or the connection when those are reset. The folder is removed last, and the
        // error_code overload keeps a failed removal from throwing.
        if (Form) Form->Free();
        Form = nullptr;
        Cards.reset();
        List.reset();
        Conn.reset();
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
        EditorFormTest::TearDown();
    }

    std::filesystem::path Dir;
    rtl::TOwnedPtr<litetest::TLiteTestConnection> Conn;
    rtl::TOwnedPtr<daccess::TCustomDADataSet> List, Cards;
    db::TDataSource* ListSrc = nullptr;
    db::TDataSource* CardSrc = nullptr;
    TDBLookupComboboxEh* Combo = nullptr;
};

TEST_F(LookupSqliteTest, TheBigintKeyFindsItsIntegerListRecordAndScrollingStaysInBrowse) {
    ASSERT_EQ(Cards->FieldByName(std::string_view("src_id"))->DataType(), db::ftLargeint);
    ASSERT_EQ(List->FieldByName(std::string_view("id"))->DataType(), db::ftInteger);
    // The expected text for each card in cursor order. The empty literal belongs to card 3, whose
    // key is NULL.
    const char8_t* texts[] = {u8"Библиотека", u8"Музей", u8""};
    for (const char8_t* t : texts) {
        EXPECT_EQ(Combo->EditText(), Cyr(t));
        // Moving the card cursor must leave the dataset in browse. Showing each card's key never
        // starts an edit, so Modified stays false.
        EXPECT_EQ(Cards->State(), db::dsBrowse);
        Cards->Next();
    }
    EXPECT_FALSE(Combo->Modified());
}

TEST_F(LookupSqliteTest, ACyrillicLetterPicksItsRecordAndIsWrittenBack) {
    Cards->First();
    Focus(Combo);
    // A single typed letter picks the record whose name begins with it, id 3. Moving the focus
    // away writes 3 into src_id.
    Type(Cyr(u8"м"));
    EXPECT_EQ(Combo->EditText(), Cyr(u8"Музей"));
    EXPECT_EQ(Combo->KeyValue(), Variant(3));
    Focus(Other);
    EXPECT_EQ(Cards->FieldByName(std::string_view("src_id"))->AsInteger(), 3);
}

}  // namespace


// Closing up detaches the list from the popup grid, which the loop may still be asked to paint.
TEST_F(LookupSqliteTest, ThePopupPaintsWhileDroppedDownAndAfterItClosesUp) {
    Focus(Combo);
    // The popup grid is fetched once and used for both rounds, so the second drop-down repaints
    // the same object.
    TPopupDataGridEh* g = Combo->DataList();
    // The popup's own surface, made as it first shows.
    auto paintedTexts = [&] {
        std::vector<std::string> out;
        auto* surface = static_cast<ui::TRecordingSurface*>(g->Surface());
        // Before the popup has first shown there is no surface, and no texts are returned.
        if (!surface) return out;
        surface->Clear();
        g->Invalidate();
        EXPECT_NO_THROW(g->UpdateWindow());
        for (const ui::TDrawRecord* r : surface->OfKind(ui::TDrawOp::Text))
            if (!r->Text.empty()) out.push_back(r->Text);
        return out;
    };
    // Two rounds, so a drop-down after a close-up must paint the list again and its close must
    // paint nothing again.
    for (int round = 0; round < 2; ++round) {
        Combo->DropDown();
        Pump();
        ASSERT_TRUE(Combo->ListVisible());
        ASSERT_EQ(g->Columns()->Count(), 1) << "the list field's column";
        const std::vector<std::string> shown = paintedTexts();
        EXPECT_NE(std::find(shown.begin(), shown.end(), std::string(Cyr(u8"Музей"))), shown.end());
        // Esc closes the list. A repaint then draws no text, and pumping the remaining messages
        // must not throw.
        Key(ui::VK_ESCAPE, '\x1B');
        ASSERT_FALSE(Combo->ListVisible());
        EXPECT_TRUE(paintedTexts().empty()) << "a closed list paints nothing";
        EXPECT_NO_THROW(Pump());
    }
}
