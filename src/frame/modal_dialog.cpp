#include "frame/modal_dialog.h"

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
    if (formClosing(event))
        QDialog::closeEvent(event);
}

QLabel* ModalDialog::namedLabel(const char* name)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLabel* ModalDialog::addHeaderLine(QGridLayout* header, int row, const QString& caption, const char* name)
{
    auto* label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel* value = namedLabel(name);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    header->addWidget(label, row, 0);
    header->addWidget(value, row, 1);
    return value;
}
