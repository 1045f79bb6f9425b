/*
 * Copies the load window's current PLAM row to further groups of the same curriculum line for the
 * same teacher. FormShow takes the curriculum line, teacher and row id from TForm1 as SQL text,
 * fills the header labels, and loads a checklist of groups with GroupsFromList parallel to it,
 * plus the list of groups where the teacher already has rows. RzBitBtn1Click inserts one copy of
 * the row per checked group with only the group id and a few fields changed, then reloads the
 * taken list and closes with accept.
 */
#include "fixed_load/add_group_dialog.h"

#include "data/main_data_module.h"
#include "data/query.h"
#include "data/sql.h"
#include "data/user_context.h"
#include "fixed_load/load_window.h"
#include "widgets/group_check_list.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TForm9::TForm9(TForm1* loadWindow, QWidget* parent)
    : ModalDialog(QStringLiteral("Form9"), QStringLiteral("Добавить группу"), parent), m_loadWindow(loadWindow)
{
    resize(620, 480);

    RzLabel1 = namedLabel("RzLabel1");
    RzLabel1->setAlignment(Qt::AlignCenter);
    RzLabel1->setAutoFillBackground(true);
    // The style sheet gives the teacher's name a coloured banner with padding, and auto-fill lets
    // that background show.
    RzLabel1->setStyleSheet(QStringLiteral("background-color: #5eb7ff; padding: 4px;"));
    QFont banner = RzLabel1->font();
    banner.setBold(true);
    // The banner font is 1.3 times the normal size, e.g. a 9-point font becomes 11.7 points.
    banner.setPointSizeF(banner.pointSizeF() * 1.3);
    RzLabel1->setFont(banner);
    RzLabel2 = namedLabel("RzLabel2");
    RzLabel3 = namedLabel("RzLabel3");
    RzLabel4 = namedLabel("RzLabel4");
    RzLabel5 = namedLabel("RzLabel5");
    RzLabel7 = namedLabel("RzLabel7");
    RzLabel8 = namedLabel("RzLabel8");
    RzLabel9 = namedLabel("RzLabel9");
    auto* hoursCaption = new QLabel(QStringLiteral(" Часы занятий"), this);
    QFont bold = hoursCaption->font();
    bold.setBold(true);
    hoursCaption->setFont(bold);

    CheckListBox1 = new GroupCheckList(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    RzBitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("Добавить"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setMinimumHeight(30);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RzLabel1);
    for (QLabel* l : {RzLabel2, RzLabel3, RzLabel4, RzLabel5})
        layout->addWidget(l);
    layout->addWidget(hoursCaption);
    for (QLabel* l : {RzLabel7, RzLabel8, RzLabel9})
        layout->addWidget(l);
    // The checklist and the taken list sit side by side; the stretches above and below centre the
    // add button between them.
    auto* lists = new QHBoxLayout;
    lists->addWidget(CheckListBox1, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(RzBitBtn1);
    middle->addStretch();
    lists->addLayout(middle);
    lists->addWidget(ListBox1, 1);
    layout->addLayout(lists, 1);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TForm9::RzBitBtn1Click);
}

void TForm9::FormShow()
{
    TForm1* w = m_loadWindow;
    // The three values are captured on each show and go straight into the SQL below, so both loads
    // and the insert use the same row.
    m_educSh = w->chosenGroupEducSh();
    m_teacher = w->rowSqlValue(QStringLiteral("id_teacher"));
    m_row = w->rowSqlValue(QStringLiteral("id_plam"));

    RzLabel1->setText(w->rowText(QStringLiteral("tfio")));
    RzLabel2->setText(QStringLiteral("  Дисциплина:   ") + w->DBLookupComboboxEh6->text());
    RzLabel3->setText(QStringLiteral("  Учебный год: ") + w->DBLookupComboboxEh2->text());
    RzLabel4->setText(QStringLiteral("  Семестр: ") + w->DBLookupComboboxEh4->text());
    RzLabel5->setText(QStringLiteral("  Деканат:           ") + w->DBLookupComboboxEh5->text());
    RzLabel7->setText(QStringLiteral(" Лекций:       ") + w->rowText(QStringLiteral("n_lk")));
    RzLabel8->setText(QStringLiteral(" Практические: ") + w->rowText(QStringLiteral("n_pr")));
    RzLabel9->setText(QStringLiteral(" Лабораторные: ") + w->rowText(QStringLiteral("n_lb")));

    // loadGroupCheckList fills the checklist and GroupsFromList together, keeping item i of one
    // matched to item i of the other.
    loadGroupCheckList(CheckListBox1, GroupsFromList,
                       QStringLiteral("SP_plam_group_educ_sh_select @id_educ_sh =") + m_educSh +
                           QStringLiteral(", @id_teacher =") + m_teacher,
                       false);

    // At first the taken groups are shown in order of their p20 text.
    loadTakenGroups(QStringLiteral("[group].p20"));
}

void TForm9::loadTakenGroups(const QString& order)
{
    loadGroupNames(ListBox1, QStringLiteral("SELECT [group].id_group, [group].p20 FROM PLAM INNER JOIN [group] ON "
                                            "PLAM.id_group = [group].id_group WHERE PLAM.id_educ_sh =") +
                                 m_educSh + QStringLiteral(" AND PLAM.id_teacher =") + m_teacher +
                                 QStringLiteral(" ORDER BY ") + order);
}

void TForm9::RzBitBtn1Click()
{
    // Answering anything but Yes closes the whole dialog with reject, not just the question.
    if (Messages::ask(QStringLiteral("Вы действительно хотите добавить группу(ы)?")) != Messages::Yes) {
        reject();
        return;
    }
    // Pending events, such as repainting after the question box closes, are handled before the
    // inserts block the window.
    QCoreApplication::processEvents();
    // The user name is turned into SQL text once and reused for every insert.
    const QString user = Sql::text(userContext().ZEL_User);
    for (const int i : CheckListBox1->checkedIndexes()) {
        // The Russian date-and-time form; the connection reads dates day-month-year.
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        // The shared exec query is closed before its SQL is replaced for the next group.
        DM->ADOQ_Exec->close();
        // INSERT ... SELECT copies the row whose id_plam is m_row, replacing id_group with the
        // checked group, irs with 0, and ZEL_user and ZEL_update with the user and time; e.g.
        // checked indexes 0 and 2 insert two rows with GroupsFromList[0] and GroupsFromList[2].
        DM->ADOQ_Exec->setSql(
            QStringLiteral(
                "INSERT INTO "
                "[ZEL].[dbo].[PLAM]([id_educ_sh],[id_teacher],[id_group],[n_lb],[n_pr],[n_sem],[manual_kp],[gr_kons] "
                ",[ind_zan],[ind_kons],[recenth_reyt],[recenth_kr],[rukov_uch_pr],[rukov_pr_pr] "
                ",[rukov_pd_pr],[rukov_d_proj],[konsul_dl],[recenth_dp],[uchastie_v_gak],[irs],[prochie] "
                ",[ZEL_user],[ZEL_update],[rec_ruk_kontrrab],[isKPV],[id_type_chasov],[recenth],[rucov] "
                ",[plan_fakt],[indivKonsult],[groupKonsult],[srsPriemKontrol],[id_ebe_var],[interactive] "
                ",[online],[offline],[beg_nedel],[end_nedel],[Vedomost]) SELECT id_educ_sh, id_teacher,'") +
            Sql::id(GroupsFromList[i].toLongLong()) + QStringLiteral("', n_lb, n_pr, n_sem, manual_kp, gr_kons, ") +
            QStringLiteral("ind_zan, ind_kons, recenth_reyt, recenth_kr, rukov_uch_pr, rukov_pr_pr, ") +
            QStringLiteral("rukov_pd_pr, rukov_d_proj, konsul_dl, recenth_dp, uchastie_v_gak,'") + QStringLiteral("0") +
            QStringLiteral("', prochie, ") + user + QStringLiteral(",'") + now +
            QStringLiteral("',rec_ruk_kontrrab, isKPV, id_type_chasov, recenth, rucov, ") +
            QStringLiteral("plan_fakt, indivKonsult,groupKonsult, srsPriemKontrol, id_ebe_var, interactive, ") +
            QStringLiteral("[online], [offline], beg_nedel, end_nedel,Vedomost ") + QStringLiteral("FROM dbo.PLAM ") +
            QStringLiteral("WHERE id_plam =") + m_row);
        DM->ADOQ_Exec->execute();
    }
    // The taken list is reloaded, now ordered by id_sub_group_int, before the message and accept
    // close the dialog.
    loadTakenGroups(QStringLiteral("id_sub_group_int"));
    Messages::information(QStringLiteral("Добавлено"));
    accept();
}
