// The help pages the program ships: every topic a window of the program can ask for has its Russian
// page in the folder beside the program where the help service reads them, and F1 in a window opens
// that window's page.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "app/cards/OrgFormUnit.h"
#include "app/pickers/BranchSelectionFormUnit.h"
#include "app/pickers/SourceSelectFormUnit.h"
#include "app/settings/VocabFormUnit.h"
#include "app/shell/SQLSetupFrmUnit.h"
#include "app/shell/FormServices.h"
#include "card_fixture.h"

namespace apptest {
namespace {

// The topics of a component and of everything it owns.
void CollectTopics(rtl::TComponent* Component, std::set<int>& Topics) {
    if (auto* c = dynamic_cast<ui::TControl*>(Component); c && c->HelpContext() != 0) Topics.insert(c->HelpContext());
    for (int i = 0; i < Component->ComponentCount(); ++i) CollectTopics(Component->Components(i), Topics);
}

class HelpPagesTest : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
    }
};

// The topics come from the windows the program made, not from a list of the test's own.
TEST_F(HelpPagesTest, EveryTopicAWindowAsksForHasItsRussianPage) {
    // The server-setup dialog is there only while start-up needs it.
    std::set<int> topics = {HelpContents, HelpServerSetup};
    for (int i = 0; i < ui::Screen()->FormCount(); ++i) CollectTopics(ui::Screen()->Forms(i), topics);
    // The main window, its nine journals, the cards, the pickers, the settings and the login.
    EXPECT_GE(topics.size(), 23u);
    const THelpService service(Scripted);
    for (int topic : topics) {
        SCOPED_TRACE(topic);
        std::ifstream in(service.PageOf(topic));
        ASSERT_TRUE(in.good()) << service.PageOf(topic);
        const std::string page(std::istreambuf_iterator<char>(in), {});
        EXPECT_NE(page.find("<html lang=\"ru\">"), std::string::npos);
        EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
        // A title of its own, in Russian, and the way back to the contents.
        const auto title = page.find("<h1>");
        ASSERT_NE(title, std::string::npos);
        EXPECT_EQ(static_cast<unsigned char>(page[title + 4]) & 0xE0, 0xC0) << "a Cyrillic letter";
        if (topic != HelpContents) {
            EXPECT_NE(page.find("<a href=\"1000.html\">"), std::string::npos);
        }
    }
}

// F1 in a card, a picker and a settings dialog opens the page of the window that has the focus.
TEST_F(HelpPagesTest, F1OpensTheFocusedWindowsPage) {
    const THelpService service(Scripted);
    DBMod->SetYear(ThisYear);
    DBMod->zSources->Open();
    DBMod->zLSources->Open();
    ASSERT_TRUE(DBMod->zSources->Locate(u"id", rtl::Variant(1), {}));
    ui::TForm* const windows[] = {OrgForm, SourceSelectForm, BranchSelectionForm, VocabForm};
    for (ui::TForm* form : windows) {
        SCOPED_TRACE(form->Name());
        Scripted.Opened.clear();
        RunModal(form, {[] { Key(ui::VK_F1); }, [form] { form->SetModalResult(ui::mrCancel); }});
        EXPECT_EQ(Scripted.Opened, std::vector<std::string>{service.PageOf(form->HelpContext())});
    }
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace apptest
