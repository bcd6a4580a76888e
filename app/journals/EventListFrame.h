// The events journal: consultations, inspections, seminars and other work with the sources, by kind
// and year.
#pragma once

#include "app/journals/JournalFrame.h"

namespace app {

class TEventListFrame : public TJournalFrame {
    RTL_CLASS(TEventListFrame, TJournalFrame)
public:
    explicit TEventListFrame(rtl::TComponent* Owner);
    VUdeVizov* Query() const override { return DBMod->zEvents.get(); }
    grid::TDBGridEh* grEvents;

protected:
    // A new event of the kind in force, with no source.
    void NewRow() override;
    ui::TForm* Card() const override;
};

}  // namespace app
