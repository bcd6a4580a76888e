// The card of a transfer of described documents (a row of zTransfer with is_described 1): the
// transfer itself and the approved inventories it receives, picked in the inventory picker, shown
// with their total number of files, and linked to the transfer when a new one is saved. Beside it,
// the ways into either transfer card that the journals use.
#pragma once

#include <cstdint>
#include <vector>

#include "app/cards/CardForm.h"

namespace app {

inline constexpr int HelpTransferCard = 115;

class TTransferForm : public TCardForm {
    RTL_CLASS(TTransferForm, TCardForm)
public:
    explicit TTransferForm(rtl::TComponent* Owner);
    ~TTransferForm() override;

    editors::TDBComboBoxEh* cbPlan;
    ui::TGroupBox *gbMain, *gbOpisi;
    editors::TDBDateTimeEditEh *edReceiptDate, *edActDate;
    editors::TDBEditEh* edActNum;
    editors::TDBNumberEditEh *edYearFrom, *edYearTo, *edUnitsCount;
    editors::TDBEditEh* edNote;
    grid::TDBLookupComboboxEh* cbSource;
    editors::TDBComboBoxEh* cbKind;
    editors::TDBEditEh* edNoteDates;
    editors::TDBNumberEditEh* edDocsCount;
    grid::TDBGridEh* grOpisTransfered;
    ui::TButton* btnSelect;
    ui::TEdit* edSum;
    editors::TDBNumberEditEh *edLostCount, *edUndescribedCount;
    // The inventories shown: "SELECT * FROM opisi WHERE id IN (&IDs)".
    rtl::TOwnedPtr<VUdeVizov> zOpTransfer;
    rtl::TOwnedPtr<TUniDataSource> srcOpTransfer;

    // Set by the caller before showing: the card is for a transfer appended by NewTransfer.
    bool FNewTransfer = false;
    // The source whose inventories were picked.
    int32_t FSourceId = 0;

    VUdeVizov* CardQuery() const override { return DBMod->zTransfer.get(); }
    // A transfer of described documents may be saved with any value left empty.
    bool CheckRequiredFields() override { return true; }
    void cbSourceExit(rtl::TObject* Sender);
    void btnSelectClick(rtl::TObject* Sender);

protected:
    void CardShow() override;
    // The transfer with the links of the picked inventories and their flags, all or none: after a
    // failure the card stays open with its row and its picks.
    void SaveCard() override;

private:
    // The source the combo shows; 0 when none.
    int32_t ShownSource() const;
    // The button and the picks follow the source: inventories picked for another source go.
    void SourceChanged();
    // The inventories of the id list (empty: none) in the grid, and their total; without rows the
    // total shows only for a pick.
    void ShowOpisi(const AnsiString& Ids, bool Picked = false);
    // The ids of the inventories shown, in their order.
    std::vector<int32_t> ShownOpisIds() const;
};

extern TTransferForm* TransferForm;

// The ways into the transfer cards; each answers the card's modal result.
// A new transfer of the source (0: none) in the card of its kind.
int AddTransfer(int32_t SourceId, bool Described);
// The current row of zTransfer in the card its is_described names; nothing without a row.
int OpenTransfer();

}  // namespace app
