// What every card shares: its caption and help, the save and close buttons, the required-field
// check, the attached-file buttons and the closing rule. A card edits the current row of one
// journal query; that row is posted only by "Сохранить", and every other way out cancels it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "app/cards/CardEditors.h"
#include "app/data/DBModUnit.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

namespace app {

// A required field: whether its value is missing, and its label.
using TRequiredField = std::pair<bool, const char8_t*>;

// The labels of the missing fields, in order, joined with ", " in one message; true when none is
// missing.
bool CheckRequired(const std::vector<TRequiredField>& Fields);

// What a save on a card came to.
enum TSaveResult {
    srSaved,
    srChanged,  // refused over another program's change: the query shows the stored row
    srDeleted,  // refused, the entry deleted by another program: the row left the query
    srFailed    // any other error, shown by the application
};
struct TSaveOutcome {
    TSaveResult Result = srSaved;
    VUdeVizov* Query = nullptr;  // the query refused
};

// Runs Save, the posts of a card or of a group of one, as every card saves: a save refused
// because another program changed or deleted the entry is told under its own caption and the
// refused query then shows what is stored; any other error is shown by the application. Nothing
// leaves it: an exception out of a click would leave the mouse captured by the button.
TSaveOutcome SaveOnCard(const std::function<void()>& Save);

// A card opening reads its row again, as it is stored now; false, with the user told, when another
// program deleted it (the row then gone from the query): the card then closes at once.
bool ShowStoredOnOpen(ui::TForm* Card, VUdeVizov* Query);

class TCardForm : public ui::TForm {
    RTL_CLASS(TCardForm, ui::TForm)
public:
    TCardForm(rtl::TComponent* Owner, const char8_t* Caption, int HelpTopic,
              ui::TPosition Position = ui::poScreenCenter);

    ui::TButton* btnSave = nullptr;
    ui::TButton* btnCancel = nullptr;
    // Attach or open, by whether the row has a file; detach beside it.
    ui::TButton* btnFile = nullptr;
    ui::TSpeedButton* btnDetachFile = nullptr;

    // The query whose current row the card edits.
    virtual VUdeVizov* CardQuery() const = 0;
    // Shows the message and answers false when a required value is missing; by default the
    // editors named with Require are looked at.
    virtual bool CheckRequiredFields();
    // Shows the card over the current row of its query; true when the row was saved.
    bool Edit() { return ShowModal() == ui::mrOk; }

    // Posts the row when the check passes and closes with OK; a failed post keeps the card open.
    void btnSaveClick(rtl::TObject* Sender);
    void btnCancelClick(rtl::TObject* Sender);
    void btnFileAttachClick(rtl::TObject* Sender);
    void btnFileOpenClick(rtl::TObject* Sender);
    void btnDetachFileClick(rtl::TObject* Sender);
    // The file buttons as the row's file_id says.
    void SetUpFileButtons();

protected:
    // The buttons along the bottom at Top: save, close and, with Files, the file buttons.
    void MakeButtons(int Top, bool Files);

    // Building a card: set the data source of the card's query first; the editors bind to it.
    db::TDataSource* FCardSource = nullptr;
    // A group on Parent (nullptr: the card).
    ui::TGroupBox* AddGroup(const char* Name, const char8_t* Caption, int Left, int Top, int Width, int Height,
                            ui::TWinControl* Parent = nullptr);
    // An editor on Parent bound to Field, with its caption Label on the same line (none for nullptr).
    template <class TEditor>
    TEditor* AddEditor(ui::TWinControl* Parent, const char* Name, const char* Field, const char8_t* Label,
                       TEditorPlace Place) {
        if (Label) CardLabel(Parent, Label, Place.LabelLeft, Place.Top);
        return CardEditor<TEditor>(Parent, Name, FCardSource, Field, Place.Left, Place.Top, Place.Width);
    }
    editors::TDBComboBoxEh* AddCombo(ui::TWinControl* Parent, const char* Name, const char* Field, const char8_t* Label,
                                     TEditorPlace Place, std::span<const TComboItem> Items);
    grid::TDBLookupComboboxEh* AddLookup(ui::TWinControl* Parent, const char* Name, const char* Field,
                                         const char8_t* Label, TEditorPlace Place, db::TDataSource* List,
                                         const char* KeyField, const char* ListField);
    // The source of the row, chosen by its name.
    grid::TDBLookupComboboxEh* AddSourceLookup(ui::TWinControl* Parent, const char8_t* Label, TEditorPlace Place);
    // A value the save needs, named by Label in the message; in the order the message lists them.
    // A date or number is missing without a value, any other editor with an empty text.
    void Require(editors::TCustomDBEditEh* Editor, const char8_t* Label) { FRequired.push_back({Editor, Label}); }
    // The card's own part of showing; the shared part (file buttons, this visit's files) runs first.
    virtual void CardShow() {}
    // What "Сохранить" writes once the check passes: the row. An error keeps the card open.
    virtual void SaveCard() { DBMod->PostIfEditing(CardQuery()); }
    // Saves the card through SaveOnCard and closes it with OK. A refused save keeps it open
    // showing what is stored; a card whose row is gone, or left with nothing to save after a
    // failure, closes as cancelled.
    void SaveAndClose();
    // After a save refused over another program's change (the refused query shows what is
    // stored): the card's row and its lists show what is stored too, pending edits kept.
    void ShowStoredElsewhere(VUdeVizov* Refused);
    // The card's lists read again, but the refused one (ShowStoredElsewhere).
    virtual void ShowStoredLists(VUdeVizov*) {}
    // Whether edits of the card are still pending after a failed save.
    virtual bool HasPendingEdits() const;
    void FormShow(rtl::TObject* Sender);
    // Any close but a save cancels the row's edits and drops the files attached on this visit.
    void FormClose(rtl::TObject* Sender, ui::TCloseAction& Action);

private:
    void ShowFileButtons(bool HasFile);
    // Files attached and detached on this visit: the first go when the card is not saved, the
    // others when it is.
    std::vector<int32_t> FAttached, FDetached;
    std::vector<std::pair<editors::TCustomDBEditEh*, const char8_t*>> FRequired;
};

}  // namespace app
