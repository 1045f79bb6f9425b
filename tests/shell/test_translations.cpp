/*
 * Checks that installRussianTranslations, run once before every test function, makes Qt's standard
 * buttons in message boxes and dialog button boxes read in Russian and leaves the default QLocale
 * formatting numbers and short dates the Russian way. It also checks that a directory holding no
 * translation files makes it report failure.
 */
#include "shell/translations.h"

#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Qt's own Russian translations at the program start: standard buttons and dialogs in Russian.
class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(installRussianTranslations()); }

    void standardButtonsInRussian_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        // Each button travels as an int and is cast to both the QMessageBox and the
        // QDialogButtonBox enum, which share values; the '&' mnemonic markers are stripped before
        // comparing.
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "Отмена";
        QTest::newRow("Yes") << int(QMessageBox::Yes) << "Да";
        QTest::newRow("No") << int(QMessageBox::No) << "Нет";
        QTest::newRow("Close") << int(QMessageBox::Close) << "Закрыть";
    }
    void standardButtonsInRussian()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        QMessageBox box(QMessageBox::Question, QStringLiteral("PLAM"), QStringLiteral("?"),
                        QMessageBox::StandardButton(button));
        QCOMPARE(box.button(QMessageBox::StandardButton(button))->text().remove(QLatin1Char('&')), text);
        QDialogButtonBox buttons{QDialogButtonBox::StandardButtons(button)};
        QCOMPARE(buttons.button(QDialogButtonBox::StandardButton(button))->text().remove(QLatin1Char('&')), text);
    }

    void russianNumberAndDateForms()
    {
        // Russian formatting uses a decimal comma, so 12.5 prints as "12,5", and the short date is
        // day.month.year.
        QCOMPARE(QLocale().toString(12.5), QStringLiteral("12,5"));
        QCOMPARE(QLocale().toString(QDate(2026, 12, 12), QLocale::ShortFormat), QStringLiteral("12.12.2026"));
    }

    void missingTranslationsLeaveEnglish()
    {
        QTemporaryDir empty;
        QVERIFY(!installRussianTranslations(empty.path()));
    }
};

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
