/*
 * Checks the message box and message dialog layer and the open dialog with their Russian captions,
 * mostly without a real window: MessageBoxButtons lists captions and results for a set of flags,
 * MessageDlg is answered through the application's MessageBoxHandler, CreateMessageDialog builds a
 * modal form that keys posted from OnShow close, and TOpenDialog reports what an installed
 * presenter chose. Handlers and presenters are reset at the end of their tests, since both stay
 * installed once set.
 */
#include <filesystem>
#include <fstream>

#include "edit_fixture.h"
#include "framework/ui/Dialogs.h"

namespace uitest {
namespace {

using DialogTest = InputTest;

TEST_F(DialogTest, MessageBoxButtonsCarryRussianCaptions) {
    // Captions come back in ANSI and are turned into UTF-8 to compare them with the literals, each
    // paired with the result its button returns.
    auto captions = [](unsigned Flags) {
        std::vector<std::string> r;
        for (const auto& b : MessageBoxButtons(Flags))
            r.push_back(rtl::AnsiToUTF8(b.Caption) + "=" + std::to_string(b.Result));
        return r;
    };
    EXPECT_EQ(captions(MB_OK), std::vector<std::string>{"ОК=1"});
    EXPECT_EQ(captions(MB_YESNO), (std::vector<std::string>{"Да=6", "Нет=7"}));
    EXPECT_EQ(captions(MB_OKCANCEL), (std::vector<std::string>{"ОК=1", "Отмена=2"}));
    EXPECT_EQ(captions(MB_YESNOCANCEL), (std::vector<std::string>{"Да=6", "Нет=7", "Отмена=2"}));
    EXPECT_EQ(captions(MB_YESNOTOALL), (std::vector<std::string>{"Да=6", "Нет=7", "Да для всех=10", "Нет для всех=9"}));
    EXPECT_EQ(captions(MB_YESNOALL), (std::vector<std::string>{"Да=6", "Нет=7", "Все=8"}));
}

TEST_F(DialogTest, MessageDlgAsksWithTheButtonSetAndGivesTheScriptedAnswer) {
    std::vector<unsigned> asked;
    std::vector<int> answers = {mrYesToAll, mrNoToAll, mrYes};
    // Each call records the flags it was given and pops the next scripted answer from the front of
    // the list.
    Application()->MessageBoxHandler = [&](const AnsiString&, const AnsiString&, unsigned Flags) {
        asked.push_back(Flags);
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    const TMsgDlgButtons four{mbYes, mbNo, mbYesToAll, mbNoToAll};
    EXPECT_EQ(MessageDlg("Replace?", mtConfirmation, four), mrYesToAll);
    EXPECT_EQ(MessageDlg("Replace?", mtConfirmation, four), mrNoToAll);
    EXPECT_EQ(MessageDlg("Sure?", mtWarning, {mbYes, mbNo, mbCancel}), mrYes);
    // The dialog type chooses the icon: confirmation gives a question, warning a warning; the four
    // buttons map to MB_YESNOTOALL.
    EXPECT_EQ(asked, (std::vector<unsigned>{MB_YESNOTOALL | MB_ICONQUESTION, MB_YESNOTOALL | MB_ICONQUESTION,
                                            MB_YESNOCANCEL | MB_ICONWARNING}));
    // This combination of type and buttons is refused with an exception before any box is asked.
    EXPECT_THROW(MessageDlg("?", mtCustom, {mbYes, mbAll}), rtl::EInvalidOperation);
    answers = {mrAll};
    // An error box fails the test unless declared, and mtError shows one here.
    TExpectError box("Ignore?");
    EXPECT_EQ(MessageDlg("Ignore?", mtError, {mbYes, mbNo, mbAll}), mrAll);
    EXPECT_EQ(asked.back(), MB_YESNOALL | MB_ICONERROR);
    Application()->MessageBoxHandler = nullptr;
}

TEST_F(DialogTest, EnterAnswersTheDefaultButtonAndEscTheNegativeOne) {
    struct Case {
        unsigned Flags;
        UINT Key;
        int Result;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, VK_RETURN, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
        {MB_YESNO, VK_ESCAPE, IDNO},
        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_OK, VK_ESCAPE, IDOK},
        {MB_YESNOTOALL | MB_DEFBUTTON3, VK_RETURN, IDYESTOALL},
        {MB_YESNOTOALL | MB_DEFBUTTON4, VK_RETURN, IDNOTOALL},
        {MB_YESNOTOALL | MB_DEFBUTTON4, VK_ESCAPE, IDNO},
    };
    // Each case builds a fresh dialog, answers it with one key and frees it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flags);
        TForm* dlg =
            CreateMessageDialog(Cp(u8"Действительно удалить запись?"), Cp(u8"Внимание! Удаление записи"), c.Flags);
        // The key is posted, not sent, so it arrives inside ShowModal's loop at the control that
        // has the focus.
        dlg->OnShow = [dlg, key = c.Key](TObject*) { PostMessage(dlg->ActiveControl()->Handle(), WM_KEYDOWN, key, 1); };
        // Enter gives the default button, the first one unless MB_DEFBUTTONn names another; Esc
        // gives the negative one, No even when NoToAll is the default, and OK where OK is the only
        // button.
        EXPECT_EQ(dlg->ShowModal(), c.Result);
        EXPECT_EQ(dlg->Caption(), Cp(u8"Внимание! Удаление записи"));
        dlg->Free();
    }
}

TEST_F(DialogTest, OpenDialogIsScriptedAndRefusesMissingFilesWhenTheyMustExist) {
    const auto dir = std::filesystem::temp_directory_path() / "i22_open_dialog";
    std::filesystem::create_directories(dir);
    const auto file = dir / "опись.txt";
    // The file must exist on disk for ofFileMustExist to let Execute succeed.
    std::ofstream(file) << "x";
    auto* dlg = rtl::Create<TOpenDialog>(nullptr);
    dlg->SetFilter(Cp(u8"Текст|*.txt|Все файлы|*.*"));
    dlg->SetOptions({ofFileMustExist});
    // The filter string alternates caption and mask, so four parts give two pairs.
    EXPECT_EQ(dlg->FilterList().size(), 2u);
    EXPECT_EQ(dlg->FilterList()[1].second, "*.*");
    EXPECT_FALSE(dlg->Execute()) << "no presenter installed";

    // The presenter captures chosen by reference, so reassigning it later changes what the next
    // Execute picks.
    AnsiString chosen = rtl::UTF8ToAnsi(file.string());
    TOpenDialog::SetPresenter([&](TOpenDialog& D) {
        D.SetFileName(chosen);
        return true;
    });
    EXPECT_TRUE(dlg->Execute());
    EXPECT_EQ(dlg->Files()->Count(), 1);
    chosen = rtl::UTF8ToAnsi((dir / "нет.txt").string());
    // The presenter still succeeds, but the file does not exist, so ofFileMustExist turns the
    // result into false.
    EXPECT_FALSE(dlg->Execute());
    TOpenDialog::SetPresenter([](TOpenDialog&) { return false; });
    EXPECT_FALSE(dlg->Execute());
    // The presenter is set on the class, so it is cleared here so that other tests see no
    // presenter.
    TOpenDialog::SetPresenter(nullptr);
    dlg->Free();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace uitest
