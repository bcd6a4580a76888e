// The organisation card closed straight after a change that no field holds yet: the closing
// question still offers to keep it.

#include "app/cards/OrgFormUnit.h"
#include "card_fixture.h"

namespace apptest {
namespace {

class OrgCardClosingTest : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
        Raw(u8"UPDATE sources SET ownership = 1, form_recieve = 1, doctypes = 0 WHERE id = 1");
        DBMod->zSources->Close();
        DBMod->zSources->Open();
        ASSERT_TRUE(DBMod->zSources->Locate(u"id", rtl::Variant(1), {}));
    }
};

// A document-type box ticked with the focus still on it or after it has left the group, then the
// card closed by Esc or by the close box: the question comes, Yes keeps the tick, No drops it.
// Closed untouched, whether the focus passed through the group or not, a stored bit that no box
// shows asks nothing and stays.
TEST_F(OrgCardClosingTest, ABoxTickedJustBeforeClosingIsAskedFor) {
    struct Case {
        const char* Way;
        int Stored;
        bool Tick, Leave, CloseBox;  // Leave: the focus leaves the group before the card closes
        int Answer;
        const char* Written;
    } cases[] = {{"Esc, yes", 0, true, false, false, ui::IDYES, "4"},
                 {"close box, yes", 1, true, false, true, ui::IDYES, "5"},
                 {"close box, no", 0, true, false, true, ui::IDNO, "0"},
                 {"left the group, no", 1, true, true, true, ui::IDNO, "1"},
                 {"untouched, a bit past the boxes", 65, false, false, true, ui::IDYES, "65"},
                 {"passed through untouched", 65, false, true, false, ui::IDYES, "65"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Way);
        Raw(reinterpret_cast<const char8_t*>(
            ("UPDATE sources SET doctypes = " + std::to_string(c.Stored) + " WHERE id = 1").c_str()));
        DBMod->zSources->Refresh();
        ASSERT_TRUE(DBMod->zSources->Locate(u"id", rtl::Variant(1), {}));
        Messages.clear();
        RunModal(OrgForm, {[&] {
                               OrgForm->cbDocType[2]->SetFocus();
                               if (c.Tick) ui::KeyPressInput(ui::VK_SPACE);
                           },
                           [&] {
                               if (c.Leave) OrgForm->edStorage->SetFocus();
                           },
                           [&] {
                               EXPECT_EQ(OrgForm->cbDocType[2]->Checked(), c.Tick);
                               Answers = {c.Answer};
                               if (c.CloseBox)
                                   ui::PostMessage(OrgForm->Handle(), ui::WM_CLOSE);
                               else
                                   ui::KeyPressInput(ui::VK_ESCAPE);
                           }});
        EXPECT_FALSE(OrgForm->Visible());
        ASSERT_EQ(Messages.size(), c.Tick ? 1u : 0u);
        if (c.Tick) {
            EXPECT_EQ(Messages[0].Text, U(u8"Сохранить изменения?"));
        }
        EXPECT_EQ(Sql("SELECT doctypes FROM sources WHERE id = 1"), c.Written);
    }
}

}  // namespace
}  // namespace apptest
