// The inventory picker on the transfer fixture's database: what it offers for a source, the ids
// of the rows marked with clicks and Ctrl+clicks, and what it gives when closed without "Готово".

#include "transfer_fixture.h"

namespace apptest {
namespace {

class OpisSelectTest : public TransferFixture {
public:
    TOpisSelectForm* Picker() { return OpisSelectForm; }
    grid::TDBGridEh* Grid() { return OpisSelectForm->grOpisi; }
    // Shows the picker for a source, runs the steps and answers its modal result.
    int Pick(int32_t Source, std::vector<std::function<void()>> Steps) {
        Picker()->FSourceId = Source;
        return RunModal(Picker(), std::move(Steps));
    }
};

// Only the source's approved inventories not yet transferred are offered.
TEST_F(OpisSelectTest, OffersApprovedUntransferredOfTheSource) {
    EXPECT_EQ(Picker()->Caption(), A(u8"Выбор описей"));
    for (const auto& [source, offered] :
         std::vector<std::pair<int32_t, std::string>>{{1, "1,3,4"}, {2, "7"}, {0, ""}, {9, ""}}) {
        SCOPED_TRACE(source);
        std::string shown;
        Pick(source, {[&] {
                 shown = Ids(Picker()->zOpSelect.get());
                 Click(Picker()->btnOk);
             }});
        EXPECT_EQ(shown, offered);
    }
}

// The marked rows' ids joined with ", " in the rows' order: a click marks its row alone, Ctrl+click
// adds a row or takes it away again; nothing marked gives the empty text.
TEST_F(OpisSelectTest, GivesTheMarkedIds) {
    struct Case {
        const char* Name;
        std::vector<std::pair<int, bool>> Clicks;  // row, with Ctrl
        const char* Ids;
    } cases[] = {
        {"nothing", {}, ""},
        {"one click", {{1, false}}, "3"},
        {"a click then another", {{0, false}, {2, false}}, "4"},
        {"Ctrl+click two, last first", {{2, true}, {0, true}}, "1, 4"},
        {"a click and two Ctrl+clicks", {{1, false}, {0, true}, {2, true}}, "1, 3, 4"},
        {"Ctrl+click twice takes it away", {{0, true}, {1, true}, {0, true}}, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Picker()->FSelectedIds = "stale";
        std::vector<std::function<void()>> steps;
        for (const auto& [row, ctrl] : c.Clicks) steps.push_back([this, row, ctrl] { ClickRow(Grid(), row, ctrl); });
        steps.push_back([this] { Click(Picker()->btnOk); });
        EXPECT_EQ(Pick(1, steps), ui::mrOk);
        EXPECT_EQ(Picker()->FSelectedIds, c.Ids);
        EXPECT_FALSE(Picker()->zOpSelect->Active()) << "the offered rows are let go";
    }
}

// Closed by its close box the picker gives nothing, whatever was marked.
TEST_F(OpisSelectTest, ClosedWithoutOkGivesNothing) {
    const int result = Pick(1, {[this] { ClickRow(Grid(), 0, true); }, [this] { ClickRow(Grid(), 1, true); },
                                [this] { ui::PostMessage(Picker()->Handle(), ui::WM_CLOSE); }});
    EXPECT_EQ(result, ui::mrCancel);
    EXPECT_EQ(Picker()->FSelectedIds, "");
    EXPECT_FALSE(Picker()->zOpSelect->Active());
}

// Enter gives the marked rows as "Готово" does; Escape gives nothing, whatever was marked.
TEST_F(OpisSelectTest, EnterGivesTheMarkedAndEscapeNothing) {
    const std::pair<uint16_t, const char*> keys[] = {{ui::VK_RETURN, "1, 4"}, {ui::VK_ESCAPE, ""}};
    for (const auto& [key, ids] : keys) {
        SCOPED_TRACE(ids);
        const int result = Pick(
            1, {[this] { ClickRow(Grid(), 0, true); }, [this] { ClickRow(Grid(), 2, true); }, [key] { Key(key); }});
        EXPECT_EQ(result, key == ui::VK_RETURN ? ui::mrOk : ui::mrCancel);
        EXPECT_EQ(Picker()->FSelectedIds, ids);
        EXPECT_FALSE(Picker()->zOpSelect->Active());
    }
}

}  // namespace
}  // namespace apptest
