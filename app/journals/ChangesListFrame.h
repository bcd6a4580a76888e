// The journal of changes to list No. 1: sources included in the list or excluded from it, all years.
#pragma once

#include "app/journals/JournalFrame.h"

namespace app {

class TChangesListFrame : public TJournalFrame {
    RTL_CLASS(TChangesListFrame, TJournalFrame)
public:
    explicit TChangesListFrame(rtl::TComponent* Owner);
    VUdeVizov* Query() const override { return DBMod->zChanges.get(); }
    grid::TDBGridEh* grChanges;

protected:
    // A new change with no decision and no source.
    void NewRow() override;
    ui::TForm* Card() const override;
};

}  // namespace app
