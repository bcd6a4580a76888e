// The main window: the journal commands in a menu bar, the journal frames in the client area (one
// shown at a time) and the status bar. Showing it first runs the login.
#pragma once

#include <vector>

#include "app/shell/JournalHost.h"
#include "framework/ui/ActnList.h"
#include "framework/ui/Forms.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/Menus.h"

namespace ui {
class TStatusBar;
}

namespace app {

class TJournalFrame;
class TSourceListFrame;
class TOpisListFrame;
class TTransferListFrame;
class TLossesListFrame;
class TEventListFrame;
class TNomenclatureListFrame;
class TChangesListFrame;
class TDocsListFrame;
class TOtherFrame;

class TMainForm : public ui::TForm, public IJournalHost {
    RTL_CLASS(TMainForm, ui::TForm)
public:
    explicit TMainForm(rtl::TComponent* Owner);
    ~TMainForm() override;

    // The commands' images.
    ui::TImageList* ImageList1;
    ui::TActionList* ActionManager1;
    ui::TMainMenu* ActionMainMenuBar1;
    ui::TAction *actSources, *actOpisi, *actTransfer, *actLosses, *actNomenclature, *actDocs, *actEvents, *actChanges,
        *actOther, *actExit, *actFontLarger, *actFontSmaller, *actSourceListReport, *actSummary, *actUsers, *actVocab,
        *actHelp, *actAbout, *actActivityLog;
    ui::TStatusBar* sbStatus;
    TSourceListFrame* SourceListFrame1;
    TOpisListFrame* OpisListFrame1;
    TTransferListFrame* TransferListFrame1;
    TLossesListFrame* LossesListFrame1;
    TEventListFrame* EventListFrame1;
    TNomenclatureListFrame* NomenclatureListFrame1;
    TChangesListFrame* ChangesListFrame1;
    TDocsListFrame* DocsListFrame1;
    TOtherFrame* OtherFrame1;

    // The login, the commands the user's access level opens, then the sources journal. The program
    // ends when the login is given up.
    void FormShow(rtl::TObject* Sender);
    // Every journal query closed, the document and source filters back at their start, frames hidden.
    void ResetJournals();
    void actSourcesExecute(rtl::TObject* Sender);
    void actOpisiExecute(rtl::TObject* Sender);
    void actTransferExecute(rtl::TObject* Sender);
    void actLossesExecute(rtl::TObject* Sender);
    void actNomenclatureExecute(rtl::TObject* Sender);
    void actEventsExecute(rtl::TObject* Sender);
    void actDocsExecute(rtl::TObject* Sender);
    void actOtherExecute(rtl::TObject* Sender);
    void actChangesExecute(rtl::TObject* Sender);
    // The sources frame's menu item "Удалить": the frame's own delete.
    void SourceListFrame1miDeleteClick(rtl::TObject* Sender);
    void actExitExecute(rtl::TObject* Sender);
    void actHelpExecute(rtl::TObject* Sender);
    void actSummaryExecute(rtl::TObject* Sender);
    void actUsersExecute(rtl::TObject* Sender);
    void actVocabExecute(rtl::TObject* Sender);
    // The about box, made for this showing and freed after it.
    void actAboutExecute(rtl::TObject* Sender);

    // The status bar's count panel: the journal query's record count; while the journal's rows are
    // still read, the progress panel beside it says how far the read is.
    void ShowRecordCount(db::TDataSet* Query) override;
    // The journal shown, or none.
    TJournalFrame* ShownFrame() const;
    // One block of the shown journal's rows, when some are left to read (the message loop's idle
    // runs it). False when nothing was left.
    bool ReadJournalBlock();
    // The nine journal commands, in the menu's order.
    std::vector<ui::TAction*> JournalActions() const;
    // The nine journal frames, in the commands' order.
    std::vector<TJournalFrame*> JournalFrames() const;

private:
    ui::TAction* AddAction(const char* Name, const char8_t* Caption, const char8_t* Category, ui::TShortCut Key,
                           int Image);
    void BuildMenu();
    // A journal was shown: its command ticked, the window's caption and the journal panel.
    void JournalShown(ui::TAction* Command, db::TDataSet* Query);
    // A frame placed in the client area, hidden until its command shows it.
    template <class TFrameClass>
    TFrameClass* AddFrame();
    // The common steps of a document journal's command: the frame from its first tab and the year
    // in force, shown, its query opened.
    void ShowDocJournal(ui::TAction* Command, TJournalFrame* Frame);
    // The commands the user's access level opens and the curator's restrictions.
    void SetUpAccess();
    // F1 goes on to the context help of a focused window that has a topic of its own inside the
    // window (a journal frame and what it holds); elsewhere it is "Помощь".
    bool IsShortCut(ui::TWMKey& Message) override;
    // The loop's idle: the shown journal read on; the wait for input is kept short meanwhile.
    void ApplicationIdle(bool& Done);
    ui::TIdleEvent FPreviousIdle;
};

extern TMainForm* MainForm;

}  // namespace app
