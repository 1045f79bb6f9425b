#pragma once

#include "frame/modal_dialog.h"

#include <QString>

class QChartView;
class QPagedPaintDevice;
class QPushButton;
class QTableView;
class QTextDocument;
class Report;

// The window of a built-in report: its title and lines, the table and, for the department
// summaries, a bar chart of each teacher's total against the position's hours; it prints
// (the system's print dialog), saves as PDF and saves as an Excel workbook.
class TReportWindow : public ModalDialog
{
    Q_OBJECT
public:
    TReportWindow(Report& report, QWidget* parent = nullptr);

    QTableView* ReportGrid = nullptr;
    QChartView* ReportChart = nullptr;
    QPushButton* PrintButton = nullptr;
    QPushButton* PdfButton = nullptr;
    QPushButton* ExcelButton = nullptr;
    QPushButton* CloseButton = nullptr;

    void PrintButtonClick();
    void PdfButtonClick();
    void ExcelButtonClick();

    // Saving to a chosen path; false with the error shown when the file cannot be written
    // (nothing is left behind then).
    bool saveAsPdf(const QString& path);
    bool saveAsXlsx(const QString& path);

private:
    // The report as a document for printing and PDF, laid out for the device's page.
    void printTo(QPagedPaintDevice* device);
    QString askFileName(const QString& caption, const QString& extension, const QString& filter);

    Report& m_report;
};
