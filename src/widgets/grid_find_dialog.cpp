/*
 * Builds a small dialog with a text field, a status label and two buttons, and hands the search to
 * the DataGrid it belongs to. Each find passes the current text to DataGrid::findNext, which does
 * the searching and moving. The status label shows a note when nothing is found and is cleared on
 * the next success.
 */
#include "widgets/grid_find_dialog.h"

#include "widgets/data_grid.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GridFindDialog::GridFindDialog(DataGrid* grid) : QDialog(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("GridFindDialog"));
    setWindowTitle(QStringLiteral("Поиск"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("findText"));
    m_status = new QLabel(this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* find = buttons->addButton(QStringLiteral("Найти далее"), QDialogButtonBox::ActionRole);
    find->setObjectName(QStringLiteral("findNext"));
    // As the default button, Find is pressed by Enter in the text field.
    find->setDefault(true);
    QPushButton* close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    // The lambda drops findNext's result, which only callers of findNext itself use.
    connect(find, &QPushButton::clicked, this, [this] { findNext(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Текст:"), m_text);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
}

bool GridFindDialog::findNext()
{
    const bool found = m_grid->findNext(m_text->text());
    // Cleared on success, so a note from an earlier miss does not linger.
    m_status->setText(found ? QString() : QStringLiteral("Не найдено"));
    return found;
}
