#include "widgets/xlsx_export.h"

#include "data/query.h"
#include "widgets/query_model.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// libxlsxwriter is loaded when the first workbook is written rather than with the program: it and
// the crypto library it needs would lengthen the program's start by a tenth for every user.
#define PLAM_XLSX_FUNCTIONS(X)                                                                                         \
    X(workbook_new)                                                                                                    \
    X(workbook_add_worksheet)                                                                                          \
    X(workbook_add_format)                                                                                             \
    X(workbook_close)                                                                                                  \
    X(lxw_workbook_free)                                                                                               \
    X(lxw_strerror)                                                                                                    \
    X(format_set_bold)                                                                                                 \
    X(format_set_num_format)                                                                                           \
    X(format_set_text_wrap)                                                                                            \
    X(format_set_align)                                                                                                \
    X(format_set_border)                                                                                               \
    X(format_set_bg_color)                                                                                             \
    X(worksheet_write_number)                                                                                          \
    X(worksheet_write_datetime)                                                                                        \
    X(worksheet_write_string)                                                                                          \
    X(worksheet_write_blank)                                                                                           \
    X(worksheet_set_row)                                                                                               \
    X(worksheet_set_column)                                                                                            \
    X(worksheet_freeze_panes)

struct XlsxLibrary
{
#define PLAM_XLSX_POINTER(name) decltype(&::name) name = nullptr;
    PLAM_XLSX_FUNCTIONS(PLAM_XLSX_POINTER)
#undef PLAM_XLSX_POINTER
    QString error; // why the library cannot be used; empty once it is loaded
};

constexpr const char* kXlsxLibrary = "libxlsxwriter.so." LXW_SOVERSION;

const XlsxLibrary& xlsx()
{
    static const XlsxLibrary library = [] {
        XlsxLibrary loaded;
        void* handle = dlopen(kXlsxLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loaded.error = QString::fromLocal8Bit(dlerror());
            return loaded;
        }
#define PLAM_XLSX_RESOLVE(name)                                                                                        \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handle, #name));                                       \
    if (!loaded.name && loaded.error.isEmpty())                                                                        \
        loaded.error = QStringLiteral("%1: нет функции %2").arg(QLatin1String(kXlsxLibrary), QLatin1String(#name));
        PLAM_XLSX_FUNCTIONS(PLAM_XLSX_RESOLVE)
#undef PLAM_XLSX_RESOLVE
        return loaded;
    }();
    return library;
}

constexpr double kMinWidth = 6;
constexpr double kMaxWidth = 80;
constexpr int kMaxSheetName = 31;

QString sheetNameOf(const QString& wanted)
{
    QString name = wanted.trimmed();
    for (QChar& c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    name = name.left(kMaxSheetName);
    return name.isEmpty() ? QStringLiteral("Лист1") : name;
}

// Number and date formats by look (bold, background, kind), made once per workbook.
class Formats
{
public:
    enum Kind { Plain, Number, Date, DateTime, Header, Title };

    explicit Formats(lxw_workbook* workbook) : m_workbook(workbook) {}

    lxw_format* get(Kind kind, bool bold, QRgb background)
    {
        // A cell with no looks of its own takes the workbook's default format. A format object
        // without properties would be written the same, but libxlsxwriter looks such a format up
        // anew for every cell it is used for.
        if (kind == Plain && !bold && qAlpha(background) == 0)
            return nullptr;
        // Most cells have neither bold nor a background: those formats are kept by kind alone.
        const bool plain = !bold && background == 0;
        if (plain && m_plain[kind])
            return m_plain[kind];
        const quint64 key = (quint64(kind) << 40) | (quint64(bold) << 32) | quint64(background);
        if (lxw_format* format = m_formats.value(key))
            return format;
        lxw_format* format = xlsx().workbook_add_format(m_workbook);
        if (bold || kind == Header || kind == Title)
            xlsx().format_set_bold(format);
        if (kind == Number)
            xlsx().format_set_num_format(format, "0.##");
        if (kind == Date)
            xlsx().format_set_num_format(format, "dd.mm.yyyy");
        if (kind == DateTime)
            xlsx().format_set_num_format(format, "dd.mm.yyyy hh:mm:ss");
        if (kind == Header) {
            xlsx().format_set_text_wrap(format);
            xlsx().format_set_align(format, LXW_ALIGN_CENTER);
            xlsx().format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
            xlsx().format_set_border(format, LXW_BORDER_THIN);
        }
        if (qAlpha(background) != 0)
            xlsx().format_set_bg_color(format, background & 0xFFFFFF);
        m_formats.insert(key, format);
        if (plain)
            m_plain[kind] = format;
        return format;
    }

private:
    lxw_workbook* m_workbook;
    QHash<quint64, lxw_format*> m_formats;
    lxw_format* m_plain[Title + 1] = {};
};

// The proleptic Gregorian date of a day counted from 1970-01-01, as QDate gives it (no year 0).
lxw_datetime dateOfDay(qint64 days)
{
    const qint64 z = days + 719468; // days from 0000-03-01
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year <= 0)
        --year; // 1 BC follows 1 AD
    return lxw_datetime{int(year), month, day, 0, 0, 0};
}

constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
constexpr qint64 kMsPerDay = 86400000;
// Stored days and moments are taken apart here within this many days of 1970, QDate beyond.
constexpr qint64 kPlainDays = qint64(1) << 30;

// Writes one cell by the type of its value; returns the width its text takes, in characters.
class CellWriter
{
public:
    CellWriter(lxw_worksheet* sheet, Formats& formats) : m_sheet(sheet), m_formats(formats) {}

    int write(int row, int column, const QVariant& value, bool bold, QRgb background)
    {
        // A null of any type (an empty numeric field) is an empty cell, as on screen.
        if (value.isNull())
            return blank(row, column, bold, background);
        switch (value.typeId()) {
        case QMetaType::Bool:
            return yesNo(row, column, value.toBool(), bold, background);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return number(row, column, value.toDouble(), bold, background);
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            if (!date.isValid())
                return blank(row, column, bold, background);
            return moment(row, column, lxw_datetime{date.year(), date.month(), date.day(), 0, 0, 0}, true, bold,
                          background);
        }
        case QMetaType::QDateTime: {
            const QDateTime dateTime = value.toDateTime();
            if (!dateTime.isValid())
                return blank(row, column, bold, background);
            const QDate date = dateTime.date();
            const QTime time = dateTime.time();
            const lxw_datetime when{date.year(), date.month(),  date.day(),
                                    time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
            return moment(row, column, when, time == QTime(0, 0), bold, background);
        }
        default:
            if (value.isNull() || !value.isValid())
                return blank(row, column, bold, background);
            return text(row, column, value.toString(), bold, background);
        }
    }

    // A stored value of a dataset, written as write() writes the QVariant the dataset would give
    // for it; false for values it leaves to write() (a column of QVariants, malformed text bytes).
    bool writeStored(int row, int column, const ValueColumn::Cell& cell, bool bold, QRgb background, int* width)
    {
        using Type = ValueColumn::Cell::Type;
        switch (cell.type) {
        case Type::Null:
            *width = blank(row, column, bold, background);
            return true;
        case Type::Integer:
            *width = number(row, column, double(cell.integer), bold, background);
            return true;
        case Type::Float:
            *width = number(row, column, cell.number, bold, background);
            return true;
        case Type::Boolean:
            *width = yesNo(row, column, cell.integer != 0, bold, background);
            return true;
        case Type::Date: {
            const qint64 days = cell.integer - kEpochJulianDay;
            if (days < -kPlainDays || days > kPlainDays)
                return false;
            *width = moment(row, column, dateOfDay(days), true, bold, background);
            return true;
        }
        case Type::DateTime: {
            const qint64 ms = cell.integer;
            const qint64 days = ms >= 0 ? ms / kMsPerDay : -((-ms - 1) / kMsPerDay) - 1;
            if (days < -kPlainDays || days > kPlainDays)
                return false;
            const int msOfDay = int(ms - days * kMsPerDay);
            lxw_datetime when = dateOfDay(days);
            when.hour = msOfDay / 3600000;
            when.min = msOfDay / 60000 % 60;
            when.sec = msOfDay / 1000 % 60 + msOfDay % 1000 / 1000.0;
            *width = moment(row, column, when, msOfDay == 0, bold, background);
            return true;
        }
        case Type::Text:
            if (!cell.utf8) {
                *width = text(row, column, *cell.text, bold, background);
                return true;
            }
            return utf8Text(row, column, cell.utf8, cell.bytes, bold, background, width);
        case Type::Other:
            break;
        }
        return false;
    }

    int text(int row, int column, const QString& value, bool bold, QRgb background, Formats::Kind kind = Formats::Plain)
    {
        if (value.isEmpty())
            return blank(row, column, bold, background, kind);
        xlsx().worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), value.toUtf8().constData(),
                                      m_formats.get(kind, bold, background));
        // The longest line, scanned in place (this runs for every text cell).
        int widest = 0;
        qsizetype start = 0;
        for (qsizetype at = value.indexOf(QLatin1Char('\n')); at >= 0; at = value.indexOf(QLatin1Char('\n'), start)) {
            widest = std::max(widest, int(at - start));
            start = at + 1;
        }
        return std::max(widest, int(value.size() - start));
    }

    int blank(int row, int column, bool bold, QRgb background, Formats::Kind kind = Formats::Plain)
    {
        if (bold || qAlpha(background) != 0 || kind == Formats::Header)
            xlsx().worksheet_write_blank(m_sheet, lxw_row_t(row), lxw_col_t(column),
                                         m_formats.get(kind, bold, background));
        return 0;
    }

private:
    int number(int row, int column, double value, bool bold, QRgb background)
    {
        xlsx().worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value,
                                      m_formats.get(Formats::Number, bold, background));
        return numberWidth(value);
    }

    int yesNo(int row, int column, bool yes, bool bold, QRgb background)
    {
        static const char* const kYes = "Да";
        static const char* const kNo = "Нет";
        xlsx().worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), yes ? kYes : kNo,
                                      m_formats.get(Formats::Plain, bold, background));
        return yes ? 2 : 3;
    }

    // A date (dateOnly: or a moment at midnight) as "dd.mm.yyyy", other moments with the time.
    int moment(int row, int column, lxw_datetime when, bool dateOnly, bool bold, QRgb background)
    {
        xlsx().worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &when,
                                        m_formats.get(dateOnly ? Formats::Date : Formats::DateTime, bold, background));
        return dateOnly ? 10 : 19;
    }

    // Text given as UTF-8 bytes goes to the workbook as it is, through one reused buffer. Bytes
    // that are not well-formed UTF-8, and a leading byte order mark (which decoding drops), are
    // left to the QString path, which writes them as decoding does.
    bool utf8Text(int row, int column, const char* bytes, size_t size, bool bold, QRgb background, int* width)
    {
        if (size == 0) {
            *width = blank(row, column, bold, background);
            return true;
        }
        const QByteArrayView view(bytes, qsizetype(size));
        if (!view.isValidUtf8() || view.startsWith("\xEF\xBB\xBF"))
            return false;
        m_buffer.assign(bytes, size);
        xlsx().worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), m_buffer.c_str(),
                                      m_formats.get(Formats::Plain, bold, background));
        // The longest line in UTF-16 units, as QString counts it: one per character, two for
        // the characters of four bytes.
        int widest = 0;
        int line = 0;
        for (size_t i = 0; i < size; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == '\n') {
                widest = std::max(widest, line);
                line = 0;
            } else if ((byte & 0xC0) != 0x80) {
                line += byte >= 0xF0 ? 2 : 1;
            }
        }
        *width = std::max(widest, line);
        return true;
    }

    // The characters the number takes as "0.##" shows it: sign, digits, and a comma with up to two
    // decimals. Counted, not formatted: this runs for every numeric cell.
    static int numberWidth(double number)
    {
        if (!std::isfinite(number))
            return 3;
        const double magnitude = std::fabs(number);
        const double whole = std::floor(magnitude);
        const bool fraction = magnitude - whole >= 0.005;
        int digits = 1;
        if (whole >= 1e18) {
            digits = int(std::floor(std::log10(whole))) + 1;
        } else {
            for (auto value = quint64(whole); value >= 10; value /= 10)
                ++digits;
        }
        return (number < 0 ? 1 : 0) + digits + (fraction ? 3 : 0);
    }

    lxw_worksheet* m_sheet;
    Formats& m_formats;
    std::string m_buffer;
};

QRgb backgroundOf(const QVariant& value)
{
    if (value.canConvert<QBrush>()) {
        const QBrush brush = value.value<QBrush>();
        if (brush.style() != Qt::NoBrush)
            return brush.color().rgba();
    }
    if (value.canConvert<QColor>()) {
        const QColor color = value.value<QColor>();
        if (color.isValid())
            return color.rgba();
    }
    return 0;
}

QString failure(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось сохранить книгу Excel «%1»: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

bool writeXlsx(const QString& path, const XlsxTable& table, QString* error)
{
    const QAbstractItemModel* model = table.model;
    QList<int> columns = table.columns;
    if (columns.isEmpty() && model)
        for (int c = 0; c < model->columnCount(); ++c)
            columns << c;

    if (!xlsx().error.isEmpty()) {
        *error = failure(path, QStringLiteral("не удалось загрузить библиотеку записи книг (%1).").arg(xlsx().error));
        return false;
    }
    // The workbook is written under a temporary name in the target's folder and renamed into place.
    const QFileInfo target(path);
    QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!temporary.open()) {
        *error = failure(path, temporary.errorString());
        return false;
    }
    const QByteArray temporaryName = QFile::encodeName(temporary.fileName());
    temporary.close();

    lxw_workbook* workbook = xlsx().workbook_new(temporaryName.constData());
    if (!workbook) {
        *error = failure(path, QStringLiteral("не удалось создать книгу."));
        return false;
    }
    lxw_worksheet* sheet = xlsx().workbook_add_worksheet(workbook, sheetNameOf(table.sheetName).toUtf8().constData());
    Formats formats(workbook);
    CellWriter cells(sheet, formats);
    std::vector<int> widths(size_t(columns.size()), 0);

    int row = 0;
    for (const QString& line : table.titleLines) {
        xlsx().worksheet_write_string(sheet, lxw_row_t(row), 0, line.toUtf8().constData(),
                                      formats.get(row == 0 ? Formats::Title : Formats::Plain, false, 0));
        ++row;
    }
    if (!table.titleLines.isEmpty())
        ++row; // a blank line between the titles and the table

    const QRgb headerBackground = qRgb(0xD9, 0xE1, 0xF2);
    int headerHeight = 1;
    for (int c = 0; c < columns.size(); ++c) {
        const QString title =
            model ? model->headerData(columns[c], Qt::Horizontal, Qt::DisplayRole).toString() : QString();
        headerHeight = std::max(headerHeight, int(title.count(QLatin1Char('\n'))) + 1);
        widths[size_t(c)] = cells.text(row, c, title, true, headerBackground, Formats::Header);
    }
    if (headerHeight > 1)
        xlsx().worksheet_set_row(sheet, lxw_row_t(row), 15.0 * headerHeight, nullptr);
    ++row;
    const int frozenRows = row;

    // What a cell shows besides its value; with uniform columns read once per column.
    struct Looks
    {
        bool checkBox = false;
        bool bold = false;
        QRgb background = 0;
    };
    const auto looksOf = [model](const QModelIndex& index) {
        Looks looks;
        looks.checkBox = model->data(index, Qt::CheckStateRole).isValid();
        const QVariant font = model->data(index, Qt::FontRole);
        looks.bold = font.isValid() && font.value<QFont>().bold();
        looks.background = backgroundOf(model->data(index, Qt::BackgroundRole));
        return looks;
    };
    const int rowCount = model ? model->rowCount() : 0;
    std::vector<Looks> columnLooks(size_t(columns.size()));
    if (table.uniformColumns && rowCount > 0)
        for (int c = 0; c < columns.size(); ++c)
            columnLooks[size_t(c)] = looksOf(model->index(0, columns[c]));
    // A grid over a dataset: the columns of stored fields are read from the dataset's values
    // directly, without a QVariant per cell; lookups, buttons and other models go through data().
    std::vector<const ValueColumn*> stored(size_t(columns.size()), nullptr);
    const auto* queryModel = qobject_cast<const QueryModel*>(model);
    const Query* query = queryModel ? queryModel->query() : nullptr;
    if (query && table.valueRole == QueryModel::ValueRole && query->rowCount() == rowCount) {
        for (int c = 0; c < columns.size(); ++c) {
            const GridColumn* column = queryModel->column(columns[c]);
            if (!column || column->isButtonColumn())
                continue;
            const ValueColumn* values = query->storedValues(queryModel->fieldIndexOf(columns[c]));
            // A check box column reads its flag; only flags stored as whole numbers are read here.
            const bool flags =
                values && (values->kind() == ColumnKind::Boolean || values->kind() == ColumnKind::Integer);
            if (values && (!column->isCheckBox() || flags))
                stored[size_t(c)] = values;
        }
    }
    constexpr int kProgressStep = 256;
    for (int r = 0; r < rowCount; ++r, ++row) {
        if (table.progress && r % kProgressStep == 0 && !table.progress(r, rowCount)) {
            // Stopped: the workbook is dropped unwritten and the temporary file goes with `temporary`.
            xlsx().lxw_workbook_free(workbook);
            error->clear();
            return false;
        }
        for (int c = 0; c < columns.size(); ++c) {
            int& width = widths[size_t(c)];
            if (const ValueColumn* values = stored[size_t(c)]) {
                const Looks looks =
                    table.uniformColumns ? columnLooks[size_t(c)] : looksOf(model->index(r, columns[c]));
                ValueColumn::Cell cell = values->cell(r);
                if (looks.checkBox && cell.type != ValueColumn::Cell::Type::Other) {
                    cell.type = ValueColumn::Cell::Type::Boolean; // a null flag is not set
                    cell.integer = cell.integer != 0 ? 1 : 0;
                }
                int cellWidth = 0;
                if (cells.writeStored(row, c, cell, looks.bold, looks.background, &cellWidth)) {
                    width = std::max(width, cellWidth);
                    continue;
                }
            }
            const QModelIndex index = model->index(r, columns[c]);
            const Looks looks = table.uniformColumns ? columnLooks[size_t(c)] : looksOf(index);
            QVariant value;
            if (looks.checkBox) {
                value = model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
            } else {
                value = model->data(index, table.valueRole);
                if (table.displayFallback && !value.isValid())
                    value = model->data(index, Qt::DisplayRole);
            }
            width = std::max(width, cells.write(row, c, value, looks.bold, looks.background));
        }
    }
    if (!table.footer.isEmpty()) {
        for (int c = 0; c < columns.size() && c < table.footer.size(); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], cells.write(row, c, table.footer[c], true, 0));
        ++row;
    }

    for (int c = 0; c < columns.size(); ++c)
        xlsx().worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                    std::clamp(double(widths[size_t(c)]) + 2, kMinWidth, kMaxWidth), nullptr);
    xlsx().worksheet_freeze_panes(sheet, lxw_row_t(frozenRows), 0);

    const lxw_error result = xlsx().workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        *error = failure(path, QString::fromUtf8(xlsx().lxw_strerror(result)));
        return false;
    }
    // The temporary file was made private; the workbook gets the permissions of a new file.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temporaryName.constData(), 0666 & ~mask);
    // rename() replaces an existing file in one step.
    if (std::rename(temporaryName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        *error = failure(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    temporary.setAutoRemove(false);
    return true;
}
