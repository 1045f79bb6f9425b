/*
 * Lets the user set new lecture hours in several groups of a stream at once. FormShow reads the
 * load window's current row and shows its lecture hours. It then lists, all ticked, the groups
 * where the same teacher has the same lecture hours on the chosen curriculum line. Typing into the
 * new-hours box is filtered key by key through eventFilter and RzEdit2KeyPress. RzBitBtn6Click
 * parses the value, asks for confirmation, runs the update procedure once per ticked group, and
 * refreshes the load window.
 */
#include "fixed_load/stream_lecture_hours_dialog.h"

#include "data/field.h"
#include "data/main_data_module.h"
#include "data/query.h"
#include "data/sql.h"
#include "data/user_context.h"
#include "fixed_load/load_window.h"
#include "widgets/group_check_list.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TForm6::TForm6(TForm1* loadWindow, QWidget* parent)
    : StreamDialog(QStringLiteral("Form6"), QStringLiteral("Изменить лекционные часы"), loadWindow, parent)
{
    resize(560, 500);

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    // The current hours are only shown here; the user types into the new-hours box below.
    RzEdit1->setReadOnly(true);
    RzEdit2 = new QLineEdit(QStringLiteral("0"), this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    // The dialog filters this box's key presses itself, in eventFilter.
    RzEdit2->installEventFilter(this);
    RzBitBtn6 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Изменить"), this);
    RzBitBtn6->setObjectName(QStringLiteral("RzBitBtn6"));
    RzBitBtn6->setMinimumHeight(30);
    // As the default button, it is pressed by Enter in the new-hours box, since the filter passes
    // Enter on to the dialog.
    RzBitBtn6->setDefault(true);

    auto* hours = new QGridLayout;
    hours->addWidget(new QLabel(QStringLiteral("Текущие лекционные часы:"), this), 0, 0);
    hours->addWidget(RzEdit1, 0, 1);
    hours->addWidget(new QLabel(QStringLiteral("Новые лекционные часы:"), this), 1, 0);
    hours->addWidget(RzEdit2, 1, 1);
    hours->addWidget(RzBitBtn6, 2, 0, 1, 2);
    hours->setRowStretch(3, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(CheckBox1);
    left->addWidget(CheckListBox1, 1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(hours);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header());
    layout->addLayout(lists, 1);

    connect(RzBitBtn6, &QPushButton::clicked, this, &TForm6::RzBitBtn6Click);
}

bool TForm6::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RzEdit2 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter, Escape and Tab are the dialog's keys, not typed characters.
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // These keys skip the character check entirely.
            return QDialog::eventFilter(watched, event);
        default:
            break;
        }
        const QString text = key->text();
        // When the check refuses a single character, returning true stops the event, so the box
        // never sees it.
        if (text.size() == 1 && !RzEdit2KeyPress(text.at(0)))
            return true;
        // When a press carries several characters, it is taken only if each one passes; one
        // refused character drops the whole press. Keys with empty text, such as arrows, pass both
        // checks untouched.
        if (text.size() > 1)
            for (const QChar c : text)
                if (!RzEdit2KeyPress(c))
                    return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TForm6::RzEdit2KeyPress(QChar key) const
{
    if (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
        return true;
    // Backspace (8) and the character 127 are let through as editing keys.
    if (key.unicode() == 8 || key.unicode() == 127)
        return true;
    // A comma is taken only while the box has none. For example, with "1," another ',' is refused.
    // RzBitBtn6Click still checks the whole text as a number.
    return key == QLatin1Char(',') && !RzEdit2->text().contains(QLatin1Char(','));
}

void TForm6::FormShow()
{
    readLoadWindow();
    RzEdit1->setText(m_loadWindow->rowText(QStringLiteral("n_lk")));

    // A row without lecture hours shares its lecture with the teacher's rows that have none
    // either (an empty value counts as 0).
    const Field lectures = DM->ADOQ_PLAM->fieldByName(QStringLiteral("n_lk"));
    // For n_lk 36, the filter adds " AND PLAM.n_lk=" followed by the number. For an empty n_lk,
    // ISNULL makes rows whose n_lk is NULL or 0 match.
    const QString sameLectures = lectures.isNull()
                                     ? QStringLiteral(" AND ISNULL(PLAM.n_lk, 0)=0")
                                     : QStringLiteral(" AND PLAM.n_lk=") + Sql::number(lectures.asFloat());
    // Lists the rows on the chosen group's line (m_line) that belong to the row's teacher; the
    // join adds each group's [group].p20.
    loadGroups(QStringLiteral("SELECT PLAM.id_educ_sh, PLAM.id_teacher, PLAM.id_group, [group].p20, PLAM.n_lk FROM "
                              "PLAM INNER JOIN [group] ON PLAM.id_group = [group].id_group WHERE "
                              "PLAM.id_educ_sh =") +
               m_line + QStringLiteral(" AND PLAM.id_teacher =") + m_teacher + sameLectures);
}

void TForm6::RzBitBtn6Click()
{
    double hours = 0;
    // Text that is not a number is refused and nothing is changed. Focus stays in the box so the
    // text can be corrected.
    if (!Sql::parseUserNumber(RzEdit2->text(), &hours)) {
        Messages::refuse(QStringLiteral("Введите новые лекционные часы числом, например 36 или 1,5"));
        RzEdit2->setFocus();
        return;
    }
    if (Messages::ask(QStringLiteral("Вы действительно хотите изменить лекционные часы?")) != Messages::Yes)
        return;
    // The user value is built once and reused in every call.
    const QString user = Sql::text(userContext().ZEL_User);
    // There is one procedure call per ticked group: index i picks that group's id from
    // GroupsFromList, which runs parallel to the check list. With no group ticked, nothing runs,
    // but the box and the load window are still updated below.
    for (const int i : CheckListBox1->checkedIndexes()) {
        DM->ADOQ_Exec->close();
        // The changed rows are keyed by the load row's own line (m_educSh), not by the listed line
        // m_line.
        DM->ADOQ_Exec->setSql(QStringLiteral("EXEC [UpdateGroupsPLAM_n_lk]  @id_educ_sh =") + m_educSh +
                              QStringLiteral(" ,@id_teacher =") + m_teacher + QStringLiteral(" ,@id_group =") +
                              Sql::id(GroupsFromList[i].toLongLong()) + QStringLiteral(" ,@ZEL_user=") + user +
                              QStringLiteral(" ,@n_lk=") + Sql::number(hours));
        DM->ADOQ_Exec->execute();
    }
    // The new value is shown as the current one. RzBitBtn4Click, the load window's "Обновить"
    // handler, then reloads the load rows.
    RzEdit1->setText(RzEdit2->text());
    m_loadWindow->RzBitBtn4Click();
}
