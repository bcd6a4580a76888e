// The journal of other kinds of work: documents of the kinds the vocabulary v_dockind lists, by
// kind and year.
#pragma once

#include "app/journals/JournalFrame.h"

namespace app {

class TOtherFrame : public TJournalFrame {
    RTL_CLASS(TOtherFrame, TJournalFrame)
public:
    explicit TOtherFrame(rtl::TComponent* Owner);
    VUdeVizov* Query() const override { return DBMod->zOther.get(); }
    grid::TDBGridEh* grOther;

    // The kinds as the vocabulary holds them now: the tabs after "Все" and the kind column's texts;
    // tab i stands for Ids[i - 1].
    void SetKinds(const std::vector<AnsiString>& Names, const std::vector<int32_t>& Ids);
    const std::vector<int32_t>& KindIds() const noexcept { return FKindIds; }
    // Tab 0 shows every kind, tab i the kind of the i-th id.
    void tcKindsChange(rtl::TObject* Sender) override;

protected:
    // A new document of the kind in force, with no source.
    void NewRow() override;
    ui::TForm* Card() const override;

private:
    std::vector<int32_t> FKindIds;
};

}  // namespace app
