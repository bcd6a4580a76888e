// The message box as the program shows it through Qt: the framework's buttons, in its order and
// language, the default and the escape answers; Qt's file dialog in Russian.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/qt/QtBackend.h"
#include "framework/rtl/Text.h"
#include "framework/ui/Dialogs.h"

namespace qttest {
namespace {

struct Shown {
    std::vector<std::string> Buttons;  // UTF-8, in the order laid out
    std::string Default;
};

// Shows the box and, once it is up, notes what it offers and then acts on it (clicks, keys).
int ShowAndAct(unsigned Flags, Shown& Seen, const std::function<void(QMessageBox*)>& Act) {
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        std::vector<std::pair<int, std::string>> placed;
        for (QAbstractButton* b : box->buttons()) placed.emplace_back(b->x(), b->text().toStdString());
        std::sort(placed.begin(), placed.end());
        for (const auto& p : placed) Seen.Buttons.push_back(p.second);
        if (box->defaultButton()) Seen.Default = box->defaultButton()->text().toStdString();
        Act(box);
    });
    return qtback::ShowMessageBox(rtl::UTF8ToAnsi(u8"Действительно удалить запись?"),
                                  rtl::UTF8ToAnsi(u8"Внимание! Удаление записи"), Flags);
}

QAbstractButton* ButtonOf(QMessageBox* Box, const char8_t* Text) {
    for (QAbstractButton* b : Box->buttons())
        if (b->text() == QString::fromUtf8(reinterpret_cast<const char*>(Text))) return b;
    ADD_FAILURE() << "no button " << reinterpret_cast<const char*>(Text);
    return nullptr;
}

std::string U8(const char8_t* Text) { return reinterpret_cast<const char*>(Text); }

TEST(QtMessageBoxTest, OffersTheFrameworksButtonsAndAnswersWithTheOneClicked) {
    struct Case {
        unsigned Flags;
        std::vector<std::string> Buttons;
        std::string Default;
        const char8_t* Click;
        int Answer;
    } cases[] = {
        {ui::MB_YESNO | ui::MB_ICONQUESTION, {U8(u8"Да"), U8(u8"Нет")}, U8(u8"Да"), u8"Нет", ui::IDNO},
        {ui::MB_YESNO | ui::MB_DEFBUTTON2, {U8(u8"Да"), U8(u8"Нет")}, U8(u8"Нет"), u8"Да", ui::IDYES},
        {ui::MB_YESNOCANCEL, {U8(u8"Да"), U8(u8"Нет"), U8(u8"Отмена")}, U8(u8"Да"), u8"Отмена", ui::IDCANCEL},
        // Qt has no standard set for these: before, they offered "OK" alone.
        {ui::MB_RETRYCANCEL, {U8(u8"Повторить"), U8(u8"Отмена")}, U8(u8"Повторить"), u8"Повторить", ui::IDRETRY},
        {ui::MB_ABORTRETRYIGNORE,
         {U8(u8"Прервать"), U8(u8"Повторить"), U8(u8"Пропустить")},
         U8(u8"Прервать"),
         u8"Пропустить",
         ui::IDIGNORE},
        {ui::MB_OK | ui::MB_ICONINFORMATION, {U8(u8"ОК")}, U8(u8"ОК"), u8"ОК", ui::IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Click));
        Shown seen;
        const int answer = ShowAndAct(c.Flags, seen, [&](QMessageBox* Box) {
            // A box without the button is closed all the same, so that the run goes on.
            if (QAbstractButton* b = ButtonOf(Box, c.Click))
                b->click();
            else
                Box->done(0);
        });
        EXPECT_EQ(seen.Buttons, c.Buttons);
        EXPECT_EQ(seen.Default, c.Default);
        EXPECT_EQ(answer, c.Answer);
    }
}

TEST(QtMessageBoxTest, EscapeAnswersCancelElseNoElseTheOnlyButton) {
    struct Case {
        unsigned Flags;
        int Answer;
    } cases[] = {
        {ui::MB_YESNOCANCEL, ui::IDCANCEL},
        {ui::MB_YESNO, ui::IDNO},
        {ui::MB_OK, ui::IDOK},
    };
    for (const Case& c : cases) {
        Shown seen;
        const int answer = ShowAndAct(c.Flags, seen, [](QMessageBox* Box) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(Box, &escape);
        });
        EXPECT_EQ(answer, c.Answer) << c.Flags;
    }
}

// The window manager cuts a caption wider than its window: a box with a short text is still as
// wide as its caption in the title's font, with room for the title bar's close button.
TEST(QtMessageBoxTest, IsAtLeastAsWideAsItsCaptionAndCannotBeMinimised) {
    for (const char8_t* caption : {u8"Внимание! Удаление записи", u8"Закрытие карточки без сохранения изменений"}) {
        SCOPED_TRACE(U8(caption));
        int width = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            // A dialog the window manager offers no minimise or maximise for.
            EXPECT_TRUE(box->windowFlags().testFlag(Qt::CustomizeWindowHint));
            EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
            EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
            box->done(0);
        });
        qtback::ShowMessageBox("?", rtl::UTF8ToAnsi(caption), ui::MB_OK);
        QFont bold = QApplication::font();
        bold.setBold(true);
        const int text = QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(U8(caption).c_str()));
        EXPECT_GE(width, text + 100);
    }
}

// The file dialog behind "Прикрепить файл" is Qt's own: with the backend installed it reads
// Russian, from the distribution's translations of Qt.
TEST(QtTranslations, QtsOwnFileDialogSpeaksRussian) {
    qtback::Install();
    EXPECT_TRUE(qtback::RussianTranslationsLoaded());
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        QStringList texts;
        for (QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons()) texts << b->text();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(U8(u8"&Открыть").c_str()))) << texts.join(',').toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(U8(u8"Отмена").c_str()))) << texts.join(',').toStdString();
    }
    qtback::Uninstall();
    EXPECT_FALSE(qtback::RussianTranslationsLoaded());
}

// The file dialog under a system locale that is not Russian: a folder's kind, the sizes and the
// dates read Russian, and every column is as wide as what it shows (a kind was "Тек...ент").
TEST(QtFileDialog, SpeaksRussianAndItsColumnsHoldWhatTheyShow) {
    const QString folder = QStringLiteral("Комиссия по экспертизе");
    const QDateTime stamp(QDate(2024, 3, 5), QTime(14, 7));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
    const std::pair<QString, qint64> files[] = {{QStringLiteral("отчёт.txt"), 5000}, {QStringLiteral("опись.pdf"), 3}};
    for (const auto& [name, size] : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        // Written out first: the write would stamp the file again.
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    std::filesystem::last_write_time(dir.filePath(folder).toStdString(),
                                     std::filesystem::last_write_time(dir.filePath(files[0].first).toStdString()));
    const QLocale system = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qtback::Install();
    std::map<std::string, std::vector<std::string>> rows;  // name: size, kind, date
    std::vector<std::string> cut;
    QTimer poll;
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* view = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        const bool loaded = view && view->model() && view->model()->rowCount(view->rootIndex()) == 3;
        if (!loaded && ++ticks < 2000) return;
        poll.stop();
        if (!loaded) {
            ADD_FAILURE() << "the folder's rows never came";
            if (dialog) dialog->reject();
            return;
        }
        // What fits the columns is done once the rows are in.
        QTimer::singleShot(0, dialog, [&, dialog, view] {
            const QAbstractItemModel* m = view->model();
            for (int r = 0; r < 3; ++r) {
                const QModelIndex i = m->index(r, 0, view->rootIndex());
                rows[i.data().toString().toStdString()] = {i.siblingAtColumn(1).data().toString().toStdString(),
                                                           i.siblingAtColumn(2).data().toString().toStdString(),
                                                           i.siblingAtColumn(3).data().toString().toStdString()};
            }
            QHeaderView* header = view->header();
            for (int c = 0; c < header->count(); ++c)
                if (!header->isSectionHidden(c) &&
                    header->sectionSize(c) < static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c))
                    cut.push_back(m->headerData(c, Qt::Horizontal).toString().toStdString());
            auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
            if (places && places->viewport()->width() < static_cast<QAbstractItemView*>(places)->sizeHintForColumn(0))
                cut.push_back("places");
            dialog->reject();
        });
    });
    poll.start(5);
    rtl::AnsiString chosen;
    EXPECT_FALSE(qtback::OpenFileDialog(chosen, "?", rtl::UTF8ToAnsi(u8"Все файлы|*.*"),
                                        rtl::UTF8ToAnsi(dir.path().toStdString())));
    qtback::Uninstall();
    QLocale::setDefault(system);
    const std::string date = "05.03.2024 14:07";
    EXPECT_EQ(rows[folder.toStdString()], (std::vector<std::string>{"", U8(u8"Папка"), date}));
    const std::vector<std::string> text = rows[files[0].first.toStdString()], pdf = rows[files[1].first.toStdString()];
    ASSERT_EQ(text.size(), 3u);
    ASSERT_EQ(pdf.size(), 3u);
    EXPECT_EQ(text[0], U8(u8"4,9 кБ"));
    EXPECT_EQ(pdf[0], U8(u8"3 байта"));
    for (const auto& row : {text, pdf}) {
        EXPECT_EQ(row[2], date);
        // The desktop's kind of a file in Russian, not "plain text document".
        EXPECT_EQ(row[1].find("document"), std::string::npos) << row[1];
    }
    EXPECT_EQ(cut, std::vector<std::string>{});
}

}  // namespace
}  // namespace qttest
