// The nomenclatures journal: the sources' nomenclatures of files sent for agreement, by year.
#pragma once

#include "app/journals/JournalFrame.h"

namespace app {

class TNomenclatureListFrame : public TJournalFrame {
    RTL_CLASS(TNomenclatureListFrame, TJournalFrame)
public:
    explicit TNomenclatureListFrame(rtl::TComponent* Owner);
    VUdeVizov* Query() const override { return DBMod->zNomenclature.get(); }
    grid::TDBGridEh* grNomenclature;
    // A nomenclature sent back for rework (result 2) is drawn on this colour.
    static constexpr ui::TColor SentBackColor = static_cast<ui::TColor>(0x00EEEEEE);

protected:
    // A new nomenclature with no source.
    void NewRow() override;
    ui::TForm* Card() const override;
};

}  // namespace app
