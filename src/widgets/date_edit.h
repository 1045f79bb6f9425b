#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

// A date editor that can be empty: the date is typed as dd.MM.yyyy into a mask of two-digit day
// and month and four-digit year, or picked from a calendar that the button on its right drops
// down. date() is null while the editor is empty or holds text that is no real date, so such text
// never passes for a date.
class DateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The date typed or set; null when empty or not a valid date.
    QDate date() const;
    // Shows the date; a null date empties the editor.
    void setDate(const QDate& date);
    // Whether nothing has been typed (every position of the mask blank).
    bool isBlank() const;

    // Opens the calendar under the editor, at the editor's date (or today).
    void showCalendar();

Q_SIGNALS:
    // The text changed, by typing, by the calendar or by code.
    void changed();

private:
    QCalendarWidget* m_calendar = nullptr;
    QString m_shownText;
};
