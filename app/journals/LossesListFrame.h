// The losses journal: documents lost by the sources, by year.
#pragma once

#include "app/journals/JournalFrame.h"

namespace app {

class TLossesListFrame : public TJournalFrame {
    RTL_CLASS(TLossesListFrame, TJournalFrame)
public:
    explicit TLossesListFrame(rtl::TComponent* Owner);
    VUdeVizov* Query() const override { return DBMod->zLosses.get(); }
    grid::TDBGridEh* grLosses;

protected:
    // A new loss with no source.
    void NewRow() override;
    ui::TForm* Card() const override;
};

}  // namespace app
