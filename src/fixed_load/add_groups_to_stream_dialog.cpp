/*
 * Builds the add-groups-to-stream dialog on top of StreamDialog. The left side holds the group
 * check list, the middle holds the add button, and the right side lists the groups in which the
 * teacher already has rows of the line, with a refresh button under it. On show it reads the load
 * window's values, puts the current row's lecture hours in the header and fills both lists. Adding
 * asks for confirmation first. It then runs CreateGroupsPLAM once for each ticked group and
 * reloads both lists.
 */
#include "fixed_load/add_groups_to_stream_dialog.h"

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
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TForm5::TForm5(TForm1* loadWindow, QWidget* parent)
    : StreamDialog(QStringLiteral("Form5"), QStringLiteral("Добавить группы"), loadWindow, parent)
{
    resize(640, 520);
    // Header row 5 shows the lecture hours; the label is kept so that FormShow can fill it.
    RzLabel12 = addHeaderLine(header(), 5, QStringLiteral("Лекционных часов:"), "RzLabel12");

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    RzBitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("Добавить"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setMinimumHeight(30);
    RzBitBtn9 = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Обновить"), this);
    RzBitBtn9->setObjectName(QStringLiteral("RzBitBtn9"));
    RzBitBtn9->setMinimumHeight(30);

    auto* left = new QVBoxLayout;
    left->addWidget(CheckBox1);
    left->addWidget(CheckListBox1, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(RzBitBtn1);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Группы"), this));
    right->addWidget(ListBox1, 1);
    right->addWidget(RzBitBtn9);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(middle);
    lists->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header());
    layout->addLayout(lists, 1);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TForm5::RzBitBtn1Click);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TForm5::RzBitBtn9Click);
}

void TForm5::FormShow()
{
    // SP_Group_all and PLAM.id_educ_sh both take a curriculum line: the chosen group's, which
    // is the line of every row the grid shows.
    readLoadWindow();
    // The value comes from the load window's current grid row (its n_lk field), read as display
    // text.
    RzLabel12->setText(m_loadWindow->rowText(QStringLiteral("n_lk")));
    // The first fill goes through the refresh handler, so opening and refreshing build the same
    // two lists.
    RzBitBtn9Click();
}

void TForm5::RzBitBtn9Click()
{
    // m_line and m_teacher are spliced into the statement as they stand, so they must already be
    // SQL literal text. FormShow calls readLoadWindow before this handler runs for the first time.
    loadGroups(QStringLiteral("EXEC [dbo].[SP_Group_all]  @id_educ_sh =") + m_line + QStringLiteral(" ,@id_teacher=") +
               m_teacher);

    // Each group appears once even when the teacher has several PLAM rows in it, because of the
    // GROUP BY. id_sub_group_int is grouped on as well, which is what lets the list be ordered by
    // sub-group.
    loadGroupNames(ListBox1,
                   QStringLiteral("SELECT dbo.PLAM.id_group, dbo.[group].p20 FROM dbo.PLAM INNER JOIN dbo.[group] ON "
                                  "dbo.PLAM.id_group = dbo.[group].id_group WHERE dbo.PLAM.id_educ_sh =") +
                       m_line + QStringLiteral(" AND dbo.PLAM.id_teacher =") + m_teacher +
                       QStringLiteral(" GROUP BY dbo.PLAM.id_group, dbo.[group].id_sub_group_int, dbo.[group].p20 ") +
                       QStringLiteral("ORDER BY dbo.[group].id_sub_group_int"));
}

void TForm5::RzBitBtn1Click()
{
    // Any answer but Yes leaves the server untouched.
    if (Messages::ask(QStringLiteral("Вы действительно хотите добавить группы?")) != Messages::Yes)
        return;
    // The user name is quoted once and reused for every call of the loop.
    const QString user = Sql::text(userContext().ZEL_User);
    // Position i of the check list picks the key at the same position of GroupsFromList, so the
    // two must stay aligned item for item. With nothing ticked the loop does not run, but the
    // lists are still reloaded.
    for (const int i : CheckListBox1->checkedIndexes()) {
        // DM->ADOQ_Exec is shared with the load window's checks, so it is closed before each new
        // statement is set.
        DM->ADOQ_Exec->close();
        DM->ADOQ_Exec->setSql(QStringLiteral("EXEC [CreateGroupsPLAM]  @id_educ_sh =") + m_educSh +
                              QStringLiteral(" ,@id_teacher =") + m_teacher + QStringLiteral(" ,@id_group =") +
                              Sql::id(GroupsFromList[i].toLongLong()) + QStringLiteral(" ,@ZEL_user=") + user);
        DM->ADOQ_Exec->execute();
    }
    // The lists are reloaded once, after all calls, and not after each group.
    RzBitBtn9Click();
}
