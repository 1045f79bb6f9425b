#pragma once

#include "data/teacher_year_total.h"

#include <QColor>
#include <QLabel>
#include <QVariant>

#include <functional>

// The line beside a load grid with a teacher's hours of the academic year against the hours of
// the teacher's position: black within them, red with the excess above them, a plain sentence
// when the teacher has no position that year, empty while no teacher is chosen.
//
// The line is read after the user action that changed the teacher or saved hours has finished
// (at the event loop), never inside it: the action's own statements stay as they are, and any
// number of changes within one action come to at most one read.
class TeacherTotalLabel : public QLabel
{
    Q_OBJECT
public:
    // Whose total to show: the year and the teacher (null while not chosen) and the name shown.
    struct Subject
    {
        QVariant year;
        QVariant teacher;
        QString name;
    };
    using Source = std::function<Subject()>;
    using Reader = std::function<TeacherYearTotal(qint64 year, qint64 teacher)>;

    TeacherTotalLabel(Source source, Reader reader, QWidget* parent = nullptr);

    // The teacher may have changed: the line is read again when the teacher or the year differs
    // from the one shown, and emptied when there is none.
    void teacherMayHaveChanged();
    // The hours may have changed (rows saved, deleted or read anew): the line is read again.
    void refresh();

    bool exceeds() const { return m_exceeds; }

    // The text of the line for a teacher's total.
    static QString describe(const QString& name, const TeacherYearTotal& total);
    // Hours with the decimal comma, to hundredths, without trailing zeros: "812,5".
    static QString hoursText(double hours);

private:
    void schedule(bool force);
    void check();
    void display(const QString& text, bool exceeds);

    Source m_source;
    Reader m_reader;
    QVariant m_shownYear;
    QVariant m_shownTeacher;
    bool m_scheduled = false;
    bool m_force = false;
    bool m_exceeds = false;
    QColor m_normalColour;
};
