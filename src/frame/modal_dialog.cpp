/*
 * Base for the modal dialogs. It sets the name, the title and a title bar with only a close
 * button, and routes show and close events through FormEvents. Closing and Escape both go through
 * FormCloseQuery, and m_closing keeps reject and closeEvent from asking twice when one calls the
 * other.
 */
#include "frame/modal_dialog.h"

#include "frame/form_parts.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QShowEvent>

ModalDialog::ModalDialog(const QString& name, const QString& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void ModalDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    formShowing(event);
}

void ModalDialog::closeEvent(QCloseEvent* event)
{
    // Only the outermost closeEvent clears the flag, so a nested close during FormCloseQuery or
    // QDialog::closeEvent still sees it set.
    const bool outer = !m_closing;
    m_closing = true;
    if (formClosing(event))
        QDialog::closeEvent(event); // rejects, which ends exec()
    if (outer)
        m_closing = false;
}

void ModalDialog::reject()
{
    // Inside closeEvent the window has been asked already, and a hidden one has nothing to ask;
    // otherwise (Escape) ask it by closing.
    if (m_closing || !isVisible())
        QDialog::reject();
    else
        close();
}

QLabel* ModalDialog::namedLabel(const char* name)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Adds one caption and value row; the returned bold label is the one the dialog fills later.
QLabel* ModalDialog::addHeaderLine(QGridLayout* header, int row, const QString& caption, const char* name)
{
    QLabel* label = captionLabel(caption, this);
    QLabel* value = namedLabel(name);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    header->addWidget(label, row, 0);
    header->addWidget(value, row, 1);
    return value;
}
