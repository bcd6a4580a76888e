/*
 * Builds the about box in code. Its picture is drawn on a bitmap rather than loaded, and its two
 * link labels open their addresses with the desktop's handler through the data module's services.
 * ShowAbout creates the box, publishes it in AboutForm while it lives, and frees it when the modal
 * loop ends. The destructor clears that pointer however the box is freed.
 */
#include "app/shell/AboutFormUnit.h"

#include "app/data/DBModUnit.h"
#include "app/common/FormBuild.h"
#include "framework/rtl/Ownership.h"

namespace app {

TAboutForm* AboutForm = nullptr;

namespace {

// The link look comes only from colour, underline and cursor. Each caller attaches its own
// OnClick.
ui::TLabel* Link(TAboutForm* Form, const char* Name, const char* Text, int Left, int Top) {
    ui::TLabel* l = MakeLabel(Form, Text, Left, Top, Name);
    l->Font()->SetColor(ui::clBlue);
    l->Font()->SetStyle({ui::fsUnderline});
    l->SetCursor(ui::crHandPoint);
    return l;
}

// The program's emblem: an archive box with its label plate, on the window's colour.
void DrawEmblem(ui::TBitmap* Bitmap) {
    // The bitmap is sized to match the 64×64 image at the form's top left, and the whole
    // background is filled first so that no pixel is left undrawn.
    Bitmap->SetSize(64, 64);
    ui::TCanvas* c = Bitmap->Canvas();
    c->Brush()->SetColor(ui::clBtnFace);
    c->FillRect(ui::Rect(0, 0, 64, 64));
    c->Pen()->SetColor(static_cast<ui::TColor>(0x00204060));
    // Lid and box.
    c->Brush()->SetColor(static_cast<ui::TColor>(0x003A7FB8));
    c->Rectangle(6, 10, 58, 20);
    c->Brush()->SetColor(static_cast<ui::TColor>(0x004F9AD6));
    // The box starts at row 19, one row before the lid's rectangle ends at 20, so the box overlaps
    // the lid's lower edge.
    c->Rectangle(9, 19, 55, 58);
    // The label plate with its lines of writing.
    c->Brush()->SetColor(ui::clWhite);
    c->Rectangle(18, 28, 46, 44);
    for (int y : {33, 37, 41}) {
        c->MoveTo(22, y);
        c->LineTo(42, y);
    }
    // The grip cut into the front.
    c->Brush()->SetColor(static_cast<ui::TColor>(0x00204060));
    c->Ellipse(27, 48, 37, 53);
}

}  // namespace

TAboutForm::TAboutForm(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetName("AboutForm");
    SetCaption(T(u8"О программе «Вельморат»"));
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::poMainFormCenter);
    SetClientWidth(340);
    SetClientHeight(170);

    imgAbout = Make<ui::TImage>(this, "imgAbout", 16, 16, 64, 64);
    DrawEmblem(imgAbout->Picture()->Bitmap());
    lblName = MakeLabel(this, T(u8"Вельморат"), 96, 16, "lblName");
    lblName->Font()->SetHeight(-20);
    lblName->Font()->SetStyle({ui::fsBold});
    lblVersionCaption = MakeLabel(this, T(u8"Версия:"), 96, 52, "lblVersionCaption");
    lblVersion = MakeLabel(this, AnsiString(AboutVersion) + T(u8" от 03.10.2014"), 150, 52, "lblVersion");
    lblWebCaption = MakeLabel(this, T(u8"Сайт: "), 96, 76, "lblWebCaption");
    lblWebLink = Link(this, "lblWebLink", "velmorat.example", 150, 76);
    lblWebLink->OnClick = [this](rtl::TObject* Sender) { lblWebLinkClick(Sender); };
    lblEmailCaption = MakeLabel(this, "E-mail:", 96, 100, "lblEmailCaption");
    lblEmailLink = Link(this, "lblEmailLink", AboutEmailAddress, 150, 100);
    lblEmailLink->OnClick = [this](rtl::TObject* Sender) { lblEmailLinkClick(Sender); };

    btnClose = Make<ui::TButton>(this, "btnClose", 242, 136, 90, 25);
    btnClose->SetCaption(T(u8"Закрыть"));
    btnClose->SetCancel(true);
    btnClose->SetModalResult(ui::mrCancel);
}

TAboutForm::~TAboutForm() {
    // The pointer is cleared only when it still points at this box, so freeing any other box
    // leaves AboutForm as it is.
    if (AboutForm == this) AboutForm = nullptr;
}

void TAboutForm::lblWebLinkClick(rtl::TObject*) { DBMod->Services().OpenWithDesktop(AboutWebAddress); }

void TAboutForm::lblEmailLinkClick(rtl::TObject*) {
    // The "mailto:" prefix makes the desktop open a mail program for the address instead of
    // looking for a file of that name.
    DBMod->Services().OpenWithDesktop(std::string("mailto:") + AboutEmailAddress);
}

void ShowAbout() {
    // The form has the application as its owner, but the owned pointer frees it when ShowAbout
    // returns, which also runs the destructor that nulls AboutForm.
    rtl::TOwnedPtr<TAboutForm> form(rtl::Create<TAboutForm>(ui::Application()));
    AboutForm = form.get();
    form->ShowModal();
}

}  // namespace app
