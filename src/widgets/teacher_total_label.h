#pragma once

#include "data/teacher_year_total.h"

#include <QColor>
#include <QLabel>
#include <QVariant>

#include <functional>

class Query;

// The line beside a load grid with a teacher's hours of the academic year against the hours of
// the teacher's position: black within them, red with the excess above them, a plain sentence
// when the teacher has no position that year, empty while no teacher is chosen.
//
// The line is read after the user action that changed the teacher or saved hours has finished,
// when the event loop that ran it waits for the next event, never inside it (not in a message
// box or dialog the action opens, nor where it processes pending events): the action's own
// statements stay as they are, and any number of changes within one action come to one read.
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

    // Reads again after a row of these rows is posted or deleted (and after an edit is
    // cancelled, which may take back a teacher).
    void followSaves(Query* rows);
    // The teacher is the current row's: follows the current row, the teacher column's changes
    // and the rows' opening (read anew: other windows may have written) and closing.
    void followCurrentRow(Query* rows, const QString& teacherField);

    bool exceeds() const { return m_exceeds; }

    // The text of the line for a teacher's total.
    static QString describe(const QString& name, const TeacherYearTotal& total);
    // Hours with the decimal comma, to hundredths, without trailing zeros: "812,5".
    static QString hoursText(double hours);

Q_SIGNALS:
    // The line was brought up to date (read or emptied).
    void updated();

private:
    void schedule(bool force);
    void whenIdle();
    void check();
    void display(const QString& text, bool exceeds);

    Source m_source;
    Reader m_reader;
    QVariant m_shownYear;
    QVariant m_shownTeacher;
    bool m_scheduled = false;
    int m_loopLevel = 1; // of the event loop whose waiting runs the read
    bool m_force = false;
    bool m_exceeds = false;
    QColor m_normalColour;
};
