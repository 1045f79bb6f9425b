/*
 * Keeps a label showing a teacher's hours for the academic year against the hours of the teacher's
 * position, and reads them only once the action that asked has finished. Dataset signals call
 * teacherMayHaveChanged or refresh, and both go through schedule, which hooks the thread's
 * aboutToBlock once. whenIdle waits until the event loop is back at the level that asked, then
 * unhooks and queues check. check asks the source for the subject, skips the read when the same
 * year and teacher are already shown unless forced, and otherwise calls the reader and displays
 * the result. m_scheduled, m_force and the shown year and teacher carry the state between these
 * steps.
 */
#include "widgets/teacher_total_label.h"

#include "data/field.h"
#include "data/query.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <exception>

#include <cmath>

TeacherTotalLabel::TeacherTotalLabel(Source source, Reader reader, QWidget* parent)
    : QLabel(parent), m_source(std::move(source)), m_reader(std::move(reader))
{
    setObjectName(QStringLiteral("TeacherTotalLabel"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setContentsMargins(4, 2, 4, 2);
    // One line of room even while empty, so the grid does not jump when a teacher is chosen.
    setMinimumHeight(fontMetrics().height() + 6);
    m_normalColour = palette().color(QPalette::WindowText);
}

void TeacherTotalLabel::teacherMayHaveChanged()
{
    schedule(false);
}

void TeacherTotalLabel::refresh()
{
    schedule(true);
}

void TeacherTotalLabel::followSaves(Query* rows)
{
    // previous starts as the state at connect time and the mutable lambda keeps it up to date, so
    // only a step from Edit or Insert back to Browse refreshes: Edit→Browse reads again,
    // Browse→Browse does not.
    connect(rows, &Query::stateChanged, this, [this, previous = rows->state()](Query::State state) mutable {
        if (state == Query::State::Browse && (previous == Query::State::Edit || previous == Query::State::Insert))
            refresh();
        previous = state;
    });
    connect(rows, &Query::rowRemoved, this, &TeacherTotalLabel::refresh);
}

void TeacherTotalLabel::followCurrentRow(Query* rows, const QString& teacherField)
{
    connect(rows, &Query::currentRowChanged, this, &TeacherTotalLabel::teacherMayHaveChanged);
    // The teacher column's index is looked up again at each change, not once when connecting.
    connect(rows, &Query::valueChanged, this, [this, rows, teacherField](int, int field) {
        if (field == rows->fieldIndex(teacherField))
            teacherMayHaveChanged();
    });
    connect(rows, &Query::opened, this, &TeacherTotalLabel::refresh);
    connect(rows, &Query::closed, this, &TeacherTotalLabel::refresh);
}

void TeacherTotalLabel::schedule(bool force)
{
    // Requests are OR-ed together: a refresh followed by teacherMayHaveChanged within one action
    // still forces the read.
    m_force = m_force || force;
    // A read is already pending, so any number of changes within one action come to a single read.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // The loop running the action that asked (a handler runs inside the main loop, level 1).
    m_loopLevel = std::max(1, thread()->loopLevel());
    // UniqueConnection keeps the slot from being connected twice to the same dispatcher.
    connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock, this,
            &TeacherTotalLabel::whenIdle, Qt::UniqueConnection);
}

void TeacherTotalLabel::whenIdle()
{
    // A message box or dialog of the action waits in a loop of its own: not yet.
    if (thread()->loopLevel() > m_loopLevel)
        return;
    // Unhooked so that later idle waits do nothing until the next schedule hooks it again.
    disconnect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock, this,
               &TeacherTotalLabel::whenIdle);
    // Read as an event of its own, so that a failure shows the error box like any other.
    QMetaObject::invokeMethod(this, &TeacherTotalLabel::check, Qt::QueuedConnection);
}

void TeacherTotalLabel::check()
{
    // Cleared before reading, so a change made during the read or its error box schedules a fresh
    // read.
    m_scheduled = false;
    const bool force = m_force;
    m_force = false;
    const Subject subject = m_source();
    // Forgetting what was shown makes the next chosen teacher always read, even if it equals the
    // previous one.
    if (subject.year.isNull() || subject.teacher.isNull()) {
        m_shownYear = QVariant();
        m_shownTeacher = QVariant();
        display(QString(), false);
        Q_EMIT updated();
        return;
    }
    const qint64 year = subject.year.toLongLong();
    const qint64 teacher = subject.teacher.toLongLong();
    // Moving between two rows of teacher 7 in the same year reads nothing and only emits updated.
    if (!force && !m_shownTeacher.isNull() && m_shownYear.toLongLong() == year &&
        m_shownTeacher.toLongLong() == teacher) {
        Q_EMIT updated();
        return;
    }
    // Taken as shown before reading: a failed read is reported once, not again on every move.
    m_shownYear = year;
    m_shownTeacher = teacher;
    // A read that fails leaves the line empty rather than showing the teacher before.
    struct EmptyOnFailure
    {
        TeacherTotalLabel* line;
        // Counts the exceptions already in flight, so the destructor empties the line only when
        // m_reader throws. This holds even if check itself runs during unwinding.
        int exceptions = std::uncaught_exceptions();
        ~EmptyOnFailure()
        {
            if (std::uncaught_exceptions() > exceptions)
                line->display(QString(), false);
        }
    } emptyOnFailure{this};
    const TeacherYearTotal total = m_reader(year, teacher);
    display(describe(subject.name, total), total.excess() > 0.0);
    Q_EMIT updated();
}

void TeacherTotalLabel::display(const QString& text, bool exceeds)
{
    // Colour and weight change only with the state: each change restyles and lays out again.
    if (exceeds != m_exceeds) {
        m_exceeds = exceeds;
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, exceeds ? QColor(0xc0, 0x00, 0x00) : m_normalColour);
        setPalette(colours);
        QFont bold = font();
        bold.setBold(exceeds);
        setFont(bold);
    }
    if (text != this->text()) {
        setText(text);
        setToolTip(text);
    }
}

QString TeacherTotalLabel::hoursText(double hours)
{
    // Rounds to hundredths, so 812.499 becomes 812.5. A tiny negative value such as -0.004 rounds
    // to -0.0, which compares equal to 0.0 and is replaced by 0.0, so the text never reads "-0".
    const double rounded = std::round(hours * 100.0) / 100.0;
    return Field::displayText(QVariant(rounded == 0.0 ? 0.0 : rounded));
}

QString TeacherTotalLabel::describe(const QString& name, const TeacherYearTotal& total)
{
    // A blank or whitespace-only name falls back to the generic word.
    const QString who = name.trimmed().isEmpty() ? QStringLiteral("Преподаватель") : name.trimmed();
    QString text = who + QStringLiteral(" за учебный год: ") + hoursText(total.total()) + QStringLiteral(" ч");
    // positionHours is optional; without it there is nothing to compare the total against.
    if (!total.positionHours) {
        text += QStringLiteral("; должность на этот учебный год не назначена, сравнить не с чем");
    } else {
        text += QStringLiteral(" из ") + hoursText(*total.positionHours) + QStringLiteral(" ч по должности");
        const double excess = total.excess();
        if (excess > 0.0)
            text += QStringLiteral(" — превышение на ") + hoursText(excess) + QStringLiteral(" ч");
        else
            text +=
                QStringLiteral(", остаётся ") + hoursText(*total.positionHours - total.total()) + QStringLiteral(" ч");
    }
    // Builds the same three-kind breakdown for the plan and for the fact.
    const auto kinds = [](double fixed, double elective, double additional) {
        return QStringLiteral(" (фиксированные ") + hoursText(fixed) + QStringLiteral(", по выбору ") +
               hoursText(elective) + QStringLiteral(", дополнительная ") + hoursText(additional) + QLatin1Char(')');
    };
    text += QStringLiteral(" · план ") + hoursText(total.plan()) + QStringLiteral(" ч") +
            kinds(total.fixedPlan, total.electivePlan, total.additionalPlan);
    text += QStringLiteral(" · факт ") + hoursText(total.fact()) + QStringLiteral(" ч") +
            kinds(total.fixedFact, total.electiveFact, total.additionalFact);
    return text;
}
