// The journal of local normative acts: the sources' instructions, regulations and orders approved,
// by kind and year.
#pragma once

#include "app/journals/JournalFrame.h"

namespace app {

class TDocsListFrame : public TJournalFrame {
    RTL_CLASS(TDocsListFrame, TJournalFrame)
public:
    explicit TDocsListFrame(rtl::TComponent* Owner);
    VUdeVizov* Query() const override { return DBMod->zDocsApp.get(); }
    grid::TDBGridEh* grDocs;

protected:
    // A new act of the kind in force, with no source.
    void NewRow() override;
    ui::TForm* Card() const override;
};

}  // namespace app
