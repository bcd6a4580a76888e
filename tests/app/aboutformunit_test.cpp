// The about box through the main window's command: made for each showing and freed after it, its
// texts, and its links handed to the desktop's opener as one argument each.

#include "app/shell/AboutFormUnit.h"
#include "card_fixture.h"

namespace apptest {
namespace {

using AboutFormTest = CardFixture;

TEST_F(AboutFormTest, MadeForEachShowingAndItsLinksOpenThroughTheShell) {
    // Component count before any showing; each showing must add exactly one component owned by the
    // application, and closing must bring the count back, so a form that is kept or leaked shows
    // up as a count that is off by one.
    const int owned = ui::Application()->ComponentCount();
    TAboutForm* first = nullptr;
    // Two showings, so the test also checks that the command makes the form afresh rather than
    // reusing the first.
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        EXPECT_EQ(AboutForm, nullptr);
        // The steps run in order while the form is up: the checks and the web link, then the email
        // link, then Escape to close.
        Drive([] { MainForm->actAbout->Execute(); },
              {[&] {
                   ASSERT_NE(AboutForm, nullptr);
                   EXPECT_TRUE(AboutForm->Visible());
                   EXPECT_EQ(AboutForm->Owner(), ui::Application());
                   EXPECT_EQ(ui::Application()->ComponentCount(), owned + 1);
                   if (showing == 0) first = AboutForm;
                   EXPECT_EQ(AboutForm->Caption(), A(u8"О программе «Вельморат»"));
                   EXPECT_EQ(AboutForm->lblName->Caption(), A(u8"Вельморат"));
                   EXPECT_EQ(AboutForm->lblVersionCaption->Caption(), A(u8"Версия:"));
                   EXPECT_EQ(AboutForm->lblVersion->Caption(), A(u8"1.0c от 03.10.2014"));
                   EXPECT_EQ(AboutForm->lblWebLink->Cursor(), ui::crHandPoint);
                   EXPECT_EQ(AboutForm->lblEmailLink->Cursor(), ui::crHandPoint);
                   EXPECT_FALSE(AboutForm->imgAbout->Picture()->Bitmap()->Empty());
                   Click(AboutForm->lblWebLink);
               },
               [] { Click(AboutForm->lblEmailLink); },
               // "Закрыть" is the cancel button.
               [] { Key(ui::VK_ESCAPE); }});
        EXPECT_EQ(AboutForm, nullptr) << "freed once closed";
        EXPECT_EQ(ui::Application()->ComponentCount(), owned);
    }
    // Confirms the first showing reached its checks.
    EXPECT_NE(first, nullptr);
    const std::string web = AboutWebAddress, mail = std::string("mailto:") + AboutEmailAddress;
    // Two links per showing give four openings, in the order web, mail, web, mail.
    EXPECT_EQ(Scripted.Opened, (std::vector<std::string>{web, mail, web, mail}));
    EXPECT_TRUE(Messages.empty());
}

}  // namespace
}  // namespace apptest
