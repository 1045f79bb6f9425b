/*
 * Wraps a GridView over a QueryModel with its title header, record-number header, a footer row and
 * a horizontal scroll bar set below the footer. The model owns the column settings: each change
 * reaches applyColumn, which stores the column's width as its weight and, in fit mode, fitColumns
 * spreads the viewport width over the fitted columns in proportion to those weights. The width a
 * user drags a column to is kept by userResized, and the m_fitting flag tells the grid's own
 * resizes apart from the user's drags. The grid also searches the query's rows, shows refused
 * input as a tooltip, and exports the visible columns to an .xlsx file. Free functions at the end
 * map field names to columns, handle keys for editing grids, and apply column titles and
 * visibility read from a query.
 */
#include "widgets/data_grid.h"

#include "data/query.h"
#include "widgets/error_box.h"
#include "widgets/grid_delegate.h"
#include "widgets/grid_find_dialog.h"
#include "widgets/grid_footer.h"
#include "widgets/grid_header.h"
#include "widgets/grid_row_header.h"
#include "widgets/grid_view.h"
#include "widgets/messages.h"
#include "widgets/xlsx_export.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// Pixels per row until setRowHeight changes it.
constexpr int kDefaultRowHeight = 22;
// The export's progress dialog appears only when writing lasts longer than this many milliseconds.
constexpr int kProgressDelayMs = 500;

// The folder of the last export, offered again by the next one.
QString& lastExportFolder()
{
    // One folder shared by every grid for as long as the program runs.
    static QString folder;
    return folder;
}

// A file name from the window's caption: characters file systems refuse become "_".
QString exportFileName(const QString& caption)
{
    // Runs of white space become single spaces and the ends are trimmed. For example "  Нагрузка:
    // 2 курс " becomes "Нагрузка_ 2 курс.xlsx".
    QString name = caption.simplified();
    for (QChar& c : name)
        if (QStringLiteral("<>:\"/\\|?*").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    // An empty caption gives "Таблица.xlsx"; ".x" gives "Таблица.x.xlsx", so the name never starts
    // with a dot.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("Таблица"));
    return name + QStringLiteral(".xlsx");
}
} // namespace

DataGrid::DataGrid(QWidget* parent)
    : QFrame(parent), m_model(new QueryModel(this)), m_contextMenu(new QMenu(this)),
      m_exportAction(new QAction(QStringLiteral("Экспорт в Excel…"), this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    // The view, its headers and the delegate are all children of this frame or the view and are
    // deleted with them.
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_view->setFrameStyle(QFrame::NoFrame);
    m_header = new GridHeader(m_view);
    m_header->setGridModel(m_model);
    m_view->setHorizontalHeader(m_header);
    m_view->setVerticalHeader(new GridRowHeader(m_view));
    m_view->setQueryModel(m_model);
    auto* delegate = new GridDelegate(m_model, m_view);
    m_view->setItemDelegate(delegate);
    // The view's own bar stays hidden but keeps its range and value, which syncScrollBar copies to
    // m_scrollBar.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    m_view->verticalHeader()->setMinimumSectionSize(8);
    m_view->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The three viewports are filtered so that clicks can be held while a refused editor is open,
    // and so that a resize of the rows' viewport refits the columns.
    m_view->viewport()->installEventFilter(this);
    m_header->viewport()->installEventFilter(this);
    m_view->verticalHeader()->viewport()->installEventFilter(this);
    // Focus given to the grid goes to the rows.
    setFocusProxy(m_view);

    m_footer = new GridFooter(m_view, this);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setGridModel(m_model);

    // The rows' own horizontal scroll bar stays hidden; this one stands under the footer.
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    // Shown by syncScrollBar only when there is something to scroll.
    m_scrollBar->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_scrollBar);

    QScrollBar* inner = m_view->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this] { syncScrollBar(); });
    // Mirrors the view's value onto the outer bar and repaints the footer, whose cells scroll with
    // the columns.
    connect(inner, &QScrollBar::valueChanged, this, [this](int value) {
        m_scrollBar->setValue(value);
        m_footer->update();
    });
    // The two bars feed each other; the loop stops because a scroll bar emits valueChanged only
    // when the value actually changes.
    connect(m_scrollBar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    // Fires both for the user's drags and for the grid's own resizeSection calls; only the first
    // kind counts as a user resize.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int newSize) {
        if (!m_fitting)
            userResized(column, newSize);
        m_view->relayout();
        m_footer->update();
    });
    // The footer's cells follow the columns, so any move or change of geometry repaints it.
    connect(m_header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->verticalHeader(), &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));

    connect(m_model, &QueryModel::footerChanged, m_footer, &GridFooter::updateColumn);
    connect(m_model, &QueryModel::footersReset, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &QueryModel::columnSettingsChanged, this, &DataGrid::applyColumn);
    connect(m_model, &QueryModel::inputRefused, this, &DataGrid::showRefusal);
    connect(delegate, &GridDelegate::inputRefused, this, &DataGrid::showRefusal);
    connect(delegate, &GridDelegate::buttonClicked, this,
            [this](const QModelIndex& index) { Q_EMIT buttonClicked(index.row(), index.column()); });
    // A press that the view reports as abandoned emits no cellClicked.
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && !m_view->lastPressAbandoned())
            Q_EMIT cellClicked(index.row(), index.column());
    });
    connect(m_view, &GridView::findRequested, this, &DataGrid::openFindDialog);

    m_contextMenu->setObjectName(QStringLiteral("contextMenu"));
    m_exportAction->setObjectName(QStringLiteral("exportAction"));
    // Ctrl+Shift+E works anywhere inside the grid, because the action is added to the frame as
    // well as to the menu.
    m_exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    m_exportAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_exportAction->setShortcutVisibleInContextMenu(true);
    addAction(m_exportAction);
    m_contextMenu->addAction(m_exportAction);
    connect(m_exportAction, &QAction::triggered, this, &DataGrid::exportToExcel);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &DataGrid::showContextMenu);
}

DataGrid::~DataGrid() = default;

QTableView* DataGrid::view() const
{
    return m_view;
}

// The old query's signals to the view are cut first, so its row changes no longer move this grid's
// cursor.
void DataGrid::setQuery(Query* query)
{
    if (m_model->query())
        disconnect(m_model->query(), nullptr, m_view, nullptr);
    m_model->setQuery(query);
    if (query) {
        connect(query, &Query::currentRowChanged, m_view, &GridView::followQueryRow);
        // The view takes the new query's current row at once, instead of waiting for the next
        // change.
        m_view->followQueryRow(query->currentRow());
    }
}

GridColumn& DataGrid::addColumn(const QString& fieldName, const QString& title)
{
    return m_model->addColumn(fieldName, title);
}

GridColumn& DataGrid::addButtonColumn(const QString& title)
{
    return m_model->addButtonColumn(title);
}

// Called whenever a column's settings change in the model; a column number unknown to the model is
// ignored.
void DataGrid::applyColumn(int column)
{
    const GridColumn* settings = m_model->column(column);
    if (!settings)
        return;
    // The weight vector grows as columns are added, and never shrinks here.
    if (m_baseWidths.size() < m_model->columnCount())
        m_baseWidths.resize(m_model->columnCount());
    m_baseWidths[column] = settings->width();
    // The hide and resize below are the grid's own, so they must not update the weights as user
    // drags would.
    m_fitting = true;
    m_view->setColumnHidden(column, !settings->isVisible());
    m_header->resizeSection(column, settings->width());
    m_fitting = false;
    // With no column kept, every fitted column is spread again, so the new weight takes effect at
    // once.
    fitColumns(-1);
    // The title row's height follows the titles.
    m_header->updateGeometry();
    m_view->relayout();
    m_header->viewport()->update();
    m_footer->update();
}

// keep names a column that stays at its present width while the others are fitted; -1 keeps none.
void DataGrid::fitColumns(int keep)
{
    // Also stops re-entry, since the resizes below emit sectionResized and that handler calls back
    // into fitting.
    if (!m_fit || m_fitting)
        return;
    const int available = m_view->viewport()->width();
    // A viewport that has not been laid out yet has no width to share, so nothing changes.
    if (available <= 0)
        return;
    int fixed = 0;
    double weight = 0;
    QVector<int> fitted;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_header->isSectionHidden(c))
            continue;
        // Hidden columns take no space; the kept column and columns not marked fitted keep their
        // sizes and are subtracted from the space.
        if (c == keep || !m_model->column(c)->isFitted()) {
            fixed += m_header->sectionSize(c);
        } else {
            fitted << c;
            // A column with no stored weight counts as weight 1.
            weight += m_baseWidths.value(c, 1);
        }
    }
    if (fitted.isEmpty() || weight <= 0)
        return;
    const int minimum = m_header->minimumSectionSize();
    // The space is at least the minimum section size for each fitted column, so columns never
    // shrink below it; when they do not fit, the scroll bar appears instead.
    const int space = qMax(available - fixed, minimum * int(fitted.size()));
    // Cumulative rounding: the fitted columns add up to the space exactly.
    m_fitting = true;
    double accumulated = 0;
    int used = 0;
    for (int c : std::as_const(fitted)) {
        accumulated += m_baseWidths.value(c, 1);
        // Example: space 400 and weights 100 and 200 (total 300): the first right edge is 133, the
        // second 400, so the widths come out as 133 and 267 and add up to 400.
        const int right = qRound(space * accumulated / weight);
        m_header->resizeSection(c, qMax(minimum, right - used));
        used = right;
    }
    m_fitting = false;
}

// Called only for the user's own drags, never during fitting.
void DataGrid::userResized(int column, int newSize)
{
    // Does nothing outside fit mode or for a column the weight vector does not cover.
    if (!m_fit || column < 0 || column >= m_baseWidths.size())
        return;
    // The user's width stays; the other fitted columns share the rest in their present proportions.
    for (int c = 0; c < m_baseWidths.size(); ++c)
        if (!m_header->isSectionHidden(c))
            m_baseWidths[c] = m_header->sectionSize(c);
    // Example: visible widths 100, 200 and 100, with the first dragged to 160. The weights become
    // 160, 200 and 100, and the second and third share the rest in the ratio 2:1.
    m_baseWidths[column] = newSize;
    fitColumns(column);
}

// Copies range, steps and value from the view's hidden bar.
void DataGrid::syncScrollBar()
{
    const QScrollBar* inner = m_view->horizontalScrollBar();
    m_scrollBar->setRange(inner->minimum(), inner->maximum());
    m_scrollBar->setPageStep(inner->pageStep());
    m_scrollBar->setSingleStep(inner->singleStep());
    m_scrollBar->setValue(inner->value());
    // Shown only when the range is non-empty, that is when the columns are wider than the
    // viewport.
    m_scrollBar->setVisible(inner->maximum() > inner->minimum());
    m_footer->update();
}

// Installed on the rows' viewport, the title header's viewport and the record-number header's
// viewport.
bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A click on a cell, a title or a record number does not drop refused text in a cell editor;
    // the hint shows again once the button is released (a release hides tooltips).
    const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
                       event->type() == QEvent::MouseButtonRelease;
    if (mouse && (watched == m_view->viewport() || watched == m_header->viewport() ||
                  watched == m_view->verticalHeader()->viewport())) {
        // A release is swallowed only when its press was, and then keepRefusedEditor is called
        // again so the hint shows once more.
        if (event->type() == QEvent::MouseButtonRelease) {
            if (!m_refusedPress)
                return QFrame::eventFilter(watched, event);
            m_refusedPress = false;
            m_view->keepRefusedEditor();
            return true;
        }
        // While keepRefusedEditor reports true, the press and double click are swallowed and
        // remembered for the release.
        if (m_view->keepRefusedEditor()) {
            m_refusedPress = true;
            return true;
        }
    }
    // A resize of the rows' viewport changes the space available, so the fitted columns are spread
    // again.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        fitColumns(-1);
        m_footer->update();
    }
    return QFrame::eventFilter(watched, event);
}

void DataGrid::setReadOnly(bool readOnly)
{
    // An open editor is closed before the model turns read-only; it is passed false, whereas
    // exportTo passes true to keep a typed value.
    if (readOnly)
        m_view->closeOpenEditor(false);
    m_model->setReadOnly(readOnly);
}

void DataGrid::setRowHeight(int height)
{
    m_view->verticalHeader()->setDefaultSectionSize(height);
}

int DataGrid::rowHeight() const
{
    return m_view->verticalHeader()->defaultSectionSize();
}

// Turning fit on spreads the columns at once; turning it off restores each column's configured
// width.
void DataGrid::setFitColumnWidths(bool fit)
{
    m_fit = fit;
    if (fit) {
        fitColumns(-1);
    } else {
        // These resizes are the grid's own and must not be taken as user drags.
        m_fitting = true;
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_header->resizeSection(c, m_model->column(c)->width());
        m_fitting = false;
    }
}

void DataGrid::setKeyDownHook(KeyDownHook hook)
{
    m_view->setKeyDownHook(std::move(hook));
}

// relayout lets the rows follow the header's new height.
void DataGrid::setTitleFont(const QFont& font)
{
    m_header->setFont(font);
    m_view->relayout();
}

void DataGrid::setTitleColor(const QColor& color)
{
    QPalette palette = m_header->palette();
    palette.setColor(QPalette::ButtonText, color);
    m_header->setPalette(palette);
}

void DataGrid::setTitleBackground(const QColor& color)
{
    QPalette palette = m_header->palette();
    palette.setColor(QPalette::Button, color);
    palette.setColor(QPalette::Window, color);
    m_header->setPalette(palette);
}

void DataGrid::setFooterFont(const QFont& font)
{
    m_footer->setFont(font);
    m_footer->updateGeometry();
}

bool DataGrid::isEditingCell() const
{
    return m_view->isEditingCell();
}

int DataGrid::currentRow() const
{
    return m_view->currentIndex().row();
}

int DataGrid::currentColumn() const
{
    return m_view->currentIndex().column();
}

// Does nothing when no row is current or the column is outside the model.
void DataGrid::setCurrentColumn(int column)
{
    const int row = currentRow();
    if (row >= 0 && column >= 0 && column < m_model->columnCount())
        m_view->setCurrentIndex(m_model->index(row, column));
}

// A case-insensitive substring search of the displayed text in the current column, moving the
// query to the first match found.
bool DataGrid::findNext(const QString& text)
{
    Query* query = this->query();
    const int rows = m_model->rowCount();
    // False without an open query, with no rows, or with an empty text.
    if (!query || !query->isOpen() || rows == 0 || text.isEmpty())
        return false;
    // With no current column, the search uses the first visible one; with none visible, it fails.
    int column = currentColumn();
    if (column < 0)
        column = m_view->firstVisibleColumn();
    if (column < 0)
        return false;
    // The search starts on the row after the query's current row and wraps around, so the current
    // row itself is tested last.
    const int start = query->currentRow();
    for (int step = 1; step <= rows; ++step) {
        // Example with 5 rows and current row 3: rows 4, 0, 1, 2, 3. A current row of -1 gives
        // (−1+1+5)%5, which is 0, so the search begins at the first row.
        const int row = (start + step + rows) % rows;
        if (!m_model->index(row, column).data(Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive))
            continue;
        try {
            // Moving the query can raise; the error is shown and the search reports failure. On
            // success the view follows through the currentRowChanged connection set up in
            // setQuery.
            query->setCurrentRow(row);
        } catch (const std::exception& error) {
            showError(error);
            return false;
        }
        setCurrentColumn(column);
        return true;
    }
    return false;
}

// The dialog is created on first use and reused after that.
void DataGrid::openFindDialog()
{
    if (!m_findDialog)
        m_findDialog = new GridFindDialog(this);
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
    m_findDialog->textEdit()->setFocus();
    // The old text is selected so that typing replaces it.
    m_findDialog->textEdit()->selectAll();
}

// Serves refusals from both the model and the delegate.
void DataGrid::showRefusal(const QModelIndex& index, const QString& hint)
{
    if (!index.isValid())
        return;
    const QRect cell = m_view->visualRect(index);
    // Passing the cell's rectangle hides the tooltip once the mouse leaves that cell.
    QToolTip::showText(m_view->viewport()->mapToGlobal(cell.bottomLeft()), hint, m_view->viewport(), cell);
    Q_EMIT inputRefused(index.row(), index.column(), hint);
}

void DataGrid::showContextMenu(const QPoint& position)
{
    // A hook that returns true takes over the request, and the grid's own menu is not shown.
    if (m_contextMenuHook && m_contextMenuHook(position))
        return;
    m_contextMenu->popup(m_view->viewport()->mapToGlobal(position));
}

// Offers the last export's folder, or the home folder when that one no longer exists.
void DataGrid::exportToExcel()
{
    QString folder = lastExportFolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QFileDialog dialog(this, QStringLiteral("Экспорт в Excel"), folder, QStringLiteral("Книга Excel (*.xlsx)"));
    dialog.setObjectName(QStringLiteral("exportDialog"));
    // Qt's own dialog, so that it speaks Russian with the program's translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    // The proposed name comes from the top-level window's title.
    dialog.selectFile(exportFileName(window()->windowTitle()));
    // A cancelled dialog, or one that returns no file, exports nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // The folder is remembered even if writing then fails.
    lastExportFolder() = QFileInfo(path).absolutePath();
    exportTo(path);
}

// Returns true only when the file was written.
bool DataGrid::exportTo(const QString& path)
{
    // A value typed into an open editor is part of what the user sees: it goes in first.
    if (isEditingCell())
        m_view->closeOpenEditor(true);

    XlsxTable table;
    table.sheetName = window()->windowTitle();
    table.model = m_model;
    table.valueRole = QueryModel::ValueRole;
    table.displayFallback = false;
    // Columns can be written uniformly only when the model reports no cell backgrounds.
    table.uniformColumns = !m_model->hasCellBackground();
    bool anyFooter = false;
    QVariantList footer;
    // Columns go in visual order, so the file matches what the user sees after moving columns.
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int column = m_header->logicalIndex(visual);
        const GridColumn* settings = m_model->column(column);
        // Hidden columns and button columns are left out of the file.
        if (!settings || m_header->isSectionHidden(column) || settings->isButtonColumn())
            continue;
        table.columns << column;
        switch (settings->footer()) {
        case GridColumn::Footer::None:
            // An empty entry keeps the footer's cells aligned with their columns.
            footer << QVariant();
            break;
        case GridColumn::Footer::Text:
            footer << settings->footerText().trimmed();
            anyFooter = true;
            break;
        case GridColumn::Footer::Sum:
        case GridColumn::Footer::Count:
            footer << m_model->footerValue(column);
            anyFooter = true;
            break;
        }
    }
    // With no column footers at all, no footer row is written.
    if (anyFooter)
        table.footer = footer;

    QProgressDialog progress(QStringLiteral("Экспорт в Excel…"), QStringLiteral("Отмена"), 0, m_model->rowCount(),
                             this);
    progress.setObjectName(QStringLiteral("exportProgress"));
    progress.setWindowTitle(QStringLiteral("Экспорт в Excel"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kProgressDelayMs);
    // Kept from resetting at the last row, so the dialog stays until close() below.
    progress.setAutoReset(false);
    progress.setValue(0);
    // Returning false once the user cancels tells writeXlsx to stop writing.
    table.progress = [&progress](int written, int) {
        progress.setValue(written);
        return !progress.wasCanceled();
    };

    QString error;
    const bool written = writeXlsx(path, table, &error);
    progress.close();
    // A failure that comes without an error text shows no box.
    if (!written && !error.isEmpty())
        Messages::show(error, QStringLiteral("PLAM"), Messages::Icon::Error, Messages::Ok);
    return written;
}

// Returns the first column bound to fieldName, compared without case; a null grid, or a grid with
// no query, gives null.
GridColumn* FindColumnByFieldName(DataGrid* grid, const QString& fieldName)
{
    Query* query = grid ? grid->query() : nullptr;
    if (!query)
        return nullptr;
    for (GridColumn* column : grid->columns()) {
        // Button columns, columns without a field, and columns whose field the query lacks are
        // never matched.
        if (column->isButtonColumn() || column->fieldName().isEmpty() || query->fieldIndex(column->fieldName()) < 0)
            continue;
        if (column->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    }
    return nullptr;
}

// Returns true when the key has been dealt with here and the grid should do nothing more with it.
bool editingGridKeyDown(QKeyEvent* event, Query* rows)
{
    // The keypad modifier is dropped, so keypad Delete and Enter count the same as the main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Ctrl+Delete and Insert are swallowed, so neither removes nor adds a row.
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier)
        return true;
    if (event->key() == Qt::Key_Insert)
        return true;
    // Down moves the query to its next row instead of the view moving its cursor; it is swallowed
    // even when no query is open.
    if (event->key() == Qt::Key_Down) {
        if (rows && rows->isOpen())
            rows->next();
        return true;
    }
    return false;
}

// Each row of elements names a column in r_element: a visible row renames that column to
// n_element, and any other row hides it.
void applyColumnSettings(DataGrid* grid, Query* elements)
{
    elements->open();
    elements->first();
    while (!elements->eof()) {
        // Rows naming no matching column are skipped.
        if (GridColumn* column =
                FindColumnByFieldName(grid, elements->fieldByName(QStringLiteral("r_element")).asString())) {
            // A visible row only sets the title; it never shows a column that was hidden before.
            if (elements->fieldByName(QStringLiteral("visible")).asBoolean())
                column->setTitle(elements->fieldByName(QStringLiteral("n_element")).asString());
            else
                column->setVisible(false);
        }
        // The query is closed once every row has been read.
        elements->next();
    }
    elements->close();
}
