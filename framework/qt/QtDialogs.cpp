#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <QWindow>

#include "framework/qt/QtBackend.h"
#include "framework/qt/QtSurface.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Forms.h"

namespace qtback {

QString FileDialogFilter(const rtl::AnsiString& Filter) {
    const QStringList parts = AnsiToQString(Filter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& m : masks) {
            m = m.trimmed();
            if (m == QLatin1String("*.*")) m = QStringLiteral("*");
        }
        out << parts[i] + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

void KeepAboveActiveWindow(QWidget& Dialog, bool Sizeable) {
    // Like the program's own modal forms: no minimise button, maximise only when it may be resized.
    Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint;
    if (Sizeable) f |= Qt::WindowMaximizeButtonHint;
    Dialog.setWindowFlags(f);
    const ui::HWND active = ui::GetActiveWindow();
    const ui::TWinControl* owner = active ? ui::FindControl(active) : nullptr;
    QWindow* w = owner ? NativeWindow(owner) : nullptr;
    if (!w) return;
    Dialog.winId();
    Dialog.windowHandle()->setTransientParent(w);
}

bool OpenFileDialog(rtl::AnsiString& FileName, const rtl::AnsiString& Title, const rtl::AnsiString& Filter,
                    const rtl::AnsiString& InitialDir) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw rtl::EInvalidOperation("The file dialog needs a QApplication");
    // The user answers in Qt's own loop; the model's windows keep what they showed.
    QFileDialog dialog(nullptr, AnsiToQString(Title), AnsiToQString(InitialDir), FileDialogFilter(Filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    KeepAboveActiveWindow(dialog, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty()) return false;
    const std::u16string w = chosen.toStdU16String();
    for (char16_t c : w)
        if (!rtl::WideCharInAnsi(c))
            throw rtl::EInvalidOperation("The file name cannot be written in the program's code page: " +
                                         rtl::UTF8ToAnsi(chosen.toUtf8().toStdString()));
    FileName = rtl::WideToAnsi(w);
    return true;
}

}  // namespace qtback

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/ui/Dialogs.h"
#include "framework/ui/Forms.h"

namespace qtback {

namespace {

// The window manager cuts a caption wider than the window ("Внимание! ... ение записи"): the box
// is made at least as wide as its caption in the title's (bold) font, with room for the title
// bar's icon and buttons.
constexpr int TitleBarAllowance = 120;

void FitCaption(QMessageBox& Box) {
    QFont title = QApplication::font();
    title.setBold(true);
    const int least = QFontMetrics(title).horizontalAdvance(Box.windowTitle()) + TitleBarAllowance;
    auto* grid = qobject_cast<QGridLayout*>(Box.layout());
    if (!grid) return;
    const QMargins m = grid->contentsMargins();
    grid->addItem(
        new QSpacerItem(std::max(0, least - m.left() - m.right()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

int ShowMessageBox(const rtl::AnsiString& Text, const rtl::AnsiString& Caption, unsigned Flags) {
    QMessageBox box;
    box.setWindowTitle(AnsiToQString(Caption));
    box.setText(AnsiToQString(Text));
    switch (Flags & ui::MB_ICONMASK) {
        case ui::MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case ui::MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case ui::MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case ui::MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    // The framework's own buttons, in its order and language: Qt's standard ones would read "Yes"
    // and "No" in a Russian program, and a kind Qt has no set for would be offered only "OK".
    // One role for all keeps them in the order given.
    const std::vector<ui::TMessageButton> buttons = ui::MessageBoxButtons(Flags);
    std::vector<std::pair<QAbstractButton*, int>> answers;
    const size_t def = std::min<size_t>((Flags & ui::MB_DEFMASK) >> 8, buttons.size() - 1);
    for (size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* b = box.addButton(AnsiToQString(buttons[i].Caption), QMessageBox::AcceptRole);
        answers.emplace_back(b, buttons[i].Result);
        if (i == def) box.setDefaultButton(b);
    }
    // Escape, and closing the box, answer Cancel; where there is none, No or the only button.
    const auto escape = [&]() -> const std::pair<QAbstractButton*, int>* {
        for (const auto& a : answers)
            if (a.second == ui::IDCANCEL) return &a;
        for (const auto& a : answers)
            if (a.second == ui::IDNO || answers.size() == 1) return &a;
        return nullptr;
    }();
    if (escape) box.setEscapeButton(escape->first);
    FitCaption(box);
    KeepAboveActiveWindow(box, false);
    box.exec();
    for (const auto& [button, result] : answers)
        if (box.clickedButton() == button) return result;
    return escape ? escape->second : ui::IDCANCEL;
}

void InstallMessageBox() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw rtl::EInvalidOperation("The message box needs a QApplication");
    ui::Application()->MessageBoxHandler = ShowMessageBox;
}

}  // namespace qtback
