// The organisation card's groups of a stored source, driven as a user drives them: each posts as
// the focus leaves it or its page, the kind filters of the document pages narrow their journals
// to the chosen kind until the page changes, and a transfer deleted there frees its inventories.

#include "app/cards/OrgFormUnit.h"
#include "card_fixture.h"
#include "controls/editors/DBCtrlsEh_Editors.h"
#include "controls/grid/DBGridEh.h"

namespace apptest {
namespace {

class OrgCardGroupsTest : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
        Raw(u8"UPDATE sources SET ownership = 1, form_recieve = 1 WHERE id = 1");
        // As the sources journal leaves it: every year.
        DBMod->SetYear(0);
        DBMod->zSources->Close();
        DBMod->zSources->Open();
        DBMod->zLSources->Open();
        ASSERT_TRUE(DBMod->zSources->Locate(u"id", rtl::Variant(1), {}));
    }
    TOrgForm* Card() { return OrgForm; }
    void ClickTab(int Index) {
        ui::TPageControl* pc = Card()->PageControl1;
        const ui::TRect r = pc->TabRect(Index);
        Click(pc->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2)));
    }
    static void Click(ui::TPoint At) {
        ui::ResetDoubleClick();
        ui::MouseInput(ui::WM_LBUTTONDOWN, At);
        ui::MouseInput(ui::WM_LBUTTONUP, At);
    }
    using CardFixture::Click;
    static bool Editing(VUdeVizov* Q) {
        return Q->Active() && (Q->State() == db::dsEdit || Q->State() == db::dsInsert);
    }
};

// The main group, the contacts and the renamings are written as the focus leaves each, before
// "Сохранить"; the card then closes without a question.
TEST_F(OrgCardGroupsTest, EachGroupIsWrittenAsTheFocusLeavesIt) {
    RunModal(Card(), {[this] { TypeInto(Card(), "edFundNum", "F-12"); },
                      [this] {
                          EXPECT_EQ(Sql("SELECT coalesce(fund_num, '') FROM sources WHERE id = 1"), "");
                          Click(Card()->edDirector);
                      },
                      [this] {
                          EXPECT_EQ(Sql("SELECT fund_num FROM sources WHERE id = 1"), "F-12");
                          EXPECT_FALSE(Editing(DBMod->zSources.get()));
                          TypeInto(Card(), "edAddress", A(u8"Садовая, 5"));
                      },
                      [this] {
                          EXPECT_EQ(Sql("SELECT count(*) FROM organisations"), "0");
                          Click(Card()->edStorage);
                      },
                      [this] {
                          EXPECT_EQ(Sql("SELECT source_id || ':' || address FROM organisations"), U(u8"1:Садовая, 5"));
                          ClickTab(6);
                      },
                      [this] {
                          DBMod->zRenames->Append();
                          TypeInto(Card(), "edRenameDocNum", "17");
                      },
                      [this] {
                          EXPECT_EQ(Sql("SELECT count(*) FROM renames"), "0");
                          Click(Card()->mmHistRefer);
                      },
                      [this] {
                          EXPECT_EQ(Sql("SELECT source_id || ':' || document_num FROM renames"), "1:17");
                          Click(Card()->btnCancel);
                      }});
    EXPECT_TRUE(Messages.empty()) << Messages[0].Text;
}

// A passport is written as the focus enters its document grid and as its page is left for
// another; its documents follow it there.
TEST_F(OrgCardGroupsTest, APassportIsWrittenAsItsGridIsEnteredAndItsPageLeft) {
    const std::string year = std::to_string(ThisYear);
    Raw(reinterpret_cast<const char8_t*>(
        ("INSERT INTO passport (id, year_of, source_id, staff) VALUES (1, " + year + ", 1, 2)").c_str()));
    RunModal(Card(), {[this] { ClickTab(1); },
                      [this, year] {
                          EXPECT_TRUE(Messages.empty());
                          EXPECT_EQ(Card()->edPassYear->Text(), year);
                          TypeInto(Card(), "edStaff", "9");
                      },
                      [this] {
                          EXPECT_EQ(Sql("SELECT staff FROM passport WHERE id = 1"), "2");
                          Click(Card()->grDocs);
                      },
                      [this] {
                          EXPECT_EQ(Sql("SELECT staff FROM passport WHERE id = 1"), "9");
                          TypeInto(Card(), "edArea", "40");
                      },
                      [this] { ClickTab(2); },
                      [this] {
                          EXPECT_EQ(Card()->PageControl1->ActivePageIndex(), 2);
                          EXPECT_EQ(Sql("SELECT CAST(area AS INTEGER) FROM passport WHERE id = 1"), "40");
                          EXPECT_FALSE(DBMod->zPassport->Active());
                          Click(Card()->btnCancel);
                      }});
    EXPECT_TRUE(Messages.empty()) << Messages[0].Text;
}

// The inventory and event kind combos narrow their journals to the kind at the chosen position,
// "Все" to every kind; a page change starts each page from every kind again.
TEST_F(OrgCardGroupsTest, KindCombosNarrowTheirJournalsUntilThePageChanges) {
    Raw(u8"INSERT INTO opisi (id, num, kind_id, source_id, year_of) VALUES (3, 3, 2, 1, 2001);"
        u8"INSERT INTO events (id, num, kind_id, source_id, year_of) VALUES (1, 1, 1, 1, 2001), (2, 2, 5, 1, 2002),"
        u8" (3, 3, 5, 2, 2002);");
    const auto choose = [](editors::TDBComboBoxEh* Combo, int Index) {
        Combo->SetFocus();
        Combo->SetItemIndex(Index);
    };
    RunModal(Card(), {[this] { ClickTab(2); },
                      [&] {
                          EXPECT_EQ(DBMod->zOpisi->RecordCount(), 2) << "both of this source's inventories";
                          choose(Card()->cbOpisKindFilter, 2);
                      },
                      [&] {
                          EXPECT_EQ(DBMod->FKind, 2);
                          EXPECT_EQ(DBMod->zOpisi->RecordCount(), 1);
                          EXPECT_EQ(DBMod->zOpisi->FieldByName("id")->AsInteger(), 3);
                          choose(Card()->cbOpisKindFilter, 0);
                      },
                      [&] {
                          EXPECT_EQ(DBMod->zOpisi->RecordCount(), 2);
                          choose(Card()->cbOpisKindFilter, 1);
                      },
                      [this] { ClickTab(5); },
                      [&] {
                          EXPECT_EQ(DBMod->FKind, 0);
                          EXPECT_EQ(Card()->cbEventKindFilter->ItemIndex(), 0);
                          EXPECT_EQ(DBMod->zEvents->RecordCount(), 2);
                          choose(Card()->cbEventKindFilter, 5);
                      },
                      [&] {
                          EXPECT_EQ(DBMod->zEvents->RecordCount(), 1);
                          EXPECT_EQ(DBMod->zEvents->FieldByName("id")->AsInteger(), 2);
                          ClickTab(2);
                      },
                      [&] {
                          EXPECT_EQ(Card()->cbOpisKindFilter->ItemIndex(), 0);
                          EXPECT_EQ(DBMod->zOpisi->RecordCount(), 2);
                          Click(Card()->btnCancel);
                      }});
    EXPECT_TRUE(Messages.empty()) << Messages[0].Text;
}

// A transfer deleted on the card takes its links to the inventories it transferred with it, and
// an inventory no other transfer holds is no longer marked transferred.
TEST_F(OrgCardGroupsTest, ATransferDeletedOnTheCardFreesItsInventories) {
    Raw(u8"UPDATE opisi SET transfered = 1;"
        u8"INSERT INTO transfer (id, num, kind_id, source_id, year_of, is_described) VALUES (5, 1, 1, 1, 2001, 1),"
        u8" (6, 1, 1, 2, 2001, 1);"
        u8"INSERT INTO opis_transfered (opis_id, transfer_id) VALUES (1, 5), (2, 6);");
    RunModal(Card(), {[this] { ClickTab(3); },
                      [this] {
                          ASSERT_EQ(DBMod->zTransfer->RecordCount(), 1);
                          Answers = {ui::IDYES};
                          Click(Card()->btnDelTransfer);
                      },
                      [this] {
                          EXPECT_TRUE(DBMod->zTransfer->IsEmpty());
                          Click(Card()->btnCancel);
                      }});
    EXPECT_EQ(Sql("SELECT group_concat(id) FROM transfer"), "6");
    EXPECT_EQ(Sql("SELECT group_concat(opis_id || ':' || transfer_id) FROM opis_transfered"), "2:6");
    EXPECT_EQ(Sql("SELECT group_concat(id || ':' || transfered) FROM opisi ORDER BY id"), "1:0,2:1");
}

// The protocol's number beside "Документы описаны по" takes digits only; the transfers' one any text.
// Bound to no field, the dates and numbers there keep nothing: the card opened again shows them
// empty.
TEST_F(OrgCardGroupsTest, TheProtocolEditsBesideTheYearsCheckTheirTextAndKeepNothing) {
    const auto text = [this](const char* Name) { return dynamic_cast<ui::TCustomEdit*>(Named(Card(), Name))->Text(); };
    RunModal(Card(), {[this] { ClickTab(2); },
                      [this] {
                          TypeInto(Card(), "edDescribedNum", "12a");
                          dynamic_cast<editors::TCustomDBEditEh*>(Named(Card(), "edDescribedDate"))
                              ->SetValue(rtl::Variant(rtl::EncodeDate(2020, 2, 1)));
                      },
                      [&] {
                          EXPECT_EQ(text("edDescribedNum"), "12");
                          ClickTab(3);
                      },
                      [this] {
                          TypeInto(Card(), "edTransferedNum", "12a");
                          dynamic_cast<editors::TCustomDBEditEh*>(Named(Card(), "edTransferedDate"))
                              ->SetValue(rtl::Variant(rtl::EncodeDate(2021, 4, 3)));
                      },
                      [&] {
                          EXPECT_EQ(text("edTransferedNum"), "12a");
                          Click(Card()->btnCancel);
                      }});
    EXPECT_TRUE(Messages.empty()) << Messages[0].Text;
    RunModal(Card(), {[&] {
                 for (const char* name : {"edDescribedNum", "edDescribedDate", "edTransferedNum", "edTransferedDate"}) {
                     auto* e = dynamic_cast<editors::TCustomDBEditEh*>(Named(Card(), name));
                     ASSERT_NE(e, nullptr) << name;
                     EXPECT_TRUE(e->Value().IsNull() || e->Text().empty()) << name;
                 }
                 Click(Card()->btnCancel);
             }});
}

// The ellipsis of "Отрасль/рубрика" opens the rubric picker: a rubric chosen shows as its text and
// becomes the source's, written as the focus leaves the main group; a picker closed without a
// choice changes nothing.
TEST_F(OrgCardGroupsTest, TheRubricPickedBecomesTheSources) {
    Raw(u8"INSERT INTO branches (id, branch_name, parent_id, code) VALUES (900, 'Культура', 0, '09')");
    bool choose = false;
    int picked = 0;
    Card()->PickRubric = [&](int32_t& Id, AnsiString& Text) {
        ++picked;
        if (!choose) return false;
        Id = 900;
        Text = A(u8"09. Культура");
        return true;
    };
    const auto ellipsis = [this] {
        editors::TDBEditEh* e = Card()->edBranch;
        Click(e->ClientToScreen(ui::Point(e->ClientWidth() - 6, e->ClientHeight() / 2)));
    };
    RunModal(Card(), {ellipsis,
                      [&] {
                          EXPECT_EQ(picked, 1);
                          EXPECT_EQ(Card()->edBranch->Text(), "");
                          EXPECT_FALSE(Editing(DBMod->zSources.get()));
                          choose = true;
                          ellipsis();
                      },
                      [&] {
                          EXPECT_EQ(picked, 2);
                          EXPECT_EQ(Card()->edBranch->Text(), A(u8"09. Культура"));
                          EXPECT_TRUE(Editing(DBMod->zSources.get()));
                          EXPECT_EQ(DBMod->zSources->FieldByName("rubric_id")->AsInteger(), 900);
                          Click(Card()->edDirector);
                      },
                      [this] {
                          EXPECT_EQ(Sql("SELECT rubric_id FROM sources WHERE id = 1"), "900");
                          Click(Card()->btnCancel);
                      }});
    EXPECT_TRUE(Messages.empty()) << Messages[0].Text;
}

// In the passport's document grid a click on a line's kind of documentation opens its editor, a
// double click there steps it to the next kind, and the line is written as the passport page is
// left.
TEST_F(OrgCardGroupsTest, ADoubleClickStepsADocumentLinesKind) {
    const std::string year = std::to_string(ThisYear);
    Raw(reinterpret_cast<const char8_t*>(("INSERT INTO passport (id, year_of, source_id) VALUES (1, " + year +
                                          ", 1); INSERT INTO documents (id, passport_id, doctype, total) VALUES "
                                          "(1, 1, 1, 5);")
                                             .c_str()));
    RunModal(Card(), {[this] { ClickTab(1); },
                      [this] {
                          grid::TDBGridEh* g = Card()->grDocs;
                          ASSERT_EQ(DBMod->zDocs->RecordCount(), 1);
                          const ui::TRect r = g->SingleCellRect(g->DataToGridCol(0), g->FixedRows());
                          Click(g->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2)));
                      },
                      [this] {
                          grid::TDBGridEh* g = Card()->grDocs;
                          // The kind's editor is open under the mouse.
                          EXPECT_TRUE(g->EditorMode());
                          EXPECT_EQ(DBMod->zDocs->FieldByName("doctype")->AsInteger(), 1);
                          const ui::TRect r = g->SingleCellRect(g->DataToGridCol(0), g->FixedRows());
                          DoubleClick(g->ClientToScreen(ui::Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2)));
                      },
                      [this] {
                          EXPECT_EQ(DBMod->zDocs->FieldByName("doctype")->AsInteger(), 2);
                          EXPECT_EQ(Sql("SELECT doctype FROM documents WHERE id = 1"), "1");
                          ClickTab(0);
                      },
                      [this] {
                          EXPECT_EQ(Sql("SELECT doctype FROM documents WHERE id = 1"), "2");
                          Click(Card()->btnCancel);
                      }});
    EXPECT_TRUE(Messages.empty()) << Messages[0].Text;
}

}  // namespace
}  // namespace apptest
