#pragma once

#include <QFlags>
#include <QString>

// Every message box of the program goes through here: a box has a text, a caption, an icon
// and a set of buttons, and answers with the button pressed. Real boxes are application-modal;
// while a responder is installed (the tests' MessageRecorder) it answers instead.
class Messages
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
    Q_DECLARE_FLAGS(Buttons, Button)

    // Answers boxes in place of the user.
    class Responder
    {
    public:
        virtual ~Responder() = default;
        virtual int answer(const QString& text, const QString& caption, Icon icon, Buttons buttons) = 0;
    };

    // Shows a box and returns the button pressed (Ok, Cancel, Yes or No).
    static int show(const QString& text, const QString& caption, Icon icon, Buttons buttons);

    // A result or a missing choice ("Сохранено", "Выберите полугодие"): empty caption, OK, no icon.
    static int information(const QString& text);
    // A deletion to confirm: caption "Внимание!!!", warning icon, OK and Cancel.
    static int confirmDelete(const QString& text);
    // Deleting the selected record to confirm: the program's one question ("Вы предпринимаете
    // попытку удалить выделенную запись...") followed by what the record names, as confirmDelete.
    static int confirmDeleteRecord(const QString& record);
    // A bulk change to confirm: caption "Уведомление", question icon, Yes and No.
    static int ask(const QString& text);
    // A refusal: caption "Информационное сообщение", OK, no icon.
    static int refuse(const QString& text);

    // The responder answering instead of real boxes (nullptr: real boxes).
    static void setResponder(Responder* responder);
    static Responder* responder();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Messages::Buttons)
