#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>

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

namespace {

const QLocale& Russian() {
    static const QLocale ru(QLocale::Russian, QLocale::Russia);
    return ru;
}

// "1 байт", "3 байта", "5 байт"; from a kilobyte on in the locale's units ("4,9 кБ").
QString RussianSize(qint64 Bytes) {
    if (Bytes >= 1024) return Russian().formattedDataSize(Bytes, 1, QLocale::DataSizeTraditionalFormat);
    const qint64 ones = Bytes % 10, tens = Bytes % 100;
    const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    return QString::number(Bytes) + (few ? QStringLiteral(" байта") : QStringLiteral(" байт"));
}

// Qt's file list words sizes and dates by the system's locale and calls a folder "Folder" whatever
// its translations say: those columns in Russian. A file's kind comes from the desktop's list of
// kinds in Qt's default locale, which the backend makes Russian.
class TRussianFileModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& Index, int Role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (Role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(Index, Role);
        const QModelIndex source = mapToSource(Index);
        switch (Index.column()) {
            case 1: return files->isDir(source) ? QString() : RussianSize(files->size(source));
            case 2:
                if (files->isDir(source))
                    return QFileInfo(files->filePath(source)).isRoot() ? QStringLiteral("Диск")
                                                                       : QStringLiteral("Папка");
                break;
            case 3: {
                const QDateTime t = files->lastModified(source);
                return t.isValid() ? Russian().toString(t, QLocale::ShortFormat) : QString();
            }
            default: break;
        }
        return QIdentityProxyModel::data(Index, Role);
    }
};

// Each column of the file list at least as wide as what it shows, the window widened for them as
// far as the screen allows; the places at the left as wide as their names.
void FitColumns(QFileDialog& Dialog) {
    auto* view = Dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model()) return;
    QHeaderView* header = view->header();
    int need = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const int w = std::max({static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c), header->sectionSizeHint(c),
                                header->sectionSize(c)});
        if (c + 1 < header->count() || !header->stretchLastSection()) header->resizeSection(c, w);
        need += w;
    }
    auto* places = Dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = Dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    int placesWidth = 0;
    if (places && splitter && splitter->count() == 2) {
        placesWidth = static_cast<QAbstractItemView*>(places)->sizeHintForColumn(0) + 2 * places->frameWidth() + 8;
        const QList<int> sizes = splitter->sizes();
        if (sizes[0] < placesWidth) splitter->setSizes({placesWidth, std::max(0, sizes[1] - (placesWidth - sizes[0]))});
    }
    const int missing =
        need + 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width() - view->viewport()->width();
    if (missing <= 0) return;
    const QScreen* screen = Dialog.screen();
    const int most = screen ? screen->availableGeometry().width() : Dialog.width() + missing;
    if (Dialog.width() < most) Dialog.resize(std::min(most, Dialog.width() + missing), Dialog.height());
}

}  // namespace

bool OpenFileDialog(rtl::AnsiString& FileName, const rtl::AnsiString& Title, const rtl::AnsiString& Filter,
                    const rtl::AnsiString& InitialDir) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw rtl::EInvalidOperation("The file dialog needs a QApplication");
    // The user answers in Qt's own loop; the model's windows keep what they showed.
    QFileDialog dialog(nullptr, AnsiToQString(Title), AnsiToQString(InitialDir), FileDialogFilter(Filter));
    // Qt's own dialog rather than the desktop's: it speaks the program's language.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLocale(Russian());
    dialog.setProxyModel(new TRussianFileModel(&dialog));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Fitted as the rows of a folder come in.
    auto* fit = new QTimer(&dialog);
    fit->setSingleShot(true);
    fit->setInterval(0);
    QObject::connect(fit, &QTimer::timeout, &dialog, [&dialog] { FitColumns(dialog); });
    if (QAbstractItemModel* rows = dialog.proxyModel()) {
        QObject::connect(rows, &QAbstractItemModel::rowsInserted, fit, qOverload<>(&QTimer::start));
        QObject::connect(rows, &QAbstractItemModel::layoutChanged, fit, qOverload<>(&QTimer::start));
        QObject::connect(rows, &QAbstractItemModel::modelReset, fit, qOverload<>(&QTimer::start));
    }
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
