#include "reports/report_address.h"

#include "data/main_data_module.h"
#include "data/query.h"
#include "data/user_context.h"
#include "reports/report_window.h"
#include "widgets/messages.h"

#include <QDesktopServices>

namespace {

ReportAddress::Browser& browser()
{
    static ReportAddress::Browser instance = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return instance;
}

ReportAddress::Viewer& viewer()
{
    static ReportAddress::Viewer instance = [](Report& report, QWidget* parent) {
        TReportWindow window(report, parent);
        window.exec();
    };
    return instance;
}

QString& cacheOf(int report)
{
    UserContext& user = userContext();
    switch (report) {
    case 1:
        return user.pps_1_1;
    case 2:
        return user.ZEL7;
    case 3:
        return user.sv_plam_2;
    default:
        return user.plam_educ_sh_RS;
    }
}

} // namespace

QString ReportAddress::lookup(int report)
{
    QString& cache = cacheOf(report);
    if (cache.isEmpty()) {
        Query* exec = DM->ADOQ_Exec;
        exec->reopen(
            QStringLiteral("SELECT report_url FROM Report_url WHERE report_prog = 'kafedra' and id_report_url = ") +
            QString::number(report));
        cache = exec->fieldByName(QStringLiteral("report_url")).asString();
    }
    return cache;
}

void ReportAddress::open(const QString& address)
{
    // The address is taken as it was built: escapes already in it stay as they are; blanks and
    // letters outside ASCII (a report server's folder names) are escaped as a browser would send
    // them; an address that is not a valid one is not passed on.
    const QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        Messages::refuse(QStringLiteral("Адрес отчета, указанный в базе данных, не является адресом веб-страницы "
                                        "(http или https), поэтому отчет не открыт:\n") +
                         address);
        return;
    }
    if (!browser()(url))
        Messages::refuse(QStringLiteral("Не удалось запустить веб-браузер для открытия отчета:\n") + address);
}

void ReportAddress::setBrowser(Browser replacement)
{
    browser() = std::move(replacement);
}

void ReportAddress::setViewer(Viewer replacement)
{
    viewer() = std::move(replacement);
}

void ReportAddress::show(Report& report, QWidget* parent)
{
    viewer()(report, parent);
}
