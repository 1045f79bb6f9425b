/*
 * Shows a Report model in a dialog as a read-only table, with a bar chart under it when the report
 * carries chart bars, and turns the same report into a printout, a PDF or an xlsx workbook. The
 * window keeps a reference to the report, and the grid uses it as its model, so the Report must
 * outlive the dialog. Printing and PDF share printTo, which rebuilds the title, lines, table and
 * chart as HTML in a QTextDocument and prints that on the given paged device. The Excel path hands
 * the model straight to writeXlsx.
 */
#include "reports/report_window.h"

#include "reports/report.h"
#include "widgets/messages.h"
#include "widgets/xlsx_export.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

// Gives the "#rrggbb" form that the bgcolor attributes in printTo accept.
QString htmlColor(const QColor& color)
{
    return color.name(QColor::HexRgb);
}

// A file name without the characters file systems refuse.
QString safeFileName(QString name)
{
    // Each of the nine listed characters becomes an underscore, so "a/b:c" becomes "a_b_c".
    // simplified then trims the ends and collapses runs of whitespace.
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    return name.simplified();
}

// Builds a new chart on each call, with one category per entry of report.chart in its order and
// two bars in it: the total and the position's hours. The caller must hand the chart to a view,
// which then owns it.
QChart* chartOf(const Report& report)
{
    auto* totals = new QBarSet(QStringLiteral("Всего часов"));
    auto* positions = new QBarSet(QStringLiteral("Часы должности"));
    totals->setColor(QColor(0x2F, 0x6E, 0xBA));
    positions->setColor(QColor(0xA9, 0xA9, 0xA9));
    QStringList names;
    double highest = 0;
    for (const Report::ChartBar& bar : report.chart) {
        *totals << bar.total;
        *positions << bar.position;
        names << bar.name;
        // Tracks the tallest bar of either set, so the value axis covers both.
        highest = std::max({highest, bar.total, bar.position});
    }
    auto* series = new QBarSeries;
    series->append(totals);
    series->append(positions);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(report.chartTitle);
    auto* categories = new QBarCategoryAxis;
    categories->append(names);
    // Names stand upright only when too many to stand side by side: slanted ones run past the
    // chart's left edge and get cut.
    categories->setLabelsAngle(names.size() > 12 ? -90 : 0);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto* values = new QValueAxis;
    // Leaves 5% headroom above the tallest bar, so 800 gives a top of 840 before the nice numbers
    // round it. When every bar is zero, or there are none, the range is 0 to 1 so the axis is not
    // degenerate.
    values->setRange(0, highest > 0 ? highest * 1.05 : 1);
    // Round ticks (0, 500, 1 000, ...) rather than fractions of the highest bar.
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->setTitleText(QStringLiteral("часы"));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Tick numbers follow the Russian locale's separators.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::Russian));
    return chart;
}

} // namespace

// The window title and the bold heading both come from report.title. The report's lines are joined
// into one selectable label, one line per row.
TReportWindow::TReportWindow(Report& report, QWidget* parent)
    : ModalDialog(QStringLiteral("ReportWindow"), report.title, parent), m_report(report)
{
    // Adds a maximize button to whatever flags the dialog already has.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* title = namedLabel("ReportTitle");
    title->setText(report.title);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 3);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* lines = namedLabel("ReportLines");
    lines->setText(report.lines.join(QLatin1Char('\n')));
    lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lines);

    ReportGrid = new QTableView(this);
    ReportGrid->setObjectName(QStringLiteral("ReportGrid"));
    ReportGrid->setModel(&report);
    ReportGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ReportGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ReportGrid->verticalHeader()->setVisible(false);
    // Each row is one text line plus 6 pixels high.
    ReportGrid->verticalHeader()->setDefaultSectionSize(ReportGrid->fontMetrics().height() + 6);
    ReportGrid->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    // The header is tall enough for three lines of a wrapped column title.
    ReportGrid->horizontalHeader()->setMinimumHeight(3 * ReportGrid->fontMetrics().height() + 8);
    // Each column first gets its natural width, which the loop below then clamps.
    ReportGrid->resizeColumnsToContents();
    for (int c = 0; c < report.columnCount(); ++c) {
        // Number columns are narrow with titles that wrap; text columns fit their text up to a limit.
        const bool number = c >= 2 || report.columns().size() <= 2;
        // A number column measured at 40 widens to 70. A text column measured at 500 narrows to
        // 320. Only the first two columns count as text, and only when the report has more than
        // two columns.
        ReportGrid->setColumnWidth(c, std::clamp(ReportGrid->columnWidth(c), number ? 70 : 120, number ? 110 : 320));
    }

    // The grid and the chart share a vertical splitter in a 3:2 ratio. Without chart bars the grid
    // alone takes the stretch.
    if (!report.chart.isEmpty()) {
        ReportChart = new QChartView(chartOf(report), this);
        ReportChart->setObjectName(QStringLiteral("ReportChart"));
        ReportChart->setRenderHint(QPainter::Antialiasing);
        ReportChart->setMinimumHeight(260);
        auto* splitter = new QSplitter(Qt::Vertical, this);
        splitter->addWidget(ReportGrid);
        splitter->addWidget(ReportChart);
        splitter->setStretchFactor(0, 3);
        splitter->setStretchFactor(1, 2);
        layout->addWidget(splitter, 1);
    } else {
        layout->addWidget(ReportGrid, 1);
    }

    auto* buttons = new QHBoxLayout;
    // setAutoDefault(false) keeps a focused button from becoming the dialog's default, so Enter
    // does not start a print or a save.
    const auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    PrintButton = button("PrintButton", QStringLiteral("Печать…"));
    PdfButton = button("PdfButton", QStringLiteral("Сохранить в PDF…"));
    ExcelButton = button("ExcelButton", QStringLiteral("Сохранить в Excel…"));
    // The stretch pushes the close button to the right edge.
    buttons->addStretch();
    CloseButton = button("CloseButton", QStringLiteral("Закрыть"));
    layout->addLayout(buttons);
    connect(PrintButton, &QPushButton::clicked, this, &TReportWindow::PrintButtonClick);
    connect(PdfButton, &QPushButton::clicked, this, &TReportWindow::PdfButtonClick);
    connect(ExcelButton, &QPushButton::clicked, this, &TReportWindow::ExcelButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

    resize(1100, 700);
}

void TReportWindow::PrintButtonClick()
{
    // Prints at high resolution, in landscape. Nothing is printed when the print dialog is
    // cancelled.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(m_report.title);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать отчета"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(&printer);
}

void TReportWindow::PdfButtonClick()
{
    // An empty path means the file dialog was cancelled. saveAsPdf shows failures itself, so the
    // message here appears only after a successful save.
    const QString path = askFileName(QStringLiteral("Сохранить отчет в PDF"), QStringLiteral(".pdf"),
                                     QStringLiteral("Документ PDF (*.pdf)"));
    if (!path.isEmpty() && saveAsPdf(path))
        Messages::information(QStringLiteral("Сохранено"));
}

void TReportWindow::ExcelButtonClick()
{
    // Follows the same pattern as the PDF save, with the workbook extension and filter.
    const QString path = askFileName(QStringLiteral("Сохранить отчет в Excel"), QStringLiteral(".xlsx"),
                                     QStringLiteral("Книга Excel (*.xlsx)"));
    if (!path.isEmpty() && saveAsXlsx(path))
        Messages::information(QStringLiteral("Сохранено"));
}

QString TReportWindow::askFileName(const QString& caption, const QString& extension, const QString& filter)
{
    // Suggests the report's cleaned file name in the user's Documents folder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = QFileDialog::getSaveFileName(
        this, caption, QDir(folder).filePath(safeFileName(m_report.fileName) + extension), filter);
    // The check ignores case, so "plan" becomes "plan.pdf" while "plan.PDF" stays as typed.
    if (!path.isEmpty() && !path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;
    return path;
}

bool TReportWindow::saveAsPdf(const QString& path)
{
    // QSaveFile writes beside the target and renames into place on commit: a failure leaves no
    // partial file and the old one as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // The path is shown with the platform's separators, together with the file's own error
        // text.
        Messages::show(QStringLiteral("Не удалось сохранить отчет в PDF «%1»: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()),
                       QStringLiteral("PLAM"), Messages::Icon::Error, Messages::Ok);
        return false;
    }
    {
        // The writer lives in its own block, so it is gone before the file is committed.
        QPdfWriter writer(&file);
        writer.setTitle(m_report.title);
        writer.setCreator(QStringLiteral("PLAM"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        // The page is A4 landscape at 300 dpi, with 12 mm margins on every side.
        writer.setResolution(300);
        printTo(&writer);
    }
    // A failed commit shows the same message as a failed open.
    if (!file.commit()) {
        Messages::show(QStringLiteral("Не удалось сохранить отчет в PDF «%1»: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()),
                       QStringLiteral("PLAM"), Messages::Icon::Error, Messages::Ok);
        return false;
    }
    return true;
}

bool TReportWindow::saveAsXlsx(const QString& path)
{
    XlsxTable table;
    // The sheet takes the report's name. The title rows above the table are the title followed by
    // the report's lines.
    table.sheetName = m_report.title;
    table.titleLines = QStringList{m_report.title} + m_report.lines;
    table.model = &m_report;
    QString error;
    // writeXlsx fills error on failure, and that text is shown as it is.
    if (!writeXlsx(path, table, &error)) {
        Messages::show(error, QStringLiteral("PLAM"), Messages::Icon::Error, Messages::Ok);
        return false;
    }
    return true;
}

void TReportWindow::printTo(QPagedPaintDevice* device)
{
    QTextDocument document;
    // A 7 pt face keeps wide tables within the landscape page.
    QFont font(QStringLiteral("DejaVu Sans"), 7);
    document.setDefaultFont(font);
    // Every text goes through toHtmlEscaped, so a "<" or "&" in a name prints literally instead of
    // breaking the table markup.
    QString html = QStringLiteral("<h3>%1</h3>").arg(m_report.title.toHtmlEscaped());
    for (const QString& line : m_report.lines)
        html += QStringLiteral("<div>%1</div>").arg(line.toHtmlEscaped());
    html += QStringLiteral("<br><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><thead><tr>");
    for (const QString& column : m_report.columns())
        html += QStringLiteral("<th bgcolor=\"#d9e1f2\">%1</th>").arg(column.toHtmlEscaped());
    html += QStringLiteral("</tr></thead>");
    for (int r = 0; r < m_report.rows(); ++r) {
        const Report::Row& row = m_report.row(r);
        html += QStringLiteral("<tr>");
        // A section row becomes a single bold cell spanning all columns on the section colour.
        // value(0) yields an empty text when the row has no cells.
        if (row.kind == Report::RowKind::Section) {
            html += QStringLiteral("<td colspan=\"%1\" bgcolor=\"%2\"><b>%3</b></td>")
                        .arg(m_report.columnCount())
                        .arg(htmlColor(Report::sectionColor()), row.cells.value(0).toString().toHtmlEscaped());
        } else {
            for (int c = 0; c < m_report.columnCount(); ++c) {
                const QModelIndex index = m_report.index(r, c);
                // The text comes through the model's data, so it matches what the grid shows.
                QString text = m_report.data(index, Qt::DisplayRole).toString().toHtmlEscaped();
                if (row.kind == Report::RowKind::Total)
                    text = QStringLiteral("<b>%1</b>").arg(text);
                // Right alignment depends on the stored value being a double. Indexing cells and
                // marks by column requires every non-section row to hold at least columnCount
                // entries in each.
                const bool number = row.cells[c].typeId() == QMetaType::Double;
                const QString color =
                    row.marks[c] != Report::Mark::None
                        ? QStringLiteral(" bgcolor=\"%1\"").arg(htmlColor(Report::colorOf(row.marks[c])))
                        : QString();
                html += QStringLiteral("<td%1%2>%3</td>")
                            .arg(number ? QStringLiteral(" align=\"right\"") : QString(), color, text);
            }
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");

    if (!m_report.chart.isEmpty()) {
        // The chart as a picture under the table, drawn at the page's width.
        QChart* chart = chartOf(m_report);
        QChartView view(chart);
        // The view is drawn off-screen at 1400 by 560 pixels.
        view.resize(1400, 560);
        // The view is never shown: deliver its resize and the chart's layout before drawing,
        // or an empty frame is drawn.
        view.grab();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // A 1400 by 560 view gives a 2800 by 1120 image. It is scaled down to 900 pixels wide in
        // the document, which keeps it sharp on a 300 dpi page.
        QImage image(view.size() * 2, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            view.render(&painter, QRectF(image.rect())); // drawn at twice the view's size
        }
        // Registering the image as a resource under "chart.png" lets the img tag below find it
        // without any file on disk.
        document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart.png")), image);
        html += QStringLiteral("<p><img src=\"chart.png\" width=\"900\"></p>");
    }
    document.setHtml(html);
    // The document lays the HTML out in pages for the device, whether that is the chosen printer
    // or the PDF writer.
    document.print(device);
}
