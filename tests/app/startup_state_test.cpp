// What the program's start leaves for every form: its title, each form made once with the main
// window first, the year and date of the clock's day, the filters and lists set from them, and a
// working folder in which nothing is written until a setting is.

#include "app/cards/CollectionFormUnit.h"
#include "app/cards/DocsFormUnit.h"
#include "app/cards/EventFormUnit.h"
#include "app/cards/ListChangesFormUnit.h"
#include "app/cards/LossesFormUnit.h"
#include "app/cards/NomenclatureFormUnit.h"
#include "app/cards/OpisFormUnit.h"
#include "app/cards/OrgFormUnit.h"
#include "app/cards/OtherFormUnit.h"
#include "app/cards/PersonFormUnit.h"
#include "app/cards/TransferFormUnit.h"
#include "app/cards/TransferUndescribedFormUnit.h"
#include "app/pickers/BranchSelectionFormUnit.h"
#include "app/pickers/OpisSelectFormUnit.h"
#include "app/pickers/SourceSelectFormUnit.h"
#include "app/settings/AddressFormUnit.h"
#include "app/settings/UsersFormUnit.h"
#include "app/settings/VocabFormUnit.h"
#include "app/shell/SQLSetupFrmUnit.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "data/components/Uni.h"
#include "framework/rtl/DateUtils.h"
#include "program_fixture.h"

namespace apptest {
namespace {

using StartupStateTest = ProgramFixture;

TEST_F(StartupStateTest, TitleFormsYearAndTodayComeFromTheStart) {
    MakeDatabase();
    // An afternoon in a year other than the system's: the year and date are the clock's.
    Clock.SetNow(rtl::EncodeDate(2031, 3, 4) + 14.5 / 24);
    Start();
    EXPECT_EQ(ui::Application()->Title(), A(u8"Вельморат"));

    const std::vector<std::pair<const char*, ui::TForm*>> forms = {
        {"MainForm", MainForm},
        {"OrgForm", OrgForm},
        {"OpisForm", OpisForm},
        {"UsersForm", UsersForm},
        {"TransferForm", TransferForm},
        {"AddressForm", AddressForm},
        {"CollectionForm", CollectionForm},
        {"SourceSelectForm", SourceSelectForm},
        {"PersonForm", PersonForm},
        {"AuthForm", AuthForm},
        {"EventForm", EventForm},
        {"VocabForm", VocabForm},
        {"NomenclatureForm", NomenclatureForm},
        {"LossesForm", LossesForm},
        {"DocsForm", DocsForm},
        {"ListChangesForm", ListChangesForm},
        {"BranchSelectionForm", BranchSelectionForm},
        {"OpisSelectForm", OpisSelectForm},
        {"OtherForm", OtherForm},
        {"TransferUndescribedForm", TransferUndescribedForm},
    };
    // Made in this order, each once: the screen lists them as they were made. The data module and
    // the set-up dialog are no forms of the list.
    ASSERT_EQ(ui::Screen()->FormCount(), static_cast<int>(forms.size()));
    for (size_t i = 0; i < forms.size(); ++i) {
        const auto& [name, form] = forms[i];
        SCOPED_TRACE(name);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(ui::Screen()->Forms(static_cast<int>(i)), form);
        EXPECT_EQ(form->Owner(), ui::Application());
        EXPECT_FALSE(form->Visible()) << "shown only when asked";
    }
    EXPECT_EQ(ui::Application()->MainForm(), MainForm);
    EXPECT_EQ(SQLSetupFrm, nullptr);

    ASSERT_NE(DBMod, nullptr);
    EXPECT_TRUE(DBMod->zServer->Connected());
    EXPECT_EQ(ThisYear, 2031);
    EXPECT_EQ(TodayDate, static_cast<int32_t>(rtl::EncodeDate(2031, 3, 4)));
    EXPECT_EQ(DBMod->FYear, 2031);
    EXPECT_EQ(DBMod->GetDocFilterText(), "year_of = 2031");
    EXPECT_EQ(DBMod->GetSourceFilterText(), "");
    EXPECT_TRUE(DBMod->zUsers->Active());
    EXPECT_TRUE(DBMod->zEPMK->Active());
    // The organisation card's passport year reaches the year of the start, no further.
    EXPECT_EQ(OrgForm->edPassYear->MaxValue(), 2031);
    EXPECT_STREQ(NameListTables[0], "user");
    EXPECT_EQ(FilterSeparator, '|');
    EXPECT_EQ(AppDir, Dir.string());
    EXPECT_EQ(FilesDir, Dir.string() + "/files/");
    // Nothing is written by a start that asked nothing.
    EXPECT_FALSE(std::filesystem::exists(Dir / "setup.ini"));
    EXPECT_TRUE(Messages.empty());
}

// The set-up dialog closed with OK writes the connection it made to "setup.ini", which did not
// exist before.
TEST_F(StartupStateTest, TheSetUpDialogWritesTheConnectionItMade) {
    CopyScript();
    Step([] {
        ASSERT_NE(SQLSetupFrm, nullptr);
        SQLSetupFrm->edHost->SetText("archive-host");
        SQLSetupFrm->edUser->SetText(A(u8"архивист"));
        SQLSetupFrm->edPass->SetText("secret");
        SQLSetupFrm->cbDatabase->SetText(A(u8"новая.sdb"));
        SQLSetupFrm->btnOk->Click();
    });
    Start();
    ASSERT_TRUE(DBMod->zServer->Connected());
    EXPECT_EQ(Setting("SQL", "hostname"), "archive-host");
    EXPECT_EQ(Setting("SQL", "username"), A(u8"архивист"));
    EXPECT_EQ(Setting("SQL", "password"), "secret");
    EXPECT_EQ(Setting("SQL", "database"), rtl::UTF8ToAnsi((Dir / U(u8"новая.sdb")).string()));
    EXPECT_EQ(Setting("COMMON", "LastUser"), "<none>");
    EXPECT_TRUE(Messages.empty());
}

}  // namespace
}  // namespace apptest
