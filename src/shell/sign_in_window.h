#pragma once

#include "shell/sign_in_environment.h"

#include <QDialog>
#include <QString>

class Connection;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The sign-in window (Form7): checks the typed login and password with the database's user
// check GET_USER under the service login of the settings file, then leaves the connection
// open under the user's personal login. It carries the password change the server demands
// and refuses to go on when the server reports a newer version of the program.
class TForm7 : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kVersion = 24;
    static constexpr int kChangeAreaHeight = 380;
    static const QString kApplicationId; // "ZEL 6"

    explicit TForm7(SignInEnvironment environment = SignInEnvironment::system(), QWidget* parent = nullptr);
    ~TForm7() override;

    quint8 RepeatCount = 0;      // clicks on "Вход" since the window was created
    bool ChangePassword = false; // the password-change area is open

    // --- Components ---
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr; // version
    QLabel* cxLabel6 = nullptr;
    QLabel* cxImage1 = nullptr;
    QLabel* RzLabel1 = nullptr; // status, blinking red
    QLabel* cxLabel1 = nullptr;
    QLineEdit* Login_Edit = nullptr;
    QLabel* cxLabel2 = nullptr;
    QLineEdit* Password_Edit = nullptr;
    QPushButton* SpeedButton2 = nullptr; // "Вход"
    QPushButton* SpeedButton1 = nullptr; // "Отмена"
    QPushButton* SpeedButton3 = nullptr; // never visible: the switch that opens the change area
    QGroupBox* GroupBox2 = nullptr;      // the password-change area
    QLabel* cxLabel5 = nullptr;
    QLabel* cxLabel3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* cxLabel4 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* cxImage2 = nullptr;
    QTimer* Timer1 = nullptr; // the status label's blinking

    // Checks the user with GET_USER and opens the connection under the personal login.
    // newPassword is "NULL" for an ordinary sign-in. True when the connection is open under the
    // personal login and the user's identity is set in the main window.
    bool GetLoginPasswordDB(Connection* ADO_Conn, const QString& NewPassword);
    // Probes the connection with "SELECT GETDATE()" on the scratch query; a failure raises.
    void ConnectionSuccess();

    void SpeedButton2Click(); // "Вход"
    void SpeedButton1Click(); // "Отмена"
    void SpeedButton3Click(); // opens the password-change area

    // The GET_USER statement with its nine positional arguments.
    static QString getUserStatement(const QString& login, const QString& password, const QString& newPassword,
                                    const QString& localAddress, const QString& computerName);
    // The version label's text for a build time.
    static QString versionText(const QDateTime& buildTime);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void setStatus(const QString& text);
    void setBlinkPhase(bool on);
    // The text with the service login and the service password taken out.
    QString withoutServiceSecrets(QString text) const;
    void showMessage(const QString& text);

    SignInEnvironment m_environment;
    QString m_serviceLogin;
    QString m_servicePassword;
    bool m_blinkOn = true;
};
