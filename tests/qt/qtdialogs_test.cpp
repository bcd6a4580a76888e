// The message box as the program shows it through Qt: the framework's buttons, in its order and
// language, the default and the escape answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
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

}  // namespace
}  // namespace qttest
