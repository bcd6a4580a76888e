// The login shown with the main window, what the user's access level opens, the commands and their
// shortcuts, and help.

#include "framework/rtl/DateUtils.h"
#include "journals_fixture.h"

namespace apptest {
namespace {

class MainFormTest : public ProgramFixture {
public:
    void SetUp() override {
        ProgramFixture::SetUp();
        MakeDatabaseWithUsers(u8"Secret", u8"x");
    }
};

TEST_F(MainFormTest, LoginTable) {
    const std::string wrong = U(u8"Пароль не верен, попробуйте еще раз");
    struct Case {
        const char* Name;
        std::function<void(MainFormTest&)> User;
        bool LoggedIn;
        std::vector<std::string> Shown;
    };
    const Case cases[] = {
        {"right name and password, Enter", [](MainFormTest& t) { t.LogIn(u8"Иванова", u8"Secret"); }, true, {}},
        {"a wrong password, then the right one",
         [](MainFormTest& t) {
             t.LogIn(u8"Иванова", u8"secret");
             t.Step([] {
                 EXPECT_EQ(AuthForm->edPassword->Text(), "") << "the password is cleared";
                 EXPECT_EQ(ui::Screen()->ActiveControl(), AuthForm->edPassword);
                 Type("Secret");
                 Key(ui::VK_RETURN);
             });
         },
         true,
         {wrong}},
        {"an unknown name",
         [](MainFormTest& t) {
             t.LogIn(u8"Никто", u8"");
             t.Step([] { Key(ui::VK_ESCAPE); });
         },
         false,
         {wrong}},
        {"Выход",
         [](MainFormTest& t) {
             t.Step([] {
                 AuthForm->btnCancel->SetFocus();
                 Key(ui::VK_SPACE);
             });
         },
         false,
         {}},
        {"the close box",
         [](MainFormTest& t) { t.Step([] { ui::PostMessage(AuthForm->Handle(), ui::WM_CLOSE); }); },
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Start();
        c.User(*this);
        ShowMain();
        EXPECT_TRUE(Script.empty());
        EXPECT_EQ(MessageTexts(), c.Shown);
        EXPECT_EQ(ui::Application()->Terminated(), !c.LoggedIn) << "giving up the login ends the program";
        if (c.LoggedIn) {
            EXPECT_EQ(CurrentUser.Name, A(u8"Иванова"));
            EXPECT_EQ(Setting("COMMON", "LastUser"), A(u8"Иванова"));
            EXPECT_EQ(Setting("COMMON", "username"), A(u8"Иванова"));
        } else {
            EXPECT_EQ(CurrentUser.Id, 0);
            EXPECT_EQ(Setting("COMMON", "LastUser"), "<none>");
        }
        for (const auto& m : Messages) {
            EXPECT_EQ(m.Caption, U(u8"Авторизация"));
            EXPECT_EQ(m.Flags & 0xF0, ui::MB_ICONINFORMATION);
        }
    }
}

TEST_F(MainFormTest, LoginPresetsTheLastUserAndListsTheNames) {
    std::ofstream(Dir / "setup.ini") << "[COMMON]\nLastUser=" << A(u8"Петров") << "\n";
    Start();
    Step([] {
        EXPECT_EQ(AuthForm->Caption(), A(u8"Вход в программу"));
        EXPECT_EQ(AuthForm->cbUsername->Text(), A(u8"Петров"));
        EXPECT_EQ(ui::Screen()->ActiveControl(), AuthForm->edPassword);
        EXPECT_EQ(AuthForm->cbUsername->Items()->Count(), 3);
        Type("x");
        Key(ui::VK_RETURN);
    });
    ShowMain();
    EXPECT_EQ(CurrentUser.Id, 3);
}

TEST_F(MainFormTest, AccessLevelSetsTheStatusBarCommandsAndCuratorFilter) {
    struct Case {
        const char8_t *Name, *Password;
        int Curator;
    } cases[] = {
        {u8"Иванова", u8"Secret", 2},
        {u8"Петров", u8"x", 0},
        {u8"Администратор", u8"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.Name));
        RestartAndLogIn(c.Name, c.Password);
        ASSERT_FALSE(ui::Application()->Terminated());
        EXPECT_EQ(MainForm->sbStatus->Panels()->Items(2)->Text(), A(u8"Пользователь: ") + A(c.Name));
        EXPECT_EQ(DBMod->FCurator, c.Curator) << "a curator sees only the own sources";
        // Once the loop has updated the commands: the users for administrators only, the
        // vocabularies for all but curators.
        Step([&c] {
            EXPECT_EQ(MainForm->actUsers->Enabled(), U(c.Name) == U(u8"Администратор"));
            EXPECT_EQ(MainForm->actVocab->Enabled(), c.Curator == 0);
            AltKey(ui::VK_F4);
        });
        RunLoop();
    }
}

// A start whose first reads another program's lock refused leaves the users and commissions
// lists unread; the login that follows once the lock is gone reads them: the curators' list holds
// every user, with a curator's own name chosen, and the cards have their commissions to pick.
TEST_F(MainFormTest, ListsReadAfterAStartThatLeftThemUnread) {
    Raw(u8"INSERT INTO v_epmk (id, epmk_name) VALUES (2, 'ЦЭПК');");
    Start();
    DBMod->zUsers->Close();
    DBMod->zEPMK->Close();
    LogIn(u8"Иванова", u8"Secret");
    ShowMain();
    ASSERT_FALSE(ui::Application()->Terminated());
    TSourceListFrame* frame = MainForm->SourceListFrame1;
    EXPECT_EQ(frame->CuratorIds(), (std::vector<AnsiString>{"0", "1", "2", "3"}));
    ASSERT_EQ(frame->cbCurator->Items()->Count(), 4);
    EXPECT_EQ(frame->cbCurator->Text(), A(u8"Иванова"));
    EXPECT_EQ(DBMod->FCurator, 2);
    ASSERT_TRUE(DBMod->zEPMK->Active());
    EXPECT_EQ(std::to_string(DBMod->zEPMK->RecordCount()), Sql("SELECT count(*) FROM v_epmk"));
}

TEST_F(MainFormTest, CommandsWithoutAHandlerAreShutAndAltF4EndsTheLoop) {
    Start();
    LogIn(u8"Администратор", u8"");
    ShowMain();
    EXPECT_EQ(MainForm->Caption(), A(u8"Источники вельмората — Вельморат")) << "the sources journal after login";
    Step([] {
        for (ui::TAction* a : MainForm->JournalActions()) EXPECT_TRUE(a->Enabled()) << a->Name();
        for (ui::TAction* a : {MainForm->actFontLarger, MainForm->actFontSmaller, MainForm->actSourceListReport,
                               MainForm->actActivityLog})
            EXPECT_FALSE(a->Enabled()) << a->Name();
        for (ui::TAction* a : {MainForm->actExit, MainForm->actHelp, MainForm->actSummary, MainForm->actAbout})
            EXPECT_TRUE(a->Enabled()) << a->Name();
    });
    EXPECT_EQ(MainForm->actHelp->ShortCut(), ui::VK_F1);
    EXPECT_EQ(MainForm->actOpisi->ShortCut(), ui::ShortCut('O', {ui::ssCtrl}));
    EXPECT_EQ(MainForm->actTransfer->ShortCut(), ui::ShortCut('P', {ui::ssCtrl}));
    // A shut command does nothing when asked; Alt+F4 closes the window and ends the loop.
    Step([] {
        MainForm->actFontLarger->Execute();
        EXPECT_EQ(MainForm->Caption(), A(u8"Источники вельмората — Вельморат"));
        AltKey(ui::VK_F4);
    });
    RunLoop();
    EXPECT_TRUE(ui::Application()->Terminated());
    EXPECT_TRUE(Script.empty());
    EXPECT_EQ(Setting("COMMON", "LastUser"), A(u8"Администратор"));
}

// The inventories command through its shortcut, twice, the second time after the user changed the
// tab and the year: the frame shows again from the first tab and the current year, the window and
// the panels name the journal and its count.
TEST_F(MainFormTest, InventoriesCommandShowsTheJournalFromTheStart) {
    // The rows are written before start-up sets ThisYear: take the year from the same clock.
    const int thisYear = rtl::YearOf(rtl::Now());
    const std::string year = std::to_string(thisYear);
    Raw(reinterpret_cast<const char8_t*>(("INSERT INTO opisi (id, num, kind_id, source_id, result_id, year_of) VALUES "
                                          "(1, 1, 1, 0, 1, " +
                                          year + "), (2, 2, 2, 0, 2, " + year + "), (3, 1, 2, 0, 1, " +
                                          std::to_string(thisYear - 1) + ");")
                                             .c_str()));
    Start();
    LogIn(u8"Петров", u8"x");
    ShowMain();
    TOpisListFrame* frame = MainForm->OpisListFrame1;
    EXPECT_FALSE(frame->Visible()) << "no journal before the command";
    EXPECT_EQ(frame->Align(), ui::alClient);
    EXPECT_EQ(frame->Parent(), MainForm);
    const auto shown = [&] {
        EXPECT_TRUE(frame->Visible());
        EXPECT_TRUE(MainForm->actOpisi->Checked());
        EXPECT_EQ(MainForm->Caption(), A(u8"Регистрация описей — Вельморат"));
        EXPECT_EQ(MainForm->sbStatus->Panels()->Items(0)->Text(), A(u8"Журнал: Регистрация описей"));
        EXPECT_EQ(MainForm->sbStatus->Panels()->Items(1)->Text(), A(u8"Кол-во записей: 2"));
        EXPECT_TRUE(DBMod->zOpisi->Active());
        EXPECT_TRUE(DBMod->zVNTD->Active());
        EXPECT_EQ(DBMod->zOpisi->FilterSQL(), "year_of = " + year);
        EXPECT_EQ(frame->tcKinds->TabIndex(), 0);
        EXPECT_EQ(frame->edYear->Value().AsInteger(), ThisYear);
    };
    Step([this] { CtrlKey('O'); });
    Step([&] {
        shown();
        // The user narrows the journal: the count follows.
        frame->tcKinds->SetTabIndex(2);
        frame->tcKindsChange(frame->tcKinds);
        EXPECT_EQ(MainForm->sbStatus->Panels()->Items(1)->Text(), A(u8"Кол-во записей: 1"));
        frame->edYear->SetValue(ThisYear - 1);
        EXPECT_EQ(MainForm->sbStatus->Panels()->Items(1)->Text(), A(u8"Кол-во записей: 1"));
        EXPECT_EQ(DBMod->zOpisi->FilterSQL(), "year_of = " + std::to_string(ThisYear - 1) + " AND kind_id = 2");
        MainForm->sbStatus->Panels()->Items(1)->SetText("stale");
        // The second time typed in the journal's grid.
        frame->grOpisi->SetFocus();
        CtrlKey('O');
    });
    Step([&] {
        shown();
        EXPECT_EQ(DBMod->FKind, 0);
        AltKey(ui::VK_F4);
    });
    RunLoop();
    EXPECT_TRUE(Script.empty());
}

class JournalCommandsTest : public JournalsFixture {};

// The nine commands, through their shortcuts where they have one, each run twice, the second time
// after the user moved to another tab: the window names the journal, only its frame shows, only its
// queries are open, the tabs are back at the first and the rows are the same.
TEST_F(JournalCommandsTest, EachCommandShowsItsJournalFromTheStart) {
    struct Case {
        ui::TAction* Command;
        char Key;
        const char8_t* Caption;
        TJournalFrame* Frame;
        std::vector<VUdeVizov*> Open;
        int Rows;
    } cases[] = {
        {MainForm->actSources, 'I', u8"Источники вельмората", MainForm->SourceListFrame1, {DBMod->zSources.get()}, 7},
        {MainForm->actOpisi,
         'O',
         u8"Регистрация описей",
         MainForm->OpisListFrame1,
         {DBMod->zOpisi.get(), DBMod->zVNTD.get()},
         3},
        {MainForm->actTransfer, 'P', u8"Приём документов", MainForm->TransferListFrame1, {DBMod->zTransfer.get()}, 2},
        {MainForm->actLosses, 0, u8"Утраты", MainForm->LossesListFrame1, {DBMod->zLosses.get()}, 2},
        {MainForm->actNomenclature,
         'N',
         u8"Номенклатура",
         MainForm->NomenclatureListFrame1,
         {DBMod->zNomenclature.get()},
         2},
        {MainForm->actDocs, 0, u8"Локально-нормативные акты", MainForm->DocsListFrame1, {DBMod->zDocsApp.get()}, 2},
        {MainForm->actEvents, 0, u8"Мероприятия", MainForm->EventListFrame1, {DBMod->zEvents.get()}, 3},
        {MainForm->actChanges, 0, u8"Изменения в списке № 1", MainForm->ChangesListFrame1, {DBMod->zChanges.get()}, 3},
        {MainForm->actOther,
         0,
         u8"Другие виды работ",
         MainForm->OtherFrame1,
         {DBMod->zOther.get(), DBMod->zDocKind.get()},
         3},
    };
    const std::vector<VUdeVizov*> journals{DBMod->zSources.get(), DBMod->zOpisi.get(),  DBMod->zTransfer.get(),
                                           DBMod->zLosses.get(),  DBMod->zEvents.get(), DBMod->zChanges.get(),
                                           DBMod->zDocsApp.get(), DBMod->zOther.get(),  DBMod->zNomenclature.get(),
                                           DBMod->zVNTD.get(),    DBMod->zDocKind.get()};
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.Caption));
        for (int time = 0; time < 2; ++time) {
            SCOPED_TRACE(time);
            if (c.Key) {
                ui::KeyInput(ui::VK_CONTROL, true);
                ui::KeyPressInput(static_cast<uint16_t>(c.Key));
                Pump();
                ui::KeyInput(ui::VK_CONTROL, false);
            } else {
                c.Command->Execute();
            }
            Pump();
            EXPECT_EQ(rtl::AnsiToUTF8(MainForm->Caption()), U(c.Caption) + U(u8" — Вельморат"));
            EXPECT_EQ(Panel(0), U(u8"Журнал: ") + U(c.Caption));
            EXPECT_EQ(Panel(1), Count(c.Rows));
            EXPECT_EQ(c.Frame->Query()->RecordCount(), c.Rows);
            for (TJournalFrame* f : MainForm->JournalFrames()) EXPECT_EQ(f->Visible(), f == c.Frame) << f->Name();
            for (ui::TAction* a : MainForm->JournalActions()) EXPECT_EQ(a->Checked(), a == c.Command) << a->Name();
            for (VUdeVizov* q : journals) {
                const bool open = std::find(c.Open.begin(), c.Open.end(), q) != c.Open.end();
                EXPECT_EQ(q->Active(), open) << rtl::AnsiToUTF8(q->SQL());
            }
            EXPECT_EQ(DBMod->FKind, 0);
            if (c.Frame->tcKinds) {
                EXPECT_EQ(c.Frame->tcKinds->TabIndex(), 0);
                ClickTab(c.Frame->tcKinds, 1);
                EXPECT_EQ(c.Frame->tcKinds->TabIndex(), 1);
            }
        }
    }
    // The other documents' tabs are the vocabulary's kinds as they stand when the command runs.
    Raw(u8"INSERT INTO v_dockind (id, dockind_name) VALUES (9, 'Акты');");
    MainForm->actOther->Execute();
    ui::TTabControl* tabs = MainForm->OtherFrame1->tcKinds;
    ASSERT_EQ(tabs->Tabs()->Count(), 5);
    EXPECT_EQ(tabs->Tabs()->Strings(0), A(u8"Все"));
    EXPECT_EQ(tabs->Tabs()->Strings(4), A(u8"Акты"));
    EXPECT_EQ(MainForm->OtherFrame1->KindIds(), (std::vector<int32_t>{1, 2, 5, 9}));
    grid::TColumnEh* kind = MainForm->OtherFrame1->grOther->Columns()->Items(3);
    EXPECT_EQ(kind->PickList()->Strings(2), A(u8"Письма"));
    EXPECT_EQ(kind->KeyList()->Strings(2), "5");
}

// The journal shown has the keyboard: after the login, after a command from its shortcut and after
// one picked in the menu, the arrows and Ctrl+End move along its rows with no click first.
TEST_F(JournalCommandsTest, TheJournalShownHasTheKeyboard) {
    const auto key = [](uint16_t Key, bool Ctrl = false) {
        if (Ctrl) ui::KeyInput(ui::VK_CONTROL, true);
        ui::KeyPressInput(Key);
        Pump();
        if (Ctrl) ui::KeyInput(ui::VK_CONTROL, false);
        Pump();
    };
    const auto moves = [&](TJournalFrame* Frame) {
        SCOPED_TRACE(Frame->Name());
        EXPECT_TRUE(Frame->Grid->Focused());
        db::TDataSet* q = Frame->Query();
        ASSERT_GE(q->RecordCount(), 2);
        EXPECT_EQ(q->RecNo(), 1);
        key(ui::VK_DOWN);
        EXPECT_EQ(q->RecNo(), 2);
        key(ui::VK_HOME, true);
        key(ui::VK_END, true);
        EXPECT_EQ(q->RecNo(), q->RecordCount());
    };
    moves(MainForm->SourceListFrame1);
    // The shortcut, typed where the last journal had the focus.
    key('O', true);
    moves(MainForm->OpisListFrame1);
    // The menu from the keyboard: "Журналы", down past the sources and the inventories.
    key(ui::VK_F10);
    for (int i = 0; i < 3; ++i) key(ui::VK_DOWN);
    key(ui::VK_RETURN);
    ASSERT_TRUE(MainForm->actTransfer->Checked());
    moves(MainForm->TransferListFrame1);
    for (ui::TAction* command : {MainForm->actChanges, MainForm->actOther, MainForm->actSources}) {
        command->Execute();
        Pump();
        moves(MainForm->ShownFrame());
    }
}

// A curator deletes nothing from a journal; the window keeps its smallest size.
TEST_F(MainFormTest, CuratorsFrameDeletesNothingAndTheWindowHasASmallestSize) {
    struct Case {
        const char8_t *Name, *Password;
        bool Delete;
    } cases[] = {{u8"Иванова", u8"Secret", false}, {u8"Петров", u8"x", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.Name));
        RestartAndLogIn(c.Name, c.Password);
        EXPECT_EQ(MainForm->OpisListFrame1->btnDelete->Enabled(), c.Delete);
    }
    EXPECT_EQ(MainForm->Constraints()->MinWidth(), 360);
    EXPECT_EQ(MainForm->Constraints()->MinHeight(), 240);
    MainForm->SetBounds(MainForm->Left(), MainForm->Top(), 100, 100);
    EXPECT_EQ(MainForm->Width(), 360);
    EXPECT_EQ(MainForm->Height(), 240);
}

// Every journal command starts from the same state: queries closed, kind, source and source kind
// back to none and the year to the current one; the curator's filter stays.
TEST_F(MainFormTest, ResetJournalsClosesTheQueriesAndKeepsTheCurator) {
    Start();
    LogIn(u8"Иванова", u8"Secret");
    ShowMain();
    DBMod->zOpisi->Open();
    DBMod->SetKind(3);
    DBMod->SetYear(ThisYear - 2);
    DBMod->SetSource(5);
    DBMod->SetSourceKind(2);
    MainForm->ResetJournals();
    EXPECT_FALSE(DBMod->zOpisi->Active());
    EXPECT_FALSE(DBMod->zSources->Active());
    EXPECT_EQ(DBMod->FKind, 0);
    EXPECT_EQ(DBMod->FSource, 0);
    EXPECT_EQ(DBMod->FSourceKind, 0);
    EXPECT_EQ(DBMod->FYear, ThisYear);
    EXPECT_EQ(DBMod->FCurator, 2);
    EXPECT_EQ(DBMod->GetDocFilterText(), "year_of = " + std::to_string(ThisYear));
    DBMod->zOpisi->Open();
    MainForm->ShowRecordCount(DBMod->zOpisi.get());
    EXPECT_EQ(MainForm->sbStatus->Panels()->Items(1)->Text(), A(u8"Кол-во записей: 0"));
}

// Help: F1 asks the focused window for its topic (the login's, the journal frame's), "Помощь"
// shows the contents, and so does F1 where the focus is on no window with a topic of its own in
// the main window; one key opens one page. A missing page is named in an error box.
TEST_F(MainFormTest, HelpTopicsFollowTheFocus) {
    FakeServices opener;
    const std::filesystem::path help = Dir / "help";
    std::filesystem::create_directories(help);
    for (const char* page : {"101.html", "111.html", "1000.html", "1100.html"})
        std::ofstream(help / page) << "<html></html>";
    Start();
    THelpService service(opener, help.string());
    HelpService = &service;
    Step([] { Key(ui::VK_F1); });
    LogIn(u8"Администратор", u8"");
    ShowMain();
    Step([] { Key(ui::VK_F1); });
    Step([] { MainForm->actHelp->Execute(); });
    Step([] { ui::SetFocus(MainForm->Handle()); });
    Step([] { Key(ui::VK_F1); });
    Step([] { MainForm->SourceListFrame1->SetFocus(); });
    Step([&] {
        std::filesystem::remove(help / "111.html");
        Key(ui::VK_F1);
    });
    Step([] { AltKey(ui::VK_F4); });
    RunLoop();
    HelpService = nullptr;
    // After the login the focus is in the sources journal, whose frame has a topic of its own.
    EXPECT_EQ(opener.Opened, (std::vector<std::string>{(help / "1100.html").string(), (help / "111.html").string(),
                                                       (help / "1000.html").string(), (help / "1000.html").string()}));
    EXPECT_EQ(opener.Messages,
              std::vector<std::string>{U(u8"Страница справки не найдена: ") + (help / "111.html").string()});
}

// A program with no help (started from a share that holds none): F1 and "Помощь" say so and open
// nothing.
TEST_F(MainFormTest, WithoutHelpF1AndTheHelpCommandSaySo) {
    FakeServices opener;
    Start();
    THelpService service(opener, "");
    HelpService = &service;
    LogIn(u8"Администратор", u8"");
    ShowMain();
    Step([] { Key(ui::VK_F1); });
    Step([] { MainForm->actHelp->Execute(); });
    Step([] { AltKey(ui::VK_F4); });
    RunLoop();
    HelpService = nullptr;
    EXPECT_EQ(opener.Opened, std::vector<std::string>{});
    EXPECT_EQ(opener.Messages, std::vector<std::string>(2, U(u8"Справка не установлена: файл справки не найден.")));
}

// The commands' pictures: one for every index the menu and the file column name, each of the menu's
// size, with a transparent ground, and no two alike.
TEST(CommandImages, EveryIndexInUseHasAPictureOfItsOwn) {
    rtl::TOwnedPtr<ui::TImageList> list(MakeCommandImages(nullptr));
    ASSERT_EQ(list->Count(), 7);
    EXPECT_EQ(list->Width(), 16);
    EXPECT_EQ(list->Height(), 16);
    std::vector<std::vector<ui::TColor>> pictures;
    for (int i = 0; i < list->Count(); ++i) {
        std::vector<ui::TColor> p;
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                p.push_back(list->ImagePixel(i, x, y));
                opaque += p.back() != ui::clNone;
            }
        EXPECT_GT(opaque, 40) << i;
        EXPECT_LT(opaque, 256) << i;
        for (size_t j = 0; j < pictures.size(); ++j) EXPECT_NE(p, pictures[j]) << i << " and " << j;
        pictures.push_back(std::move(p));
    }
}

// The desktop's opener is started and not waited for; when it cannot start, an error box says so.
TEST_F(MainFormTest, MissingOpenerGivesTheErrorBox) {
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    std::filesystem::create_directories(Dir / "bin");
    ::setenv("PATH", (Dir / "bin").c_str(), 1);
    TExpectError noOpener("Не удается запустить программу для открытия файла");
    const bool opened = Services.OpenWithDesktop((Dir / "a.pdf").string());
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(opened);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, U(u8"Не удается запустить программу для открытия файла: ") + (Dir / "a.pdf").string());
    EXPECT_EQ(Messages[0].Flags & 0xF0, ui::MB_ICONERROR);
    EXPECT_TRUE(StartProcess({"true"}));
    EXPECT_FALSE(StartProcess({}));
}

}  // namespace
}  // namespace apptest
