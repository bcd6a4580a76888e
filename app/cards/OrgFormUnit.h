// The organisation card: a source of acquisition that is an organisation (in list No. 1, excluded
// from it or outside it) with its contacts, yearly passports, renamings and the documents of its
// six journals, each narrowed to this source. The card posts as the focus leaves a group.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/cards/CardForm.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/StdCtrls.h"

namespace app {

inline constexpr int HelpOrgCard = 108;

// The store years an ownership's position in the combo proposes.
inline constexpr int StoreYearsByOwnership[] = {15, 10, 5, 5};

class TOrgForm : public ui::TForm {
    RTL_CLASS(TOrgForm, ui::TForm)
public:
    explicit TOrgForm(rtl::TComponent* Owner);
    ~TOrgForm() override;

    grid::TDBLookupComboboxEh* cbCurator;
    ui::TButton *btnOk, *btnCancel;
    ui::TPageControl* PageControl1;
    ui::TTabSheet *tshMain, *tshPassport, *tshOpisi, *tshTransfer, *tshActs, *tshEvents, *tshHistory;

    // Page 0.
    ui::TGroupBox *gbMain, *gbContacts, *gbDocTypes, *gbStorage;
    editors::TDBEditEh *edSourceName, *edSourceFullname, *edFundNum, *edOriginNote, *edOriginNum;
    editors::TDBComboBoxEh *cbFormRecieve, *cbOwnership, *cbProfile;
    editors::TDBEditEh* edBranch;
    editors::TDBNumberEditEh* edStoreYears;
    editors::TDBDateTimeEditEh* edOriginDate;
    editors::TDBEditEh *edDirector, *edArchResponsible, *edRecordKeeper, *edAddress, *edStorage;
    ui::TCheckBox* cbDocType[6];

    // Page 1.
    editors::TDBNumberEditEh* edPassYear;
    ui::TGroupBox *gbArchive, *gbConditions;
    editors::TDBEditEh *edPassAddress, *edPassArchResponsible;
    editors::TDBNumberEditEh *edArea, *edFundCount, *edWorkload, *edStaff;
    editors::TDBComboBoxEh *cbStellage, *cbHeating, *cbStorageKind, *cbBoards;
    editors::TDBCheckBoxEh *chFireSignals, *chIntrSignals, *chReadingHall, *chThRegime;
    grid::TDBGridEh* grDocs;

    // Pages 2 to 5: the document grids with their add and delete buttons.
    editors::TDBComboBoxEh *cbOpisKindFilter, *cbEventKindFilter;
    grid::TDBGridEh *grOpisi, *grTransfers, *grLosses, *grAppDocs, *grNomenclature, *grEvents;
    ui::TButton *btnAddOpis, *btnDelOpis, *btnAddTransfer, *btnDelTransfer, *btnAddLoss, *btnDelLoss, *btnAddAppDoc,
        *btnDelAppDoc, *btnAddNomenclature, *btnDelNomenclature, *btnAddEvent, *btnDelEvent;
    editors::TDBEditEh *edYearDescribed, *edYearTransfered, *edEventDescription;

    // Page 6.
    ui::TGroupBox *gbRenames, *gbHistory;
    grid::TDBGridEh* grNames;
    editors::TDBDateTimeEditEh* edRenameDate;
    editors::TDBEditEh *edRenameDocument, *edRenameDocNum, *edRenameFullname;
    editors::TDBComboBoxEh* cbRenameOwnership;
    ui::TMemo* mmHistRefer;

    // The rubric picker, when the program has one: true with the chosen id and text on OK.
    std::function<bool(int32_t& Id, AnsiString& Text)> PickRubric;

    // True when every required field is filled; otherwise the message names the empty ones.
    bool CheckRequiredFields();

    void FormShow(rtl::TObject* Sender);
    void FormActivate(rtl::TObject* Sender);
    void FormDeactivate(rtl::TObject* Sender);
    void FormCloseQuery(rtl::TObject* Sender, bool& CanClose);
    void btnOkClick(rtl::TObject* Sender);
    void PageControl1Changing(rtl::TObject* Sender, bool& AllowChange);
    void PageControl1Change(rtl::TObject* Sender);
    void gbMainExit(rtl::TObject* Sender);
    void gbContactsExit(rtl::TObject* Sender);
    void gbDocTypesExit(rtl::TObject* Sender);
    void gbRenamesExit(rtl::TObject* Sender);
    void tshPassportHide(rtl::TObject* Sender);
    void grDocsEnter(rtl::TObject* Sender);
    void cbOwnershipChange(rtl::TObject* Sender);
    void edBranchEditButtons0Click(rtl::TObject* Sender, bool& Handled);
    void edPassYearChange(rtl::TObject* Sender);
    void cbOpisKindFilterChange(rtl::TObject* Sender);
    void cbEventKindFilterChange(rtl::TObject* Sender);

private:
    // How a document grid's rows reach their card: Add begins a row for the source and shows it,
    // Open shows the current row.
    struct TDocCard {
        std::function<void(int32_t SourceId)> Add;
        std::function<void()> Open;
    };
    // The card shown modally: NewRow begins the row it shows for a new document.
    template <class TCard>
    static TDocCard ModalCard(TCard*& Card, std::function<void(int32_t SourceId)> NewRow);
    template <class TCard>
    static TDocCard ModalCard(TCard*& Card, void (TDBMod::*NewRow)(int32_t SourceId));
    // A document grid of a page: its card and the query it shows.
    struct TDocGrid {
        grid::TDBGridEh* Grid;
        VUdeVizov* Query;
        TDocCard Card;
        // Deletes the current row; none: the query's own delete.
        std::function<void()> Delete;
    };
    grid::TColumnEh* AddColumn(grid::TDBGridEh* Grid, const char* Field, const char8_t* Title);
    // A column of a document grid; a coded column shows its codes' texts.
    struct TDocColumn {
        const char* Field;
        const char8_t* Title;
        std::vector<TComboItem> Codes = {};
    };
    // A document grid: its add and delete buttons, its card, and its columns after the hidden row
    // number when Numbered.
    struct TDocGridPlan {
        const char* Name;
        db::TDataSource* Source;
        int Top, Height;
        ui::TButton*& Add;
        ui::TButton*& Del;
        VUdeVizov* Query;
        TDocCard Card;
        bool Numbered;
        std::vector<TDocColumn> Columns;
        std::function<void()> Delete = {};
    };
    // A group of a document page, across the page.
    ui::TGroupBox* DocGroup(ui::TTabSheet* Page, const char* Name, const char8_t* Caption, int Top, int Height);
    grid::TDBGridEh* AddDocGrid(ui::TWinControl* Parent, TDocGridPlan Plan);
    void BuildMain();
    void BuildPassport();
    void BuildDocumentPages();
    void BuildHistory();
    // The labels of the required fields left empty, in order.
    std::vector<TRequiredField> RequiredFields() const;
    bool RequiredFilled() const;
    // The source shown has not been inserted yet.
    bool SourceIsNew() const;
    int32_t SourceId() const;
    // Every query of the card with edits not posted.
    bool HasPendingEdits() const;
    // Posts zSources; a new source's contacts begun before it are kept for it.
    void PostSource();
    // Sources, contacts and passport, then the passport's documents and the renamings.
    void SaveAll();
    void CancelAll();
    // Runs Save as every card saves (SaveOnCard); true when saved. A refusal shows what is stored;
    // a source another program deleted closes the card.
    bool SaveGroup(const std::function<void()>& Save);
    // SaveGroup as the focus leaves a group: a save not made keeps the focus there.
    void SaveOnExit(const std::function<void()>& Save);
    // The texts of the card that no editor reads from its field, as stored.
    void ShowStoredTexts();
    // After a group's save refused over another program's change: every other group and page
    // shows what is stored, pending edits kept.
    void ShowStoredElsewhere(VUdeVizov* Refused);
    // The detail queries and the page (1 to 6) that shows each.
    static std::vector<std::pair<VUdeVizov*, int>> PageQueries();
    // Closes the detail queries of every page but Page.
    static void CloseOtherPages(int Page);
    bool FSourceGone = false;  // the last save found the source deleted by another program
    // The boxes as doctypes' bits and the passport grid's "Тип" column with them.
    void ShowDocTypes(int32_t DocTypes);
    // doctypes as the boxes stand: bit i for box i ticked.
    int32_t DocTypesOfBoxes() const;
    // The rubric's "code. name" for the source shown.
    AnsiString RubricText();
    std::vector<TDocGrid> FDocGrids;
    grid::TColumnEh* FDocKindColumn = nullptr;
};

extern TOrgForm* OrgForm;

// The ways into the card the sources journal uses; each answers the card's modal result.
// A new source of the kind (1, 4 or 5) appended to zSources and shown in the card.
int AddOrganisation(int32_t Kind);
// The current row of zSources in the card; nothing without a row.
int OpenOrganisation();

}  // namespace app
