// What the collection and personal-fund cards share: a source of zSources that is not an
// organisation, with its fund inventories typed straight into a grid, its inventories and its
// transfers of undescribed documents, each on a page of its own. The source is posted when the user
// first leaves the main page; "Сохранить" posts it with the fund inventory still being typed, and
// every other way out cancels both.
#pragma once

#include <cstdint>
#include <functional>

#include "app/cards/CardForm.h"
#include "framework/ui/ComCtrls.h"

namespace app {

// The pages of a fund card, in order.
enum TFundCardPage { fpMain, fpOpisi, fpTransfer, fpExtra };

// The texts in which the two cards differ.
struct TFundCardTexts {
    const char8_t* Caption;
    int HelpTopic;
    const char8_t* MainGroup;      // the group of page 0
    const char8_t* OpisFondGroup;  // the group of the fund inventories
    const char8_t* OpisName;       // the title of the fund inventory's name
    const char8_t* NoteDates;      // the title of a transfer's list of documents
    bool OpisKindColumn;           // the inventories' grid shows their kind
};

class TFundCardForm : public TCardForm {
    RTL_CLASS(TFundCardForm, TCardForm)
public:
    TFundCardForm(rtl::TComponent* Owner, const TFundCardTexts& Texts);

    grid::TDBLookupComboboxEh* cbCurator;
    ui::TPageControl* PageControl1;
    ui::TTabSheet *tshMain, *tshOpisi, *tshTransfer;
    ui::TGroupBox *gbMain, *gbOpisFond, *gbOpisi;
    // Page 0's editors that both cards have; the card places them.
    editors::TDBEditEh *edName = nullptr, *edFullName = nullptr, *edFundNum = nullptr;
    editors::TDBComboBoxEh *cbOwnership = nullptr, *cbFormRecieve = nullptr;
    // The source's rubric as text; chosen in the rubric picker, never typed.
    editors::TDBEditEh* edRubric = nullptr;
    editors::TDBEditEh *edOriginNote = nullptr, *edOriginNum = nullptr;
    editors::TDBDateTimeEditEh* edOriginDate = nullptr;
    grid::TDBGridEh *grOpisFond, *grOpisi, *grTransfer;
    ui::TButton *btnAdd, *btnDelOpis, *btnAddTransfer, *btnDelTransfer;

    VUdeVizov* CardQuery() const override { return DBMod->zSources.get(); }
    // The source is new: it has no id until it is posted.
    bool IsNewSource() const;

    // "Сохранить": the check where the card asks for it, then the source and the pending fund
    // inventory; a failed post keeps the card open with its edits.
    void btnOkClick(rtl::TObject* Sender);
    // Leaving the main page posts a new source once its required fields are filled; leaving the
    // inventories posts the fund inventory being typed. A refusal or a failed post keeps the page.
    void PageControl1Changing(rtl::TObject* Sender, bool& AllowChange);
    // A page's queries open while it is shown.
    void PageControl1Change(rtl::TObject* Sender);
    void edRubricEditButtons0Click(rtl::TObject* Sender, bool& Handled);
    void btnAddClick(rtl::TObject* Sender);
    void btnDelOpisClick(rtl::TObject* Sender);
    void grOpisiDblClick(rtl::TObject* Sender);
    void btnAddTransferClick(rtl::TObject* Sender);
    void btnDelTransferClick(rtl::TObject* Sender);
    void grTransferDblClick(rtl::TObject* Sender);

protected:
    // Page 0's editors, built by the card on gbMain with these helpers.
    static constexpr int LabelLeft = 10, EditLeft = 190, EditWidth = 380;
    editors::TDBEditEh* AddText(const char* Name, const char* Field, const char8_t* Label, int Top,
                                int Width = EditWidth);
    editors::TDBComboBoxEh* AddOwnership(int Top);
    editors::TDBComboBoxEh* AddFormRecieve(int Top);
    void AddRubric(int Top);
    // A multi-line text editor.
    static void MakeMultiLine(editors::TDBEditEh* Editor, int Height);

    void ShowStoredLists(VUdeVizov* Refused) override;
    // The kind of inventory added from the card.
    virtual int32_t OpisKind() const = 0;
    // Whether "Сохранить" runs the required check (the page change always does).
    virtual bool CheckOnSave() const = 0;
    void CardShow() override;
    void SaveCard() override;
    bool HasPendingEdits() const override;

private:
    void AddColumn(grid::TDBGridEh* Grid, const char* Field, const char8_t* Title, int Width);
    // The edits a closing card leaves: the source's and the fund inventory's; the pages' queries close.
    void CardClosed();
    // Asks first; Delete takes the current row of Query on Yes. Nothing without a row.
    void DeleteAsked(VUdeVizov* Query, const std::function<void()>& Delete);
    void ShowPageQueries(int Page);
};

// The fund card for a source kind (2 collection, 3 personal fund); null for any other.
TFundCardForm* FundCardOf(int32_t SourceKind);
// A new source of Kind (2 or 3) appended by NewSource in its card; the card's modal result.
int AddFundSource(int32_t Kind);
// The current source of zSources in the card of its kind; mrNone without a row or for a kind other
// than 2 or 3.
int OpenFundSource();

}  // namespace app
