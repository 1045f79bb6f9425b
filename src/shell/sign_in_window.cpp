/*
 * Builds the sign-in dialog and runs the sign-in. The typed login and password are checked by the
 * server's GET_USER procedure over a connection opened with the service login from the settings
 * file; on success the same connection is reopened under the personal login that GET_USER returns.
 * SpeedButton2Click, reached from the Вход button or from Enter in any of the four boxes through
 * eventFilter, leads to GetLoginPasswordDB. That method also meets the server's demands: a newer
 * version rejects the dialog after a five-second wait, and a password-change demand opens the
 * change area through SpeedButton3Click, so the next click sends the new password. Every status
 * text goes through setStatus, which strips the service credentials and restarts the one-second
 * red blink driven by Timer1.
 */
#include "shell/sign_in_window.h"

#include "data/connection.h"
#include "data/connection_parameters.h"
#include "data/database_error.h"
#include "data/main_data_module.h"
#include "data/md5.h"
#include "data/query.h"
#include "data/settings_file.h"
#include "data/sql.h"
#include "data/user_context.h"
#include "shell/fonts.h"
#include "widgets/messages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

// Sent to GET_USER as the application argument, and also the base name of the batch file
// FormCreate removes.
const QString TForm7::kApplicationId = QStringLiteral("ZEL 6");

namespace {

// Text colour of the window and its buttons; kMaroon colours only the change area's caption.
const QColor kNavy(0, 0, 128);
const QColor kMaroon(128, 0, 0);

// Prefers the message a DatabaseError carries; any other exception's what() is read as UTF-8.
QString errorText(const std::exception& error)
{
    if (const auto* database = dynamic_cast<const DatabaseError*>(&error))
        return database->message();
    return QString::fromUtf8(error.what());
}

// The application's style with a star as the password character. A style sheet would say the
// same, but the first style sheet of a program costs its start a parser and a style of its own.
class StarPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Each password box gets a style object of its own, parented to the box, so the style is deleted
// together with the box.
QLineEdit* passwordBox(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // A star for each character, whatever the style's own password character. The box owns its
    // style, so the style outlives the box's own teardown.
    auto* style = new StarPasswordStyle;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The style's standard picture. Its built-in PNG is read as PNG alone: a reader left to guess
// the format loads every image format plugin first, which only slows the start. Where that file
// is not built in, the style's icon serves.
QPixmap standardPicture(QWidget* widget, QStyle::StandardPixmap which, const QString& builtInPng, int size)
{
    // The format is fixed to "png" and detection is switched off, so only the PNG reader is tried;
    // a null image means the resource is absent.
    QImageReader reader(builtInPng, "png");
    reader.setAutoDetectImageFormat(false);
    if (const QImage image = reader.read(); !image.isNull())
        return QPixmap::fromImage(image);
    // The fallback icon is drawn at size by size pixels: 48 for the computer picture, 40 for the
    // refresh picture.
    return widget->style()->standardIcon(which).pixmap(size, size);
}

// A plain label with an object name.
QLabel* caption(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

// With CustomizeWindowHint plus WindowTitleHint alone, the window gets a title bar without the
// usual minimise, maximise and close buttons. The environment is moved in before anything reads
// it, because FormCreate uses its program folder.
TForm7::TForm7(SignInEnvironment environment, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_environment(std::move(environment))
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Расчет распределение часов"));
    QFont windowFont(QStringLiteral("Palatino Linotype"), 10, QFont::Bold);
    windowFont.setStyleHint(QFont::Serif);
    // The serif bold face and the navy palette set here are inherited by every child widget that
    // does not set its own.
    setFont(ownFaceWhereItCovers(windowFont));
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::WindowText, kNavy);
    windowPalette.setColor(QPalette::ButtonText, kNavy);
    setPalette(windowPalette);

    // --- Upper group box: version, title, status, login and password, buttons ---
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    // The version label sits at a fixed place in the box's top left corner (the version
    // refusal moves it), above the laid-out contents.
    Label1 = caption(GroupBox1, "Label1", QString());
    // Label1 is a child of the box but is in none of its layouts, so only move() places it; the
    // top contents margin of 24 leaves room for it.
    Label1->move(8, 6);
    QFont versionFont = Label1->font();
    versionFont.setPointSize(8);
    Label1->setFont(versionFont);

    cxImage1 = caption(GroupBox1, "cxImage1", QString());
    cxImage1->setPixmap(standardPicture(this, QStyle::SP_ComputerIcon,
                                        QStringLiteral(":/qt-project.org/styles/commonstyle/images/computer-16.png"),
                                        48));
    cxLabel6 = caption(GroupBox1, "cxLabel6", QStringLiteral("КАФЕДРА"));
    QFont titleFont = cxLabel6->font();
    titleFont.setPointSize(22);
    titleFont.setItalic(true);
    cxLabel6->setFont(titleFont);
    // A grey copy with no blur, offset two pixels right and down, gives the title a raised look.
    auto* raised = new QGraphicsDropShadowEffect(cxLabel6);
    raised->setBlurRadius(0);
    raised->setOffset(2, 2);
    raised->setColor(QColor(160, 160, 160));
    cxLabel6->setGraphicsEffect(raised);

    RzLabel1 = caption(GroupBox1, "RzLabel1", QString());
    RzLabel1->setAlignment(Qt::AlignCenter);
    RzLabel1->setWordWrap(true);
    // Reserves room for the two-line status texts that setStatus shows, which keeps them from
    // crowding the boxes.
    RzLabel1->setMinimumHeight(56);
    RzLabel1->setFont(ownFaceWhereItCovers(QFont(QStringLiteral("Arial"), 10, QFont::Bold)));

    cxLabel1 = caption(GroupBox1, "cxLabel1", QStringLiteral("         Логин:    "));
    Login_Edit = new QLineEdit(GroupBox1);
    Login_Edit->setObjectName(QStringLiteral("Login_Edit"));
    QFont loginFont(QStringLiteral("Courier New"), 10);
    loginFont.setStyleHint(QFont::Monospace);
    Login_Edit->setFont(ownFaceWhereItCovers(loginFont));
    cxLabel2 = caption(GroupBox1, "cxLabel2", QStringLiteral("       Пароль:    "));
    Password_Edit = passwordBox(GroupBox1, "Password_Edit");

    // The buttons take the box as parent here; the layouts below only position them.
    SpeedButton2 = new QPushButton(QStringLiteral("Вход"), GroupBox1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton1 = new QPushButton(QStringLiteral("Отмена"), GroupBox1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton3 = new QPushButton(QStringLiteral("Дополнительно"), GroupBox1);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    // Never shown; its click is reached only through SpeedButton3Click being called directly.
    SpeedButton3->setVisible(false);
    for (QPushButton* button : {SpeedButton2, SpeedButton1, SpeedButton3}) {
        // No button becomes the dialog's default, so Enter is left to eventFilter rather than to
        // whichever button has focus.
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumWidth(110);
    }

    auto* title = new QHBoxLayout;
    title->addWidget(cxImage1);
    title->addWidget(cxLabel6, 1, Qt::AlignCenter);
    auto* credentials = new QGridLayout;
    credentials->addWidget(cxLabel1, 0, 0);
    credentials->addWidget(Login_Edit, 0, 1);
    credentials->addWidget(cxLabel2, 1, 0);
    credentials->addWidget(Password_Edit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton1);
    buttons->addStretch();
    auto* upper = new QVBoxLayout(GroupBox1);
    upper->setContentsMargins(12, 24, 12, 12);
    upper->addLayout(title);
    upper->addWidget(RzLabel1);
    upper->addLayout(credentials);
    upper->addLayout(buttons);

    // --- Lower group box: the password-change area ---
    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    cxLabel5 = caption(GroupBox2, "cxLabel5", QStringLiteral("Замена пароля"));
    QPalette changePalette = cxLabel5->palette();
    changePalette.setColor(QPalette::WindowText, kMaroon);
    cxLabel5->setPalette(changePalette);
    cxLabel3 = caption(GroupBox2, "cxLabel3", QStringLiteral("Новый пароль:"));
    Edit1 = passwordBox(GroupBox2, "Edit1");
    cxLabel4 = caption(GroupBox2, "cxLabel4", QStringLiteral("Подтверждение:"));
    Edit2 = passwordBox(GroupBox2, "Edit2");
    cxImage2 = caption(GroupBox2, "cxImage2", QString());
    cxImage2->setPixmap(standardPicture(this, QStyle::SP_BrowserReload,
                                        QStringLiteral(":/qt-project.org/styles/commonstyle/images/refresh-32.png"),
                                        40));
    // A new password consists of Latin letters, digits and underscores.
    const QRegularExpression newPasswordCharacters(QStringLiteral("[A-Za-z0-9_]*"));
    // The validator refuses any other character as it is typed. The empty text is allowed and is
    // caught later by the six-character check in SpeedButton2Click.
    Edit1->setValidator(new QRegularExpressionValidator(newPasswordCharacters, Edit1));
    Edit2->setValidator(new QRegularExpressionValidator(newPasswordCharacters, Edit2));

    auto* change = new QGridLayout(GroupBox2);
    change->setContentsMargins(12, 8, 12, 8);
    change->addWidget(cxLabel5, 0, 0, 1, 2, Qt::AlignCenter);
    change->addWidget(cxImage2, 0, 2, 3, 1, Qt::AlignCenter);
    change->addWidget(cxLabel3, 1, 0);
    change->addWidget(Edit1, 1, 1);
    change->addWidget(cxLabel4, 2, 0);
    change->addWidget(Edit2, 2, 1);
    // The change area starts hidden; ChangePassword stays false until SpeedButton3Click shows it.
    GroupBox2->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    // The window sizes itself to its contents until the change area opens.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Because of the fixed-size constraint above, this minimum also sets the window's width.
    GroupBox1->setMinimumWidth(440);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each timeout flips the status colour between red and transparent, so the text blinks once
    // every two seconds.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { setBlinkPhase(!m_blinkOn); });
    // The status starts in its red phase, so the first text shown is visible for a whole second.
    setBlinkPhase(true);
    Timer1->start();

    connect(SpeedButton2, &QPushButton::clicked, this, &TForm7::SpeedButton2Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TForm7::SpeedButton1Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TForm7::SpeedButton3Click);
    // All four boxes share one filter, so Enter in any of them signs in, including the change
    // area's boxes.
    for (QLineEdit* edit : {Login_Edit, Password_Edit, Edit1, Edit2})
        edit->installEventFilter(this);

    // Runs last, once Label1 and the other widgets it touches exist.
    FormCreate();
}

TForm7::~TForm7() = default;

void TForm7::FormCreate()
{
    // A batch file an older release left behind.
    QFile::remove(m_environment.programDirectory + QLatin1Char('/') + kApplicationId + QStringLiteral(".bat"));
    // The build time is the program file's own: its last link.
    Label1->setText(versionText(QFileInfo(QCoreApplication::applicationFilePath()).lastModified()));
    // Label1 has no layout to size it, so it must take its size from each new text itself.
    Label1->adjustSize();
    RepeatCount = 0;
    ChangePassword = false;
}

// The result reads "V.24   [ " followed by the time as day.month.year hours:minutes:seconds and "
// ]", with kVersion giving the number.
QString TForm7::versionText(const QDateTime& buildTime)
{
    // The Russian date-and-time form, whatever the workstation's own settings.
    return QStringLiteral("V.") + QString::number(kVersion) + QStringLiteral("   [ ") +
           buildTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral(" ]");
}

// Both passwords are sent as Md5Hex digests and never as typed text. The login appears twice, as
// the first and seventh arguments, and the sixth and seventh are separated by ", " where the
// others use a bare comma.
QString TForm7::getUserStatement(const QString& login, const QString& password, const QString& newPassword,
                                 const QString& localAddress, const QString& computerName)
{
    // "NULL" passes unquoted and undigested. A typed new password can never be that word, because
    // SpeedButton2Click refuses anything shorter than six characters.
    const QString newPasswordArgument =
        newPassword == QLatin1String("NULL") ? QStringLiteral("NULL") : Sql::text(Md5Hex(newPassword));
    // The last argument is the length of the new-password argument in characters. For an ordinary
    // sign-in "NULL" gives 4, so the statement ends with Sql::text("4").
    return QStringLiteral("EXEC GET_USER ") + Sql::text(login) + QLatin1Char(',') + Sql::text(Md5Hex(password)) +
           QLatin1Char(',') + newPasswordArgument + QStringLiteral(", ") + Sql::text(kApplicationId) +
           QStringLiteral(", ") + Sql::text(localAddress) + QStringLiteral(", ") + Sql::text(computerName) +
           QStringLiteral(", ") + Sql::text(login) + QLatin1Char(',') + Sql::text(QStringLiteral("0")) +
           QLatin1Char(',') + Sql::text(QString::number(newPasswordArgument.size()));
}

// Every occurrence is removed, case-sensitively. Both values stay empty until GetLoginPasswordDB
// has read the settings file, so texts shown earlier pass through unchanged.
QString TForm7::withoutServiceSecrets(QString text) const
{
    if (!m_serviceLogin.isEmpty())
        text.remove(m_serviceLogin, Qt::CaseSensitive);
    if (!m_servicePassword.isEmpty())
        text.remove(m_servicePassword, Qt::CaseSensitive);
    return text;
}

// Every status text, including server messages and database errors, goes through the secret filter
// before it is shown.
void TForm7::setStatus(const QString& text)
{
    RzLabel1->setText(withoutServiceSecrets(text));
    // A new text shows at once and then blinks.
    setBlinkPhase(true);
    // Restarting the running timer gives the new text a full second in red before the first flip;
    // a stopped timer is left stopped.
    if (Timer1->isActive())
        Timer1->start();
}

void TForm7::setBlinkPhase(bool on)
{
    m_blinkOn = on;
    QPalette statusPalette = RzLabel1->palette();
    // Transparent hides the text without clearing it, so the label keeps its size between phases.
    statusPalette.setColor(QPalette::WindowText, on ? QColor(Qt::red) : QColor(Qt::transparent));
    RzLabel1->setPalette(statusPalette);
}

// Used for database errors; the box is filtered like the status line.
void TForm7::showMessage(const QString& text)
{
    Messages::show(withoutServiceSecrets(text), QStringLiteral("PLAM"), Messages::Icon::None, Messages::Ok);
}

// Each call reads the settings file again, so a changed file takes effect at the next click. Every
// failure returns false and leaves the window open, except a newer server version, which ends the
// dialog.
bool TForm7::GetLoginPasswordDB(Connection* ADO_Conn, const QString& NewPassword)
{
    // A missing or short settings file raises: the error box shows it (naming the places looked
    // in) and the window stays.
    const QString settingsPath =
        SettingsFile::locate(m_environment.settingsFolders.isEmpty() ? QStringList{m_environment.programDirectory}
                                                                     : m_environment.settingsFolders);
    // Reading can raise; nothing here catches that, so the exception passes to the caller.
    const SettingsFile settings = SettingsFile::read(settingsPath);
    // Kept for withoutServiceSecrets, so error texts from the connection never show the service
    // credentials.
    m_serviceLogin = settings.serviceLogin;
    m_servicePassword = settings.servicePassword;

    // The connection is closed first, because the directory and connection text below are changed
    // before it opens again.
    ADO_Conn->close();
    if (m_environment.databaseBesideSettings)
        ADO_Conn->setDataDirectory(QFileInfo(settingsPath).absolutePath());
    // The arguments go in the order password, login, database, server; the personal reconnection
    // below uses the same order.
    ADO_Conn->setConnectionText(ConnectionParameters::compose(settings.servicePassword, settings.serviceLogin,
                                                              settings.database, settings.server));
    try {
        ADO_Conn->open();
    } catch (const std::exception& error) {
        // Without the service connection the user check cannot run: the attempt ends here.
        setStatus(errorText(error));
        return false;
    }

    // Filled only when GET_USER accepts the user; they are used after the query has gone.
    QString personalLogin;
    QString personalPassword;
    {
        // The query lives only in this block, so it is destroyed before the connection is reopened
        // under the personal login.
        Query getUser(ADO_Conn, QStringLiteral("ADOQ_GetUser"));
        try {
            getUser.setSql(getUserStatement(Login_Edit->text(), Password_Edit->text(), NewPassword,
                                            m_environment.localAddress(), m_environment.computerName()));
            getUser.open();

            // The server's version outranks everything else it returns. With kVersion at 24, a 25
            // in field 5 refuses the sign-in even if the password was right.
            if (getUser.field(5).asInteger() > kVersion) {
                Label1->move(14, Label1->y());
                Label1->setText(QStringLiteral("Пожалуйста, скачайте новую версию с портала ZEL!"));
                Label1->adjustSize();
                // Paints the new notice now, because the wait below blocks the event loop and no
                // paint event would run until it returns.
                repaint();
                m_environment.wait(std::chrono::seconds(5));
                // The program ends: the main window sees the sign-in cancelled.
                Timer1->stop();
                done(QDialog::Rejected);
                return false;
            }

            // A non-empty message from the server in field 4 is its refusal, shown as the status;
            // nothing else is read from the row.
            const QString message = getUser.field(4).asString();
            if (!message.isEmpty()) {
                setStatus(message);
                return false;
            }

            // A negative state demands a change even when the change area is already open, so the
            // sign-in cannot go on until the server reports another state.
            const qint64 passwordState = getUser.field(3).asInteger();
            // A state below 20 demands a change at every attempt until the change area is open,
            // so a mistyped first attempt does not skip the demand; once it is open, the same
            // answer signs in with the new password.
            if (passwordState < 0 ||
                (!ChangePassword && !getUser.field(0).asString().isEmpty() && passwordState < 20)) {
                // The service connection is closed before the change area opens; the next click
                // reopens it with the new password.
                ADO_Conn->close();
                setStatus(QStringLiteral("Вы должны поменять пароль\nЭто делается для безопастности и сохранения "
                                         "данных от злоумышлеников"));
                SpeedButton3Click();
                return false;
            }

            // Fields 0 and 1 carry the personal login and password, passed through ShiftCharsUp
            // before use; field 2 is the user's id.
            personalLogin = ShiftCharsUp(getUser.field(0).asString());
            personalPassword = ShiftCharsUp(getUser.field(1).asString());
            userContext().id_zel_user = int(getUser.field(2).asInteger());
        } catch (const std::exception& error) {
            // Any failure of the statement or of reading its fields is shown in full, then
            // summarised in the status line as a wrong login or password.
            showMessage(errorText(error));
            setStatus(QStringLiteral("Неверно ввели логин или пароль"));
            getUser.close();
            ADO_Conn->close();
            return false;
        }
    }

    // ConnectionSuccess runs inside this try, so a failed probe also ends in the catch below.
    try {
        ADO_Conn->close();
        ADO_Conn->setConnectionText(
            ConnectionParameters::compose(personalPassword, personalLogin, settings.database, settings.server));
        ADO_Conn->open();
        // Records the login exactly as typed, not the personal login that GET_USER returned.
        userContext().ZEL_User = Login_Edit->text();
        ConnectionSuccess();
        return true;
    } catch (const std::exception& error) {
        // The error box shows the failure and the status line is cleared, then the connection is
        // closed so nothing stays open under either login.
        showMessage(errorText(error));
        setStatus(QString());
        ADO_Conn->close();
        return false;
    }
}

// Any exception from open() passes to the caller; GetLoginPasswordDB calls this inside its try, so
// a failed probe ends the sign-in with false.
void TForm7::ConnectionSuccess()
{
    DM->ADOQ_Exec->close();
    DM->ADOQ_Exec->setSql(QStringLiteral("SELECT GETDATE()"));
    DM->ADOQ_Exec->open();
}

// Reached by the button and by Enter in any of the four boxes.
void TForm7::SpeedButton2Click()
{
    // Counts every attempt, even one refused before the server is asked; a quint8, it wraps to 0
    // after 255.
    ++RepeatCount;
    bool signedIn = false;
    // With the change area open, the new password is checked locally first, so a mismatch or a
    // short password never reaches the server.
    if (ChangePassword) {
        if (Edit1->text() != Edit2->text()) {
            Edit1->clear();
            Edit2->clear();
            setStatus(QStringLiteral("Новый пароль подтвержден не верно!!!\nПодтвердите пароль заново."));
            return;
        }
        // Measured after the equality check, so both boxes hold the same text here; for example
        // five characters are refused and six pass.
        if (Edit1->text().size() < 6) {
            Edit1->clear();
            Edit2->clear();
            setStatus(QStringLiteral("Пароль должен состоять не менее чем из 6 символов!!!\nВведите новый пароль "
                                     "заново."));
            return;
        }
        // The new password takes the place of "NULL" in GET_USER; the typed old password still
        // goes as the second argument.
        signedIn = GetLoginPasswordDB(DM->ADOCon, Edit1->text());
    } else {
        signedIn = GetLoginPasswordDB(DM->ADOCon, QStringLiteral("NULL"));
    }
    if (signedIn) {
        // Sets the connection's date order to day-month-year; it is run only once the personal
        // login is open, since it belongs to that session.
        Query dateFormat(DM->ADOCon, QStringLiteral("ADOQ_DateFormat"));
        dateFormat.setSql(QStringLiteral("SET DATEFORMAT dmy"));
        dateFormat.execute();
        Timer1->stop();
        // The blink stops before the dialog closes so no further timeouts reach it.
        accept();
    }
}

void TForm7::SpeedButton1Click()
{
    // The program ends: the main window sees the sign-in cancelled.
    Timer1->stop();
    reject();
}

// Idempotent: once the area is open, later calls return at once.
void TForm7::SpeedButton3Click()
{
    if (ChangePassword)
        return;
    // The fixed-size constraint would otherwise pin the window to its contents and ignore the
    // resize below.
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    GroupBox2->setVisible(true);
    // Clears the minimum and maximum that SetFixedSize left on the window, so the user can resize
    // it from now on.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Keeps the width and makes the window kChangeAreaHeight (380) pixels tall.
    resize(width(), kChangeAreaHeight);
    ChangePassword = true;
}

// Installed on the login, password and both new-password boxes.
bool TForm7::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The key press is consumed, so the box does not see it and no other handler acts on the
        // same Enter.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            SpeedButton2Click();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && (watched == Login_Edit || watched == Password_Edit)) {
        // A click in the login or password box clears the status text; clicks in the change area's
        // boxes leave it alone.
        RzLabel1->clear();
    }
    // Every other event continues on to its box unchanged.
    return QDialog::eventFilter(watched, event);
}
