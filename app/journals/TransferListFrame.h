// The transfers journal: documents received from the sources, described and undescribed, by kind
// and year.
#pragma once

#include "app/journals/JournalFrame.h"

namespace app {

class TTransferListFrame : public TJournalFrame {
    RTL_CLASS(TTransferListFrame, TJournalFrame)
public:
    explicit TTransferListFrame(rtl::TComponent* Owner);
    VUdeVizov* Query() const override { return DBMod->zTransfer.get(); }
    grid::TDBGridEh* grTransfer;
    // "Добавить неописанные": a transfer of undescribed documents.
    ui::TButton* btnUndescribed;

    void btnUndescribedClick(rtl::TObject* Sender);

protected:
    // A new transfer of described documents, with no source, in its card; the count follows its OK.
    bool AddRow() override;
    // The current transfer in the card its is_described names; the count follows its OK.
    bool EditRow() override;
    // The transfer goes with its inventory links; its inventories can be transferred again.
    void DeleteRow() override;
};

}  // namespace app
