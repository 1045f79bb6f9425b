/*
 * Routes every message box through show(). When a responder has been set with setResponder, show
 * returns that responder's answer and no box appears. Otherwise show maps the Buttons flags and
 * the Icon to their QMessageBox equivalents and runs an application-modal box over the active
 * window. It then maps the pressed button back to a Button value. The named helpers only fix a
 * caption, an icon and a button set before calling show. The responder pointer is one file-level
 * global that this code never deletes.
 */
#include "widgets/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The installed responder, shared by every call of show; null means real boxes are shown.
Messages::Responder* g_responder = nullptr;

QMessageBox::Icon boxIcon(Messages::Icon icon)
{
    // None breaks out of the switch and reaches the NoIcon return below, as does any value not
    // listed.
    switch (icon) {
    case Messages::Icon::None:
        break;
    case Messages::Icon::Information:
        return QMessageBox::Information;
    case Messages::Icon::Warning:
        return QMessageBox::Warning;
    case Messages::Icon::Error:
        return QMessageBox::Critical;
    case Messages::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int Messages::show(const QString& text, const QString& caption, Icon icon, Buttons buttons)
{
    // The responder is asked before any QMessageBox is built, so while one is set no window is
    // ever created.
    if (g_responder)
        return g_responder->answer(text, caption, icon, buttons);

    QMessageBox::StandardButtons standard;
    if (buttons & Ok)
        standard |= QMessageBox::Ok;
    if (buttons & Cancel)
        standard |= QMessageBox::Cancel;
    if (buttons & Yes)
        standard |= QMessageBox::Yes;
    if (buttons & No)
        standard |= QMessageBox::No;
    // The box is parented to the active window, which QApplication returns as null when none has
    // focus.
    QMessageBox box(boxIcon(icon), caption, text, standard, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    // exec returns the standard button code that closed the box; each handled code maps to the
    // matching Button value.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Ok;
    case QMessageBox::Cancel:
        return Cancel;
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    // For ask's Yes|No, a closed box answers No; for confirmDelete's Ok|Cancel, it answers Cancel;
    // for Ok alone, it answers Ok.
    default:
        // Closed without a button: the answer that changes nothing.
        if (buttons & Cancel)
            return Cancel;
        if (buttons & No)
            return No;
        return Ok;
    }
}

int Messages::information(const QString& text)
{
    return show(text, QString(), Icon::None, Ok);
}

int Messages::confirmDelete(const QString& text)
{
    return show(text, QStringLiteral("Внимание!!!"), Icon::Warning, Ok | Cancel);
}

int Messages::confirmDeleteRecord(const QString& record)
{
    // Built once on first use; the record text is appended directly after the trailing space.
    static const QString question = QStringLiteral("Вы предпринимаете попытку удалить выделенную запись. После "
                                                   "подтверждения отмена будет не возможна. Продолжить удаление? ");
    return confirmDelete(question + record);
}

int Messages::ask(const QString& text)
{
    return show(text, QStringLiteral("Уведомление"), Icon::Question, Yes | No);
}

int Messages::refuse(const QString& text)
{
    return show(text, QStringLiteral("Информационное сообщение"), Icon::None, Ok);
}

void Messages::setResponder(Responder* responder)
{
    // The pointer is stored as given, replacing any earlier one; passing nullptr restores real
    // boxes.
    g_responder = responder;
}

Messages::Responder* Messages::responder()
{
    return g_responder;
}
