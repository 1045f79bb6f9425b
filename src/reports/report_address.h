#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;
class Report;

// The addresses of the department's report pages (Report_url rows 1 to 4 of 'kafedra'), their
// caches in the user context, and the handing of an address to the web browser.
namespace ReportAddress {

// The cached address of report 1 to 4, read on its first use in the run on the scratch query
// (a missing row or an empty address leaves the cache empty, so it is read again next time).
QString lookup(int report);

// Hands the whole address to the desktop's web browser, byte for byte. Only http and https
// addresses are opened; another address is refused with a message, and so is a browser that
// does not start.
void open(const QString& address);

// What starts the browser (tests replace it); true when it started.
using Browser = std::function<bool(const QUrl& url)>;
void setBrowser(Browser browser);

// What shows a built-in report (tests replace it); by default a modal report window.
using Viewer = std::function<void(Report& report, QWidget* parent)>;
void setViewer(Viewer viewer);
void show(Report& report, QWidget* parent);

} // namespace ReportAddress
