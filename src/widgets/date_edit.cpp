/*
 * Implements a masked date editor whose only stored value is its text: date() parses it as
 * dd.MM.yyyy on each call, and setDate writes it back in that format. A trailing action opens a
 * popup calendar that is built on first use and then reused. A pick from the calendar goes through
 * setDate like any other setting. The changed signal is filtered against the last text seen, so it
 * fires only when the text really differs.
 */
#include "widgets/date_edit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLocale>
#include <QStyle>

namespace {
const QString kFormat = QStringLiteral("dd.MM.yyyy");
}

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99.99.9999;_"));
    setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    const QFontMetrics metrics(font());
    setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00.00.00000")) + 40);
    QAction* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setToolTip(QStringLiteral("Календарь"));
    connect(drop, &QAction::triggered, this, &DateEdit::showCalendar);
    // A masked editor reports every setting of its text; only a real change counts.
    m_shownText = text();
    // Setting the same text again emits nothing, for instance setDate with the date already shown.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
        if (now == m_shownText)
            return;
        m_shownText = now;
        Q_EMIT changed();
    });
}

QDate DateEdit::date() const
{
    // This is null for a blank or partly typed mask and for an impossible day, because fromString
    // checks the calendar.
    return QDate::fromString(text(), kFormat);
}

void DateEdit::setDate(const QDate& date)
{
    if (date.isValid())
        setText(date.toString(kFormat));
    else if (!isBlank())
        clear();
}

bool DateEdit::isBlank() const
{
    QString typed = text();
    typed.remove(QLatin1Char('.'));
    return typed.trimmed().isEmpty();
}

void DateEdit::showCalendar()
{
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setGridVisible(true);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        const auto pick = [this](const QDate& picked) {
            m_calendar->hide();
            setDate(picked);
            setFocus();
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, pick);
        connect(m_calendar, &QCalendarWidget::activated, this, pick);
    }
    const QDate shown = date().isValid() ? date() : QDate::currentDate();
    m_calendar->setSelectedDate(shown);
    m_calendar->adjustSize();
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus();
}
