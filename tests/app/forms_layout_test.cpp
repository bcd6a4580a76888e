// The look of every window of the program as built at start-up: each control within its parent
// (a page's grid past the page's edge, a label under it), no empty band at a dialog's foot, an
// editor planned for several lines not squeezed to one, and room for a whole date in a date edit.

#include <algorithm>
#include <sstream>

#include "app/cards/OrgFormUnit.h"
#include "app/journals/JournalFrame.h"
#include "app/shell/SQLSetupFrmUnit.h"
#include "card_fixture.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "framework/ui/ComCtrls.h"

namespace apptest {
namespace {

class FormsLayoutTest : public CardFixture {
public:
    static constexpr int ScreenLine = 16;
    void SetUp() override {
        CardFixture::SetUp();
        // The main window at the size it opens with, its journal frames laid out in it.
        MainForm->OnShow = nullptr;
        MainForm->Show();
        // Each journal frame laid out once, as choosing its journal does.
        for (int i = 0; i < MainForm->ControlCount(); ++i)
            if (auto* frame = dynamic_cast<TJournalFrame*>(MainForm->Controls(i)); frame && !frame->Visible()) {
                frame->SetVisible(true);
                frame->SetVisible(false);
            }
        ui::Application()->ProcessMessages();
        // The database dialog lives only while start-up shows it: made here to be looked at too.
        SetupDialog.reset(rtl::Create<TSQLSetupFrm>(nullptr));
    }
    void TearDown() override {
        SetupDialog.reset();
        CardFixture::TearDown();
    }
    rtl::TOwnedPtr<TSQLSetupFrm> SetupDialog;
    static std::string Path(const ui::TControl* C) {
        std::string path;
        for (; C; C = C->Parent()) {
            const std::string name = rtl::AnsiToUTF8(C->Name().empty() ? C->ClassName() : C->Name());
            path = path.empty() ? name : name + "." + path;
        }
        return path;
    }
    // Every control under Parent, the hidden ones too: a page not shown is still a page the user
    // turns to.
    template <class F>
    static void Walk(ui::TWinControl* Parent, const F& Visit) {
        for (int i = 0; i < Parent->ControlCount(); ++i) {
            ui::TControl* c = Parent->Controls(i);
            Visit(c);
            if (auto* w = dynamic_cast<ui::TWinControl*>(c)) Walk(w, Visit);
        }
    }
    static std::vector<ui::TCustomForm*> Forms() {
        std::vector<ui::TCustomForm*> forms;
        for (int i = 0; i < ui::Screen()->FormCount(); ++i) forms.push_back(ui::Screen()->Forms(i));
        return forms;
    }
};

// A control's whole box lies within its parent's client area.
TEST_F(FormsLayoutTest, EveryControlLiesWithinItsParent) {
    std::ostringstream out;
    for (ui::TCustomForm* form : Forms())
        Walk(form, [&](ui::TControl* c) {
            if (!c->Visible() && !dynamic_cast<ui::TTabSheet*>(c)) return;
            const ui::TRect client = c->Parent()->ClientRect();
            // The screen's font is taller than the tests' fixed metrics: a label needs a screen line.
            const int height = dynamic_cast<ui::TLabel*>(c) ? std::max(c->Height(), ScreenLine) : c->Height();
            if (c->Left() < client.Left || c->Top() < client.Top || c->Left() + c->Width() > client.Right ||
                c->Top() + height > client.Bottom)
                out << Path(c) << " (" << c->Left() << ", " << c->Top() << ", " << c->Width() << "x" << height
                    << ") in " << client.Right << "x" << client.Bottom << "\n";
        });
    EXPECT_EQ(out.str(), "");
}

// A dialog ends a margin below its lowest control, and a card's page a little more (pages share
// the height the fullest one needs).
TEST_F(FormsLayoutTest, NoEmptyBandAtTheFoot) {
    const auto band = [](ui::TWinControl* Parent) {
        int bottom = 0;
        for (int i = 0; i < Parent->ControlCount(); ++i)
            if (Parent->Controls(i)->Visible())
                bottom = std::max(bottom, Parent->Controls(i)->Top() + Parent->Controls(i)->Height());
        return Parent->ClientHeight() - bottom;
    };
    std::ostringstream out;
    for (ui::TCustomForm* form : Forms()) {
        if (form->BorderStyle() != ui::TFormBorderStyle::bsDialog) continue;
        if (band(form) > 16) out << Path(form) << ": " << band(form) << " px under the lowest control\n";
        Walk(form, [&](ui::TControl* c) {
            auto* page = dynamic_cast<ui::TTabSheet*>(c);
            if (page && page->ControlCount() > 0 && band(page) > 32)
                out << Path(page) << ": " << band(page) << " px under the lowest control\n";
        });
    }
    EXPECT_EQ(out.str(), "");
}

// An editor that wraps its text is as tall as it was planned, more than one line.
TEST_F(FormsLayoutTest, WrappingEditorsShowSeveralLines) {
    std::ostringstream out;
    for (ui::TCustomForm* form : Forms())
        Walk(form, [&](ui::TControl* c) {
            auto* e = dynamic_cast<editors::TCustomDBEditEh*>(c);
            if (!e || !e->WordWrap()) return;
            // An auto-sized editor takes one line's height when its window is made.
            e->HandleNeeded();
            if (e->Height() < 40) out << Path(e) << ": " << e->Height() << " px\n";
        });
    EXPECT_EQ(out.str(), "");
}

// A date edit shows a whole date beside its button: the first digit is not cut.
TEST_F(FormsLayoutTest, DateEditsHoldAWholeDate) {
    std::ostringstream out;
    for (ui::TCustomForm* form : Forms())
        Walk(form, [&](ui::TControl* c) {
            auto* e = dynamic_cast<editors::TCustomDBDateTimeEditEh*>(c);
            if (!e) return;
            e->HandleNeeded();
            ui::TRect r;
            e->Perform(ui::EM_GETRECT, 0, reinterpret_cast<ui::LPARAM>(&r));
            ui::TControlCanvas canvas(e);
            canvas.Font()->Assign(e->Font());
            const int need = canvas.TextWidth("00.00.0000") + 2;
            if (r.Right - r.Left < need) out << Path(e) << ": " << r.Right - r.Left << " px for " << need << "\n";
        });
    EXPECT_EQ(out.str(), "");
}

// Tab meets the buttons of a row (one parent, one top) from left to right, as they stand: "Сохранить"
// before "Закрыть".
TEST_F(FormsLayoutTest, TabMeetsTheButtonsOfARowFromLeftToRight) {
    std::ostringstream out;
    const auto check = [&](ui::TControl* c) {
        auto* parent = dynamic_cast<ui::TWinControl*>(c);
        if (!parent) return;
        std::vector<ui::TWinControl*> order;
        parent->GetTabOrderList(order);
        std::vector<ui::TButton*> met;
        for (ui::TWinControl* w : order)
            if (auto* b = dynamic_cast<ui::TButton*>(w); b && b->Parent() == parent && b->TabStop()) met.push_back(b);
        for (size_t i = 0; i < met.size(); ++i)
            for (size_t j = i + 1; j < met.size(); ++j)
                if (met[i]->Top() == met[j]->Top() && met[i]->Left() > met[j]->Left())
                    out << Path(met[i]) << " before " << Path(met[j]) << "\n";
    };
    for (ui::TCustomForm* form : Forms()) {
        check(form);
        Walk(form, check);
    }
    EXPECT_EQ(out.str(), "");
}

// A caption standing straight on a page shows the page behind it: an opaque one is a grey box on
// the themed pane.
TEST_F(FormsLayoutTest, CaptionsOnAPageAreNotBoxedIn) {
    std::ostringstream out;
    for (ui::TCustomForm* form : Forms())
        Walk(form, [&](ui::TControl* c) {
            auto* label = dynamic_cast<ui::TLabel*>(c);
            if (label && dynamic_cast<ui::TTabSheet*>(label->Parent()) && !label->Transparent())
                out << Path(label) << "\n";
        });
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace apptest
