// Footer upkeep after one edited cell, in a grid of 10 rows and in one of 10,000 rows, side by
// side in one run: the model (typed text to the new footer sums) and the whole grid (the same
// edit with the repaint it causes). Sums change by the edited cell's difference, so both sizes
// should cost the same.
#if __has_include("widgets/query_model.h")

#include "data/connection.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/query.h"
#include "widgets/data_grid.h"
#include "widgets/query_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QStringList kHourFields = {QStringLiteral("n_lk"),  QStringLiteral("n_lb"),      QStringLiteral("n_pr"),
                                 QStringLiteral("n_sem"), QStringLiteral("manual_kp"), QStringLiteral("irs")};

struct Grid
{
    std::unique_ptr<Query> rows;
    std::unique_ptr<DataGrid> grid;
    int edits = 0;
};

Grid openGrid(Connection* connection, int group)
{
    Grid g;
    g.rows = std::make_unique<Query>(connection, QStringLiteral("ADOQ_PLAM"));
    g.rows->addField(QStringLiteral("id_plam"), FieldType::AutoInc);
    for (const QString& name : kHourFields)
        g.rows->addField(name, FieldType::Float);
    g.rows->addCalculatedField(QStringLiteral("vsegoChasov"), FieldType::Float);
    g.rows->setCalcFields([](Query& q) {
        double total = 0;
        for (const QString& name : kHourFields)
            total += q.fieldByName(name).asFloat();
        q.fieldByName(QStringLiteral("vsegoChasov")).setAsFloat(total);
    });
    g.rows->setSql(QStringLiteral("Select * From plam Where id_group =%1").arg(group));
    g.grid = std::make_unique<DataGrid>();
    g.grid->resize(900, 500);
    g.grid->addColumn(QStringLiteral("id_plam"), QStringLiteral("№")).setFooter(GridColumn::Footer::Count);
    for (const QString& name : kHourFields)
        g.grid->addColumn(name, name).setWidth(22).setVerticalTitle().setFooter(GridColumn::Footer::Sum);
    g.grid->addColumn(QStringLiteral("vsegoChasov"), QStringLiteral("Всего")).setFooter(GridColumn::Footer::Sum);
    g.grid->setQuery(g.rows.get());
    g.rows->open();
    return g;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZEL.db"));
    {
        auto owner = EmbeddedDatabase::create(path, false);
        owner->executeScript(QStringLiteral(
            "CREATE TABLE PLAM (id_plam INTEGER PRIMARY KEY AUTOINCREMENT, id_group INT, n_lk FLOAT, n_lb FLOAT, "
            "n_pr FLOAT, n_sem FLOAT, manual_kp FLOAT, irs FLOAT);"));
        owner->transaction([&] {
            for (int i = 0; i < 10000 + 10; ++i)
                owner->executeWithParameters(
                    QStringLiteral("INSERT INTO [PLAM] ([id_group], [n_lk], [n_lb], [n_pr], [n_sem], [manual_kp], "
                                   "[irs]) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {i < 10 ? 1 : 2, double(i % 36), i % 3 ? QVariant(18.5) : QVariant(), 12.0, 2.0, 0.5, 1.0});
        });
        EmbeddedDatabase::setLogin(*owner, QStringLiteral("bench"), QStringLiteral("bench"), false);
    }
    Connection connection;
    connection.setDataDirectory(dir.path());
    connection.setConnectionText(ConnectionParameters::compose(QStringLiteral("bench"), QStringLiteral("bench"),
                                                               QStringLiteral("ZEL"), QStringLiteral("embedded")));
    connection.open();

    Grid small = openGrid(&connection, 1);
    Grid large = openGrid(&connection, 2);
    small.grid->show();
    large.grid->show();
    QApplication::processEvents();
    std::printf("Footer upkeep after one edited cell (median, microseconds)\n");
    std::printf("  rows: %d and %d\n", small.rows->rowCount(), large.rows->rowCount());

    // One edit: typed text into the lectures cell of row 5, alternating values so each edit changes it.
    const auto edit = [](Grid& g) {
        QueryModel* model = g.grid->model();
        const QString text = (g.edits++ % 2) ? QStringLiteral("7,5") : QStringLiteral("3");
        model->setData(model->index(5, 1), text);
    };
    const auto time = [](const std::function<void()>& work) {
        QElapsedTimer timer;
        timer.start();
        work();
        return timer.nsecsElapsed() / 1e3;
    };

    // Model alone: the dataset's change, the row total, dataChanged and the footer sums.
    std::vector<double> smallModel, largeModel, smallGrid, largeGrid;
    for (int i = 0; i < 4001; ++i) { // interleaved, so that both sizes see the same machine load
        smallModel.push_back(time([&] { edit(small); }));
        largeModel.push_back(time([&] { edit(large); }));
    }
    // Whole grid: the same edit and the repaint of the changed cells and footer cells.
    for (int i = 0; i < 1001; ++i) {
        smallGrid.push_back(time([&] {
            edit(small);
            QApplication::processEvents();
        }));
        largeGrid.push_back(time([&] {
            edit(large);
            QApplication::processEvents();
        }));
    }
    const double sm = median(smallModel), lm = median(largeModel), sg = median(smallGrid), lg = median(largeGrid);
    std::printf("  model: %8.2f us (10 rows)  %8.2f us (10,000 rows)  ratio %.2f\n", sm, lm, lm / sm);
    std::printf("  grid:  %8.2f us (10 rows)  %8.2f us (10,000 rows)  ratio %.2f\n", sg, lg, lg / sg);
    std::printf("  footers: %s / %s (lectures sum, small / large)\n", qPrintable(small.grid->footerText(1)),
                qPrintable(large.grid->footerText(1)));

    // For scale: the rescan the footers avoid, once over the large grid's rows.
    const int field = large.rows->fieldIndex(QStringLiteral("n_lk"));
    std::vector<double> rescans;
    for (int i = 0; i < 201; ++i)
        rescans.push_back(time([&] {
            double sum = 0;
            for (int r = 0; r < large.rows->rowCount(); ++r)
                sum += large.rows->value(r, field).toDouble();
            if (sum < 0)
                std::printf("%f", sum);
        }));
    std::printf("  a rescan of one column of 10,000 rows would cost %.2f us\n", median(rescans));
    return 0;
}

#else

#include <cstdio>

// This benchmark drives the grid: it needs plam_widgets linked (bench/CMakeLists.txt).
int main()
{
    std::fprintf(stderr, "bench_grid_footer: build it with plam_widgets linked\n");
    return 1;
}

#endif
