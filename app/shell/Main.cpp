/*
 * Builds and runs the main window: a menu bar of commands, nine journal frames stacked in the
 * client area and a four-panel status bar. Each journal command first calls ResetJournals, which
 * closes the journal queries, puts DBMod's filters back at their start and hides every frame. The
 * command then shows one frame, opens its query and calls JournalShown to tick the command and
 * fill the caption and panels. A journal's rows go on being read in the application's idle
 * handler, one block per pass, with timer 1 kept due so the loop wakes again until the frame stops
 * reading. Showing the window runs the login, then applies the user's access before the sources
 * journal opens.
 */
#include "app/shell/Main.h"

#include <algorithm>

#include "app/shell/AboutFormUnit.h"
#include "app/shell/AuthFormUnit.h"
#include "app/journals/ChangesListFrame.h"
#include "app/data/DBModUnit.h"
#include "app/journals/DocsListFrame.h"
#include "app/journals/EventListFrame.h"
#include "app/common/FormBuild.h"
#include "app/shell/FormServices.h"
#include "app/journals/JournalFrame.h"
#include "app/journals/LossesListFrame.h"
#include "app/journals/NomenclatureListFrame.h"
#include "app/journals/OpisListFrame.h"
#include "app/journals/OtherFrame.h"
#include "app/journals/SourceListFrame.h"
#include "app/journals/TransferListFrame.h"
#include "app/settings/UsersFormUnit.h"
#include "app/settings/VocabFormUnit.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/StdCtrls.h"
#include "data/components/Uni.h"
#include "framework/rtl/Timers.h"

namespace app {

TMainForm* MainForm = nullptr;

namespace {
// Serves both as the journal commands' category and as the first menu's caption, so the two always
// carry the same text.
const char8_t* const Journals = u8"Журналы";
}  // namespace

// Builds the main window: the nine journal commands with their menu, the journal frames (each
// hidden until its command), the help and exit commands and the status bar. Needs DBMod; opens
// no journal, the first command does.
TMainForm::TMainForm(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetName("MainForm");
    SetCaption(T(u8"Вельморат"));
    SetHelpContext(HelpMainForm);
    SetPosition(ui::poScreenCenter);
    SetBounds(0, 0, 800, 560);
    Constraints()->SetMinWidth(360);
    Constraints()->SetMinHeight(240);

    ImageList1 = MakeCommandImages(this);
    ImageList1->SetName("ImageList1");
    ActionManager1 = rtl::Create<ui::TActionList>(this);
    ActionManager1->SetName("ActionManager1");
    using ui::scAlt;
    using ui::scCtrl;
    // The last argument is an index into ImageList1, whose order is 1 inventories, 2 transfers, 3
    // users, 4 acts, 5 losses, 6 events; -1 is given to commands that take none of these images.
    actSources = AddAction("actSources", u8"Источники вельмората", Journals, scCtrl | 'I', -1);
    actOpisi = AddAction("actOpisi", u8"Регистрация описей", Journals, scCtrl | 'O', 1);
    actTransfer = AddAction("actTransfer", u8"Приём документов", Journals, scCtrl | 'P', 2);
    actLosses = AddAction("actLosses", u8"Утраты", Journals, 0, 5);
    actNomenclature = AddAction("actNomenclature", u8"Номенклатура", Journals, scCtrl | 'N', -1);
    actDocs = AddAction("actDocs", u8"Локально-нормативные акты", Journals, 0, 4);
    actEvents = AddAction("actEvents", u8"Мероприятия", Journals, 0, 6);
    actChanges = AddAction("actChanges", u8"Изменения в списке № &1", Journals, 0, -1);
    actOther = AddAction("actOther", u8"Другие виды работ", Journals, 0, -1);
    actExit = AddAction("actExit", u8"Выход", Journals, scAlt | ui::VK_F4, -1);
    actFontLarger = AddAction("actFontLarger", u8"Шрифт больше", u8"Вид", 0, -1);
    actFontSmaller = AddAction("actFontSmaller", u8"Шрифт меньше", u8"Вид", 0, -1);
    actSourceListReport = AddAction("actSourceListReport", u8"Список по отраслям", u8"Отчёты", 0, -1);
    actSummary = AddAction("actSummary", u8"Сводный паспорт", u8"Отчёты", 0, -1);
    actActivityLog = AddAction("actActivityLog", u8"Журнал действий", u8"Отчёты", 0, -1);
    actUsers = AddAction("actUsers", u8"Пользователи", u8"Настройка", 0, 3);
    actVocab = AddAction("actVocab", u8"Справочники", u8"Настройка", 0, -1);
    actHelp = AddAction("actHelp", u8"Помощь", u8"Справка", ui::VK_F1, -1);
    actAbout = AddAction("actAbout", u8"О программе", u8"Справка", 0, -1);
    // Group index 1 gathers the nine journal commands into one group, the one JournalShown ticks
    // in. Sources starts ticked because FormShow opens that journal first.
    for (ui::TAction* a : JournalActions()) a->SetGroupIndex(1);
    actSources->SetChecked(true);
    actSources->OnExecute = [this](rtl::TObject* Sender) { actSourcesExecute(Sender); };
    actOpisi->OnExecute = [this](rtl::TObject* Sender) { actOpisiExecute(Sender); };
    actTransfer->OnExecute = [this](rtl::TObject* Sender) { actTransferExecute(Sender); };
    actLosses->OnExecute = [this](rtl::TObject* Sender) { actLossesExecute(Sender); };
    actNomenclature->OnExecute = [this](rtl::TObject* Sender) { actNomenclatureExecute(Sender); };
    actEvents->OnExecute = [this](rtl::TObject* Sender) { actEventsExecute(Sender); };
    actDocs->OnExecute = [this](rtl::TObject* Sender) { actDocsExecute(Sender); };
    actOther->OnExecute = [this](rtl::TObject* Sender) { actOtherExecute(Sender); };
    actChanges->OnExecute = [this](rtl::TObject* Sender) { actChangesExecute(Sender); };
    actExit->OnExecute = [this](rtl::TObject* Sender) { actExitExecute(Sender); };
    actHelp->OnExecute = [this](rtl::TObject* Sender) { actHelpExecute(Sender); };
    actSummary->OnExecute = [this](rtl::TObject* Sender) { actSummaryExecute(Sender); };
    actUsers->OnExecute = [this](rtl::TObject* Sender) { actUsersExecute(Sender); };
    actVocab->OnExecute = [this](rtl::TObject* Sender) { actVocabExecute(Sender); };
    actAbout->OnExecute = [this](rtl::TObject* Sender) { actAboutExecute(Sender); };
    // Shut until the login tells the user's level.
    actUsers->SetEnabled(false);
    actVocab->SetEnabled(false);
    // The menu is built only after every action exists, since its items are bound to the actions
    // themselves.
    BuildMenu();

    // Panels are addressed by index elsewhere: 0 the journal's name, 1 the record count, 2 the
    // user (SetUpAccess), 3 the read progress (ShowRecordCount).
    sbStatus = rtl::Create<ui::TStatusBar>(this);
    sbStatus->SetName("sbStatus");
    sbStatus->SetAlign(ui::alBottom);
    sbStatus->SetParent(this);
    // The fourth panel shows how far a journal's read is while its rows are still coming.
    for (int width : {260, 200, 200, 160}) sbStatus->Panels()->Add()->SetWidth(width);

    // AddFrame sets this window as each frame's host, so a frame can report its count through
    // ShowRecordCount. Creation order differs from JournalFrames, which fixes the order used
    // everywhere else.
    SourceListFrame1 = AddFrame<TSourceListFrame>();
    SourceListFrame1->miDelete->OnClick = [this](rtl::TObject* Sender) { SourceListFrame1miDeleteClick(Sender); };
    OpisListFrame1 = AddFrame<TOpisListFrame>();
    TransferListFrame1 = AddFrame<TTransferListFrame>();
    LossesListFrame1 = AddFrame<TLossesListFrame>();
    EventListFrame1 = AddFrame<TEventListFrame>();
    NomenclatureListFrame1 = AddFrame<TNomenclatureListFrame>();
    ChangesListFrame1 = AddFrame<TChangesListFrame>();
    DocsListFrame1 = AddFrame<TDocsListFrame>();
    OtherFrame1 = AddFrame<TOtherFrame>();

    OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };
    // The application's existing idle handler is kept and called first, so block reading adds to
    // it rather than replacing it.
    FPreviousIdle = ui::Application()->OnIdle;
    ui::Application()->OnIdle = [this](rtl::TObject* Sender, bool& Done) {
        if (FPreviousIdle) FPreviousIdle(Sender, Done);
        ApplicationIdle(Done);
    };
}

TMainForm::~TMainForm() {
    // The installed idle lambda captures this, so the saved handler goes back before the window is
    // gone; timer 1, set by ApplicationIdle, is stopped too.
    ui::Application()->OnIdle = FPreviousIdle;
    rtl::KillTimer(this, 1);
}

TJournalFrame* TMainForm::ShownFrame() const {
    // The first visible frame in JournalFrames order. Journal commands hide all frames in
    // ResetJournals before showing one, so they leave at most one visible.
    for (TJournalFrame* f : JournalFrames())
        if (f->Visible()) return f;
    return nullptr;
}

bool TMainForm::ReadJournalBlock() {
    TJournalFrame* frame = ShownFrame();
    // The return tells the caller whether a block was actually read.
    if (!frame || !frame->Reading()) return false;
    frame->ReadBlock();
    return true;
}

void TMainForm::ApplicationIdle(bool&) {
    ReadJournalBlock();
    // ShownFrame is asked again after the block, since that block may have been the last and ended
    // the read.
    TJournalFrame* frame = ShownFrame();
    // The loop waits for input until a timer is due: a timer kept due while rows are left brings
    // it back at once for the next block.
    if (frame && frame->Reading())
        rtl::SetTimer(this, 1, rtl::TTimerService::MinimumInterval, [] {});
    else
        rtl::KillTimer(this, 1);
}

template <class TFrameClass>
TFrameClass* TMainForm::AddFrame() {
    TFrameClass* frame = rtl::Create<TFrameClass>(this);
    frame->SetAlign(ui::alClient);
    frame->SetVisible(false);
    frame->SetHost(this);
    frame->SetParent(this);
    return frame;
}

ui::TAction* TMainForm::AddAction(const char* Name, const char8_t* Caption, const char8_t* Category, ui::TShortCut Key,
                                  int Image) {
    auto* a = rtl::Create<ui::TAction>(this);
    a->SetName(Name);
    a->SetCaption(T(Caption));
    a->SetCategory(T(Category));
    a->SetShortCut(Key);
    a->SetImageIndex(Image);
    a->SetActionList(ActionManager1);
    return a;
}

void TMainForm::BuildMenu() {
    ActionMainMenuBar1 = rtl::Create<ui::TMainMenu>(this);
    ActionMainMenuBar1->SetName("ActionMainMenuBar1");
    ActionMainMenuBar1->SetImages(ImageList1);
    // A null action makes a separator item with the caption "-"; this is how the line entries of
    // the table below appear.
    const auto add = [this](ui::TMenuItem* Parent, ui::TAction* Action) {
        auto* item = rtl::Create<ui::TMenuItem>(this);
        if (Action)
            item->SetAction(Action);
        else
            item->SetCaption("-");
        Parent->Add(item);
        return item;
    };
    const auto menu = [this](const char8_t* Caption) {
        auto* item = rtl::Create<ui::TMenuItem>(this);
        item->SetCaption(T(Caption));
        ActionMainMenuBar1->Items()->Add(item);
        return item;
    };
    // Named so the table reads as separators between groups of commands.
    ui::TAction* const line = nullptr;
    // Each entry is a top menu's caption and its items in order. The journal menu holds the nine
    // commands of JournalActions, plus separators and the exit command.
    const std::pair<const char8_t*, std::vector<ui::TAction*>> menus[] = {
        {Journals,
         {actSources, line, actOpisi, actTransfer, actLosses, line, actNomenclature, actDocs, actEvents, actChanges,
          actOther, line, actExit}},
        {u8"Вид", {actFontLarger, actFontSmaller}},
        {u8"Отчёты", {actSourceListReport, actSummary}},
        {u8"Настройка", {actUsers, actVocab}},
        {u8"Справка", {actHelp, actAbout}},
    };
    for (const auto& [caption, actions] : menus) {
        ui::TMenuItem* parent = menu(caption);
        for (ui::TAction* a : actions) add(parent, a);
    }
}

bool TMainForm::IsShortCut(ui::TWMKey& Message) {
    // Only a plain F1 is examined: the shortcut read from the message equals the bare VK_F1 only
    // when no modifier is held. If the focused control lies in this window and it, or a parent
    // below the window, has a help context, false lets F1 go on to that context help instead of
    // firing actHelp. The window's own HelpMainForm context does not count, because the walk stops
    // at this.
    if (Message.CharCode == ui::VK_F1 && ui::ShortCutFromMessage(Message) == ui::VK_F1) {
        ui::TControl* c = ui::FindControl(ui::GetFocus());
        if (c && ContainsControl(c))
            for (; c && c != this; c = c->Parent())
                if (c->HelpContext() != 0) return false;
    }
    return ui::TForm::IsShortCut(Message);
}

std::vector<ui::TAction*> TMainForm::JournalActions() const {
    return {actSources, actOpisi, actTransfer, actLosses, actNomenclature, actDocs, actEvents, actChanges, actOther};
}

std::vector<TJournalFrame*> TMainForm::JournalFrames() const {
    return {SourceListFrame1, OpisListFrame1,  TransferListFrame1, LossesListFrame1, NomenclatureListFrame1,
            DocsListFrame1,   EventListFrame1, ChangesListFrame1,  OtherFrame1};
}

void TMainForm::FormShow(rtl::TObject*) {
    bool loggedIn = false;
    try {
        // A result other than mrOk, or a throw, leaves loggedIn false and ends the program.
        loggedIn = AuthForm->ShowModal() == ui::mrOk;
    } catch (const rtl::Exception& e) {
        // Without a database to check against there is no login, and no program.
        ui::Application()->ShowException(e);
    }
    if (!loggedIn) {
        ui::Application()->Terminate();
        return;
    }
    // A start that another program's lock kept from reading left the commissions the cards offer
    // unread; the login has read the database since.
    DBMod->OpenWaiting(DBMod->zEPMK.get());
    // Access is set before the first journal opens, so a curator's sources frame is filled and
    // restricted from the start.
    SetUpAccess();
    actSources->Execute();
}

void TMainForm::SetUpAccess() {
    // Users needs a level above alDepartmentHead and vocabularies a level above alCurator; the
    // levels are compared as ordered values.
    sbStatus->Panels()->Items(2)->SetText(T(u8"Пользователь: ") + CurrentUser.Name);
    actUsers->SetEnabled(CurrentUser.Access > alDepartmentHead);
    actVocab->SetEnabled(CurrentUser.Access > alCurator);
    const bool curator = CurrentUser.Access == alCurator;
    // Only a curator's id is passed to DBMod; other levels leave its curator setting as it was.
    if (curator) DBMod->SetCurator(CurrentUser.Id);
    SourceListFrame1->FillCurators();
    for (TJournalFrame* f : JournalFrames()) f->SetCuratorRestrictions(curator);
}

void TMainForm::ResetJournals() {
    // All eleven queries are closed, including zVNTD and zDocKind, which the inventories and
    // other-work commands open beside their journal.
    for (VUdeVizov* q : {DBMod->zSources.get(), DBMod->zOpisi.get(), DBMod->zTransfer.get(), DBMod->zLosses.get(),
                         DBMod->zEvents.get(), DBMod->zChanges.get(), DBMod->zDocsApp.get(), DBMod->zOther.get(),
                         DBMod->zNomenclature.get(), DBMod->zVNTD.get(), DBMod->zDocKind.get()})
        q->Close();
    DBMod->SetSource(0);
    DBMod->SetKind(0);
    DBMod->SetSourceKind(0);
    // ThisYear is the default year; the sources and changes commands then set 0 for every year.
    DBMod->SetYear(ThisYear);
    for (TJournalFrame* f : JournalFrames()) f->SetVisible(false);
}

void TMainForm::actSourcesExecute(rtl::TObject*) {
    ResetJournals();
    SourceListFrame1->SetVisible(true);
    // Reset gets 0 as its year, as DBMod does just below.
    SourceListFrame1->Reset(0);
    // The sources of every year.
    DBMod->SetYear(0);
    SourceListFrame1->OpenJournal();
    JournalShown(actSources, DBMod->zSources.get());
}

void TMainForm::actOpisiExecute(rtl::TObject*) {
    ResetJournals();
    // Here the journal is opened before the frame is shown and reset, and the zVNTD vocabulary is
    // opened besides.
    OpisListFrame1->OpenJournal();
    DBMod->OpenWaiting(DBMod->zVNTD.get());
    OpisListFrame1->SetVisible(true);
    OpisListFrame1->Reset(DBMod->FYear);
    // The count panel follows the journal shown, as every other journal command sets it.
    JournalShown(actOpisi, DBMod->zOpisi.get());
}

void TMainForm::ShowDocJournal(ui::TAction* Command, TJournalFrame* Frame) {
    // DBMod->FYear is the ThisYear that ResetJournals has just set. The frame is reset, shown and
    // has its own query opened; that query is then passed to JournalShown.
    Frame->Reset(DBMod->FYear);
    Frame->SetVisible(true);
    Frame->OpenJournal();
    JournalShown(Command, Frame->Query());
}

void TMainForm::actTransferExecute(rtl::TObject*) {
    ResetJournals();
    ShowDocJournal(actTransfer, TransferListFrame1);
}

void TMainForm::actLossesExecute(rtl::TObject*) {
    ResetJournals();
    ShowDocJournal(actLosses, LossesListFrame1);
}

void TMainForm::actNomenclatureExecute(rtl::TObject*) {
    ResetJournals();
    ShowDocJournal(actNomenclature, NomenclatureListFrame1);
}

void TMainForm::actEventsExecute(rtl::TObject*) {
    ResetJournals();
    ShowDocJournal(actEvents, EventListFrame1);
}

void TMainForm::actDocsExecute(rtl::TObject*) {
    ResetJournals();
    ShowDocJournal(actDocs, DocsListFrame1);
}

void TMainForm::actOtherExecute(rtl::TObject*) {
    ResetJournals();
    // The kinds as the vocabulary holds them now.
    std::vector<AnsiString> names;
    std::vector<int32_t> ids;
    // Names and ids come back as parallel vectors, one entry per kind.
    DBMod->LoadDocKinds(names, ids);
    OtherFrame1->SetKinds(names, ids);
    ShowDocJournal(actOther, OtherFrame1);
    // zDocKind is opened only after the journal has been shown.
    DBMod->OpenWaiting(DBMod->zDocKind.get());
}

void TMainForm::actChangesExecute(rtl::TObject*) {
    ResetJournals();
    // The frame has no year edit: the changes of every year.
    DBMod->SetYear(0);
    ChangesListFrame1->SetVisible(true);
    ChangesListFrame1->OpenJournal();
    JournalShown(actChanges, DBMod->zChanges.get());
}

void TMainForm::SourceListFrame1miDeleteClick(rtl::TObject* Sender) { SourceListFrame1->miDeleteClick(Sender); }

void TMainForm::JournalShown(ui::TAction* Command, db::TDataSet* Query) {
    Command->SetChecked(true);
    // StripHotkey drops the accelerator marker, so "Изменения в списке № &1" becomes "Изменения в
    // списке № 1". The result is used both in the caption, as "<command> — <application title>",
    // and in panel 0.
    const AnsiString caption = ui::StripHotkey(Command->Caption());
    SetCaption(caption + T(u8" — ") + ui::Application()->Title());
    sbStatus->Panels()->Items(0)->SetText(T(u8"Журнал: ") + caption);
    // Count and progress are filled at once from the query as just opened.
    ShowRecordCount(Query);
    // Down, PgDn and Ctrl+End work in the journal without a click first.
    if (TJournalFrame* frame = ShownFrame()) frame->FocusGrid();
}

void TMainForm::ShowRecordCount(db::TDataSet* Query) {
    sbStatus->Panels()->Items(1)->SetText(T(u8"Кол-во записей: ") + std::to_string(Query->RecordCount()));
    TJournalFrame* frame = ShownFrame();
    AnsiString progress;
    // Progress shows only when Query is the shown frame's own query and that frame is still
    // reading; any other call clears panel 3.
    if (frame && frame->Query() == Query && frame->Reading()) {
        const int total = frame->RowsInJournal();
        const int read = Query->RecordCount();
        progress = T(u8"Чтение: ") +
                   (total > 0 ? std::to_string(std::min(99, static_cast<int>(int64_t(read) * 100 / total))) + "%"
                              : AnsiString("..."));
    }
    sbStatus->Panels()->Items(3)->SetText(progress);
}

void TMainForm::actExitExecute(rtl::TObject*) { Close(); }

void TMainForm::actHelpExecute(rtl::TObject*) {
    // HelpService is null outside the program's run, so the command then does nothing.
    if (HelpService) HelpService->ShowTopic(HelpContents);
}

void TMainForm::actSummaryExecute(rtl::TObject*) {}

// Both forms are the global ones made at start; SetUpAccess enables these commands only for the
// access levels it checks.
void TMainForm::actUsersExecute(rtl::TObject*) { UsersForm->ShowModal(); }

void TMainForm::actVocabExecute(rtl::TObject*) { VocabForm->ShowModal(); }

void TMainForm::actAboutExecute(rtl::TObject*) { ShowAbout(); }

}  // namespace app
