// The cards' fixture: the program started in a temporary working folder over a database made from
// the install script with a small seed (two sources, an approved inventory and one sent back), a
// user logged in at a chosen level, scripted services (message boxes answered from a list, the
// file dialog, the desktop's opener) and a modal driver that runs a list of steps while a form is
// shown modally.
#pragma once

#include "app/cards/OpisFormUnit.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "program_fixture.h"

namespace apptest {

// The program's services with the file dialog and the opener scripted; message boxes go through
// the application, where the fixture answers them.
using ScriptedServices = ScriptedFiles<TFormServices>;

class CardFixture : public ProgramFixture {
public:
    void SetUp() override {
        ProgramFixture::SetUp();
        MakeDatabase();
        // The year of the program's clock, which the data module takes as the current one.
        const std::string year = std::to_string(rtl::YearOf(rtl::Now()));
        Raw(reinterpret_cast<const char8_t*>(
            (U(u8"INSERT INTO v_user (user_id, user_name, password, access, active) VALUES (2, 'Иванова', '', 1, 1);"
               "INSERT INTO sources (id, sourcekind_id, num, source_name, source_fullname, curator_id) VALUES "
               "(1, 1, 1, 'Завод', 'Механический завод', 2), (2, 2, 1, 'Собрание', 'Собрание писем', 2);"
               "INSERT INTO opisi (id, num, kind_id, source_id, reg_date, units_count, year_from, year_to, num_from, "
               "num_to, result_id, epmk_num, epmk_date, year_of) VALUES ") +
             "(1, 1, 1, 1, '" + year + "-02-01', 10, 1990, 2000, '1', 10, 1, '5', '" + year + "-03-01', " + year +
             "), " + "(2, 2, 8, 2, '" + year + "-02-02', 20, 1991, 2001, '1', 20, 2, '6', '" + year + "-03-02', " +
             year + ");")
                .c_str()));
        ui::Application()->MessageBoxHandler = [this](const AnsiString& Text, const AnsiString& Caption,
                                                      unsigned Flags) {
            Messages.push_back({rtl::AnsiToUTF8(Text), rtl::AnsiToUTF8(Caption), Flags});
            if (Answers.empty()) return Answer;
            const int a = Answers.front();
            Answers.pop_front();
            return a;
        };
        StartProgram(Scripted);
    }

    // The user at a level, as the login leaves the program.
    void LogInAs(int32_t Id, const char8_t* Name, TAccessLevel Level) {
        CurrentUser = {Id, A(Name), static_cast<uint16_t>(Level)};
        if (Level == alCurator) DBMod->SetCurator(Id);
    }
    void OpenJournal() {
        DBMod->SetYear(ThisYear);
        DBMod->zOpisi->Open();
    }
    void OpenDocJournals() {
        DBMod->SetYear(ThisYear);
        for (VUdeVizov* q : DBMod->DocJournals()) q->Open();
    }

    // Shows Form modally and runs the steps, one each time its loop has nothing left to do; the
    // form's modal result.
    int RunModal(ui::TForm* Form, std::vector<std::function<void()>> Steps) {
        int result = 0;
        Drive([&] { result = Form->ShowModal(); }, std::move(Steps));
        return result;
    }
    // Runs Action, which shows a form modally, with the steps scripted for that form.
    void Drive(const std::function<void()>& Action, std::vector<std::function<void()>> Steps) {
        for (auto& s : Steps) Step(std::move(s));
        Action();
        EXPECT_TRUE(Script.empty()) << "the form closed before the script ended";
        Script.clear();
    }
    // A user's click on a control of the active form, found by name.
    static ui::TControl* Named(ui::TForm* Form, const char* Name) {
        auto* c = dynamic_cast<ui::TControl*>(Form->FindComponent(Name));
        EXPECT_NE(c, nullptr) << Name;
        return c;
    }
    static void Click(ui::TControl* Control) {
        const ui::TPoint p = Control->ClientToScreen(ui::Point(Control->Width() / 2, Control->Height() / 2));
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, p);
        ui::MouseInput(ui::WM_LBUTTONUP, p);
    }
    static void Click(ui::TForm* Form, const char* Name) { Click(Named(Form, Name)); }
    // A double click at a screen point as the mouse gives it, handled before it returns (a card it
    // opens runs the script meanwhile).
    static void DoubleClick(ui::TPoint At) {
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, At);
        ui::MouseInput(ui::WM_LBUTTONUP, At);
        ui::MouseInput(ui::WM_LBUTTONDBLCLK, At);
        ui::MouseInput(ui::WM_LBUTTONUP, At);
        ui::Application()->ProcessMessages();
    }
    // Text typed into a named editor over what it holds.
    static void TypeInto(ui::TForm* Form, const char* Name, const AnsiString& Text) {
        auto* e = dynamic_cast<ui::TCustomEdit*>(Named(Form, Name));
        ASSERT_NE(e, nullptr) << Name;
        e->SetFocus();
        e->SelectAll();
        Type(Text);
    }
    // Focus on a combo and Down pressed Times from no item: the item Times - 1.
    static void PickDown(ui::TWinControl* Combo, int Times) {
        Combo->SetFocus();
        for (int i = 0; i < Times; ++i) Key(ui::VK_DOWN);
    }
    // A date typed as its digits into the emptied editor.
    static void TypeDate(ui::TForm* Form, const char* Name, const char* Digits) {
        auto* e = dynamic_cast<editors::TDBDateTimeEditEh*>(Named(Form, Name));
        ASSERT_NE(e, nullptr) << Name;
        e->SetFocus();
        e->SelectAll();
        Key(ui::VK_DELETE);
        e->SetSelStart(0);
        Type(Digits);
    }
    // What a named editor shows.
    static std::string Shown(ui::TForm* Form, const char* Name) {
        auto* e = dynamic_cast<editors::TCustomDBEditEh*>(Named(Form, Name));
        return e ? rtl::AnsiToUTF8(e->Text()) : "<none>";
    }

    ScriptedServices Scripted;
    std::deque<int> Answers;
};

// The inventory card, with the administrator logged in and the inventories' journal open.
class OpisCardFixture : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
        OpenJournal();
    }
    TOpisForm* Card() { return OpisForm; }
};

}  // namespace apptest
