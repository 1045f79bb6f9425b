/*
 * Builds the main window: a splitter holding a command bar of absolutely placed buttons on the
 * left and a multiple-document area on the right, with each button wired to a command.
 * Single-instance child windows go into the area through openChildWindow and showChildWindow, and
 * their frames delete themselves on close. Modal and report windows are built anew for each click
 * and destroyed when they close. The first requested show runs FormShow, which fills the user
 * context from the database and opens the shared queries. The status bar follows the current child
 * window, and closing the main window first asks every child to close.
 */
#include "shell/main_window.h"

#include "admin/additional_load_window.h"
#include "admin/filling_schedule_window.h"
#include "admin/staff_window.h"
#include "data/credit_data_module.h"
#include "data/main_data_module.h"
#include "data/sql.h"
#include "elective_load/elective_window.h"
#include "fixed_load/load_window.h"
#include "frame/modal_dialog.h"
#include "shell/report_module.h"
#include "shell/sign_in_window.h"
#include "widgets/error_box.h"
#include "widgets/messages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <memory>

// The program-wide main window; runProgram sets it, and the destructor clears it only while it
// still names this window.
TForm4* Form4 = nullptr;

namespace {

// The command bar: the panel docked across its top, the close button docked across its
// bottom, the command buttons at fixed places in between.
class CommandBar : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;
    // Both are stretched across the inner width on each resize; either may stay null and is then
    // left where it is.
    QWidget* top = nullptr;
    QWidget* bottom = nullptr;

protected:
    // Runs after the base class so contentsRect reflects the new size inside the frame.
    // QRect::bottom() is top plus height minus one, hence the +1: with an inner rect from y 20 of
    // height 500, bottom() is 519, and a 40-pixel close button lands at y 480, ending on 519.
    void resizeEvent(QResizeEvent* event) override
    {
        QGroupBox::resizeEvent(event);
        const QRect inner = contentsRect();
        if (top)
            top->setGeometry(inner.left(), inner.top(), inner.width(), top->height());
        if (bottom)
            bottom->setGeometry(inner.left(), inner.bottom() + 1 - bottom->height(), inner.width(), bottom->height());
    }
};

// A command button: its caption breaks at line breaks and wraps at word boundaries, in raised
// letters (a light copy one pixel down and right under the text).
class CommandButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    // The style draws the button with its text cleared, because its own label does not wrap; the
    // caption is then drawn here, wrapped, in the contents rectangle narrowed by two pixels on
    // each side.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        // The white copy one pixel down and right is drawn only for an enabled button, so a
        // disabled one shows the plain caption.
        if (isEnabled()) {
            painter.setPen(Qt::white);
            painter.drawText(area.translated(1, 1), flags, caption);
        }
        // The enabled flag selects the palette's disabled ButtonText for a disabled button, which
        // commandButton leaves at the style's grey.
        style()->drawItemText(&painter, area, flags, option.palette, isEnabled(), caption, QPalette::ButtonText);
    }
};

const QColor kNavy(0, 0, 128);
const QColor kMaroon(128, 0, 0);

// The serif hint lets font substitution pick a serif face where Palatino Linotype is not
// installed.
QFont commandFont(int pointSize)
{
    QFont font(QStringLiteral("Palatino Linotype"), pointSize, QFont::Bold);
    font.setStyleHint(QFont::Serif);
    return font;
}

QPushButton* commandButton(QWidget* bar, const char* name, const QString& caption, int top, int height,
                           const QColor& textColour, int pointSize)
{
    auto* button = new CommandButton(caption, bar);
    button->setObjectName(QString::fromLatin1(name));
    // Every command button sits at x 15 and is 215 pixels wide; only top and height vary, and the
    // bar never lays them out itself.
    button->setGeometry(15, top, 215, height);
    button->setFont(commandFont(pointSize));
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    // Disabled buttons keep the style's grey.
    palette.setColor(QPalette::Active, QPalette::ButtonText, textColour);
    // The inactive group is set too, so the caption keeps its colour while another window is
    // active.
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, textColour);
    button->setPalette(palette);
    return button;
}

} // namespace

TForm4::TForm4(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Расчёт распределение нагрузки кафедры"));
    QFont windowFont(QStringLiteral("Tahoma"), 8);
    windowFont.setStyleHint(QFont::SansSerif);
    setFont(windowFont);

    // Kept as a CommandBar so its top and bottom widgets can be set; cxGroupBox2 holds the same
    // object as a group box.
    auto* bar = new CommandBar;
    cxGroupBox2 = bar;
    cxGroupBox2->setObjectName(QStringLiteral("cxGroupBox2"));
    cxGroupBox2->setMinimumWidth(40);

    // The panel shows the user's full name, which FormShow sets.
    RzPanel1 = new QLabel(cxGroupBox2);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setFixedHeight(36);
    RzPanel1->setAlignment(Qt::AlignCenter);
    RzPanel1->setWordWrap(true);
    RzPanel1->setFrameShape(QFrame::Panel);
    RzPanel1->setFrameShadow(QFrame::Raised);
    RzPanel1->setAutoFillBackground(true);
    RzPanel1->setFont(commandFont(10));
    QPalette panelPalette = RzPanel1->palette();
    panelPalette.setColor(QPalette::Window, QColor(94, 183, 255));
    panelPalette.setColor(QPalette::WindowText, Qt::black);
    RzPanel1->setPalette(panelPalette);
    bar->top = RzPanel1;

    // Captions break their lines where the designer put a carriage return.
    RzBitBtn2 =
        commandButton(cxGroupBox2, "RzBitBtn2", QStringLiteral("Нагрузка на дисциплины \n(фиксированные предметы)"), 49,
                      70, Qt::black, 9);
    RzBitBtn3 = commandButton(cxGroupBox2, "RzBitBtn3",
                              QStringLiteral("Нагрузка на \nдисциплины по выбору\n(регистрируемые предметы)"), 125, 70,
                              Qt::black, 9);
    RzBitBtn8 = commandButton(cxGroupBox2, "RzBitBtn8", QStringLiteral("Должности ППС"), 201, 60, kNavy, 10);
    RzBitBtn9 =
        commandButton(cxGroupBox2, "RzBitBtn9", QStringLiteral("Дополнительная \nнагрузка"), 267, 60, kNavy, 10);
    RzBitBtn6 = commandButton(cxGroupBox2, "RzBitBtn6", QStringLiteral("Отчеты  кафедры"), 333, 60, kNavy, 10);
    RzBitBtn7 = commandButton(cxGroupBox2, "RzBitBtn7", QStringLiteral("Отчет индивидуальный план преподавателя"), 399,
                              60, kNavy, 10);
    RzBitBtn10 = commandButton(cxGroupBox2, "RzBitBtn10", QStringLiteral("График распределения\nнагрузки кафедр"), 465,
                               60, kMaroon, 10);
    // Top 0 is provisional: as the bar's bottom widget, it is moved to the foot of the bar on each
    // resize.
    RzBitBtn1 = commandButton(cxGroupBox2, "RzBitBtn1", QStringLiteral("Закрыть программу"), 0, 40, Qt::black, 10);
    bar->bottom = RzBitBtn1;

    mdiArea = new QMdiArea;
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // A child window larger than a small screen's client area is scrolled, never clipped.
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    cxSplitter1 = new QSplitter(Qt::Horizontal);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    cxSplitter1->setHandleWidth(8);
    cxSplitter1->setChildrenCollapsible(true);
    cxSplitter1->addWidget(cxGroupBox2);
    cxSplitter1->addWidget(mdiArea);
    cxSplitter1->setStretchFactor(0, 0);
    cxSplitter1->setStretchFactor(1, 1);
    // The bar starts 249 pixels wide; with stretch factors 0 and 1, any width gained or lost on
    // resize goes to the document area.
    cxSplitter1->setSizes({249, 1000});
    setCentralWidget(cxSplitter1);
    periodStatus = new QLabel;
    periodStatus->setObjectName(QStringLiteral("periodStatus"));
    statusBar()->addWidget(periodStatus);
    // Activating another child window refreshes the status bar.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, &TForm4::showChildStatus);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TForm4::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TForm4::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TForm4::RzBitBtn3Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TForm4::RzBitBtn6Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TForm4::RzBitBtn7Click);
    connect(RzBitBtn8, &QPushButton::clicked, this, &TForm4::RzBitBtn8Click);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TForm4::RzBitBtn9Click);
    connect(RzBitBtn10, &QPushButton::clicked, this, &TForm4::RzBitBtn10Click);
}

TForm4::~TForm4()
{
    if (Form4 == this)
        Form4 = nullptr;
}

// The sign-in dialog lives on the stack and is gone when this returns, whatever its result.
bool TForm4::FormCreate(const SignInEnvironment& environment)
{
    TForm7 signIn(environment);
    return signIn.exec() == QDialog::Accepted;
}

bool TForm4::FormShow()
{
    return runOrEndProgram([this] {
        // These four strings start empty on every loading, before any statement runs.
        pps_1_1.clear();
        sv_plam_2.clear();
        ZEL7.clear();
        plam_educ_sh_RS.clear();

        // Every statement below reuses this one query, so each value is read right after its own
        // statement, before the next reopen replaces the result.
        Query* exec = DM->ADOQ_Exec;
        const auto openExec = [exec](const QString& text) {
            exec->reopen(text);
        };

        openExec(QStringLiteral("exec SP_user_prog  @id_ZEL_user=") + Sql::id(id_zel_user) +
                 QStringLiteral(", @id_prog_list=29"));
        ZEL29 = int(exec->fieldByName(QStringLiteral("securitys")).asInteger());
        // RzBitBtn10 shows only when the user's securitys for program list 29 is above zero.
        RzBitBtn10->setVisible(ZEL29 > 0);

        openExec(
            QStringLiteral("SELECT dbo.t_fio.s_t_fio FROM dbo.ZELTeacher INNER JOIN dbo.t_fio ON "
                           "dbo.ZELTeacher.id_teacher = dbo.t_fio.id_teacher WHERE dbo.ZELTeacher.id_zel_login =") +
            Sql::id(id_zel_user));
        RzPanel1->setText(exec->fieldByName(QStringLiteral("s_t_fio")).asString());

        openExec(QStringLiteral("SELECT id_field FROM VuzDefaults WHERE id_vuz_defaults = 60"));
        VuzDefaults60 = int(exec->fieldByName(QStringLiteral("id_field")).asInteger());

        openExec(QStringLiteral("SELECT id_a_year FROM V_GetCurrentAcademicIdYear"));
        V_GetCurrentAcademicIdYear = int(exec->fieldByName(QStringLiteral("id_a_year")).asInteger());

        openExec(QStringLiteral("SELECT id_ws FROM V_GetCurrentAcademicIdWS"));
        V_GetCurrentAcademicIdWS = int(exec->fieldByName(QStringLiteral("id_ws")).asInteger());

        // The user's departments, ordered by Kafedra.f1, stay open in their own query.
        DM->ADOQ_Kafedra->reopen(
            QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra WHERE "
                           "User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND User_Kafedra.id_login =") +
            Sql::id(id_zel_user) + QStringLiteral(" ORDER BY Kafedra.f1"));

        DM->ADOQ_year->open();
        DM->ADOQ_WS->open();
        DM->ADOQ_bk->open();
        DM->ADOQ_plan_fakt->open();
        DM->ADOQ_TypeChasov->open();
        DM2->ADOQ_vid_zaniatiy->open();
    });
}

void TForm4::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs once, on the first show the program requests; a show that comes from the
    // window system does not reload.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

void TForm4::closeEvent(QCloseEvent* event)
{
    // As the frame of the child windows, it first lets each of them close (a load window posts
    // its pending row then); one that stays open keeps the program running.
    mdiArea->closeAllSubWindows();
    // Closed frames may linger in the list until they are deleted, so a frame that refused to
    // close is recognised by still being visible, not by being listed.
    for (QMdiSubWindow* window : mdiArea->subWindowList()) {
        if (window->isVisible()) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // Ends the message loop; runProgram then deletes the window and the data modules.
    QCoreApplication::exit(0);
}

void TForm4::RzBitBtn1Click()
{
    close();
}

void TForm4::RzBitBtn2Click()
{
    // A title bar shows one line: the button's line breaks become blanks.
    const QString caption = RzBitBtn2->text().simplified();
    // openChildWindow has set Form1 to either the open window or a new one, so the title is set in
    // both cases.
    openChildWindow(Form1, [] { return new TForm1; });
    Form1->setWindowTitle(caption);
}

void TForm4::RzBitBtn3Click()
{
    // The window keeps its own caption; when open it is maximized and focused.
    openChildWindow(
        Form10, [] { return new TForm10; }, WhenOpen::Maximize);
}

template <class Window, class Create>
void TForm4::openChildWindow(QPointer<Window>& instance, Create create, WhenOpen whenOpen)
{
    // The QPointer turns null once the window is destroyed, so a window closed earlier is created
    // again rather than focused.
    if (instance) {
        if (whenOpen == WhenOpen::Maximize)
            if (auto* frame = qobject_cast<QMdiSubWindow*>(instance->parentWidget()))
                frame->showMaximized();
        focusChildWindow(instance);
        return;
    }
    instance = create();
    showChildWindow(instance);
}

template <class Window> void TForm4::showModalWindow(QPushButton* button)
{
    // A new window on the stack for each click, destroyed when exec returns.
    Window window(this);
    window.setWindowTitle(button->text());
    window.exec();
}

void TForm4::showReportWindow(ReportModule::Window which, QPushButton* button)
{
    QString error;
    // The dialog is deleted when this returns, after exec.
    const std::unique_ptr<QDialog> window(ReportModule::createWindow(which, this, &error));
    if (!window) {
        Messages::show(QStringLiteral("Отчеты недоступны: %1.").arg(error), QStringLiteral("PLAM"),
                       Messages::Icon::Error, Messages::Ok);
        return;
    }
    window->setWindowTitle(button->text());
    window->exec();
}

void TForm4::showChildWindow(QWidget* window)
{
    // A title bar with a system menu and a close button only: CustomizeWindowHint leaves out the
    // minimize and maximize buttons.
    QMdiSubWindow* frame = mdiArea->addSubWindow(window, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowIcon(window->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // Placed at the area's origin, at the viewport's size grown to the frame's minimum wherever
    // that is larger: a viewport of 800 by 500 and a minimum of 900 by 400 give 900 by 500, which
    // the area then scrolls.
    frame->setGeometry(QRect(QPoint(0, 0), mdiArea->viewport()->size().expandedTo(frame->minimumSizeHint())));
    // Only a ChildWindow reports a status; any other window leaves the bar empty.
    if (auto* child = qobject_cast<ChildWindow*>(window))
        connect(child, &ChildWindow::statusTextChanged, this, &TForm4::showChildStatus);
    // Queued, so the status is read only after the frame has been removed from the area.
    connect(frame, &QObject::destroyed, this, &TForm4::showChildStatus, Qt::QueuedConnection);
    frame->show();
}

void TForm4::showChildStatus()
{
    // The text is empty when no window is current or when the current one is not a ChildWindow.
    QMdiSubWindow* current = mdiArea->currentSubWindow();
    const auto* child = current ? qobject_cast<ChildWindow*>(current->widget()) : nullptr;
    periodStatus->setText(child ? child->statusText() : QString());
}

void TForm4::focusChildWindow(QWidget* window)
{
    // A window hosted in the area is activated through its frame; the focus then goes to the
    // window itself in every case.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        mdiArea->setActiveSubWindow(frame);
        frame->setFocus();
    }
    window->setFocus();
}

// The report commands differ only in the window they ask of the module, and the modal commands
// below differ only in the window type.
void TForm4::RzBitBtn6Click()
{
    showReportWindow(ReportModule::Window::DepartmentReports, RzBitBtn6);
}

void TForm4::RzBitBtn7Click()
{
    showReportWindow(ReportModule::Window::TeacherPlan, RzBitBtn7);
}

void TForm4::RzBitBtn8Click()
{
    showModalWindow<TForm18>(RzBitBtn8);
}

void TForm4::RzBitBtn9Click()
{
    showModalWindow<TForm19>(RzBitBtn9);
}

void TForm4::RzBitBtn10Click()
{
    showModalWindow<TForm21>(RzBitBtn10);
}
