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

// A document-type box ticked with the focus still on it, then the card closed by Esc or by the
// close box: the question comes, Yes keeps the tick, No drops it.
TEST_F(OrgCardClosingTest, ABoxTickedJustBeforeClosingIsAskedFor) {
    struct Case {
        const char* Way;
        bool CloseBox;
        int Answer;
        const char* Stored;
    } cases[] = {{"Esc, yes", false, ui::IDYES, "4"},
                 {"close box, yes", true, ui::IDYES, "4"},
                 {"close box, no", true, ui::IDNO, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Way);
        Raw(u8"UPDATE sources SET doctypes = 0 WHERE id = 1");
        DBMod->zSources->Refresh();
        ASSERT_TRUE(DBMod->zSources->Locate(u"id", rtl::Variant(1), {}));
        Messages.clear();
        RunModal(OrgForm, {[&] {
                               OrgForm->cbDocType[2]->SetFocus();
                               ui::KeyPressInput(ui::VK_SPACE);
                           },
                           [&] {
                               ASSERT_TRUE(OrgForm->cbDocType[2]->Checked());
                               Answers = {c.Answer};
                               if (c.CloseBox)
                                   ui::PostMessage(OrgForm->Handle(), ui::WM_CLOSE);
                               else
                                   ui::KeyPressInput(ui::VK_ESCAPE);
                           }});
        EXPECT_FALSE(OrgForm->Visible());
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Text, U(u8"Сохранить изменения?"));
        EXPECT_EQ(Sql("SELECT doctypes FROM sources WHERE id = 1"), c.Stored);
    }
}

}  // namespace
}  // namespace apptest
