#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "data/user_context.h"
#include "shell/report_module.h"
#include "shell/sign_in_environment.h"

class QMdiArea;
class QPushButton;
class QLabel;
class QGroupBox;
class QSplitter;

// The main window (Form4): the frame of the multiple-document interface with the command bar,
// and the holder of the user context that every other window reads directly.
class TForm4 : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    // --- User context: the names under which the sign-in and the show-time loading fill it ---
    int& id_zel_user = userContext().id_zel_user;
    QString& ZEL_User = userContext().ZEL_User;
    int& V_GetCurrentAcademicIdYear = userContext().V_GetCurrentAcademicIdYear;
    int& V_GetCurrentAcademicIdWS = userContext().V_GetCurrentAcademicIdWS;
    int& VuzDefaults60 = userContext().VuzDefaults60;
    int& ZEL29 = userContext().ZEL29;
    int& plamPermiss_security = userContext().plamPermiss_security;
    QString& pps_1_1 = userContext().pps_1_1;
    QString& sv_plam_2 = userContext().sv_plam_2;
    QString& ZEL7 = userContext().ZEL7;
    QString& plam_educ_sh_RS = userContext().plam_educ_sh_RS;

    // --- Components ---
    QGroupBox* cxGroupBox2 = nullptr;
    QLabel* RzPanel1 = nullptr;
    QLabel* periodStatus = nullptr; // status bar: the current load window's filling period
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
    QPushButton* RzBitBtn3 = nullptr;
    QPushButton* RzBitBtn6 = nullptr;
    QPushButton* RzBitBtn7 = nullptr;
    QPushButton* RzBitBtn8 = nullptr;
    QPushButton* RzBitBtn9 = nullptr;
    QPushButton* RzBitBtn10 = nullptr;
    QSplitter* cxSplitter1 = nullptr;
    QMdiArea* mdiArea = nullptr;

    // Runs the sign-in modally, before the main window is built (only what the sign-in needs
    // is created until it succeeds); false when it was cancelled (the program then ends). The
    // environment is what the sign-in takes from the machine it runs on (tests replace it).
    static bool FormCreate(const SignInEnvironment& environment = SignInEnvironment::system());
    // The show-time loading; false when a statement failed (the program then ends).
    bool FormShow();

    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void RzBitBtn6Click();
    void RzBitBtn7Click();
    void RzBitBtn8Click();
    void RzBitBtn9Click();
    void RzBitBtn10Click();

protected:
    // The first showing runs FormShow.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The command of a single-instance child window: focuses the open one, or creates one with
    // create() and shows it in the client area at its full size. The window frees itself when
    // closed and clears its own program-wide reference. While it is open a click focuses it, or
    // maximizes and focuses it.
    enum class WhenOpen { Focus, Maximize };
    template <class Window, class Create>
    void openChildWindow(QPointer<Window>& instance, Create create, WhenOpen whenOpen = WhenOpen::Focus);
    // Hosts a window in the client area, at the area's full size; it scrolls rather than clips
    // when the area is smaller than the window's minimum size.
    void showChildWindow(QWidget* window);
    // The status bar shows what the current child window reports (its filling period).
    void showChildStatus();
    // Brings an open child window to the front and gives it the focus.
    void focusChildWindow(QWidget* window);
    // The command of a modal window: a new one for each click, with the button's caption, shown
    // modally and destroyed when it closes.
    template <class Window> void showModalWindow(QPushButton* button);
    // The same for a report window, made by the reports module (loaded on the first report);
    // an error message when the module cannot be loaded.
    void showReportWindow(ReportModule::Window which, QPushButton* button);

    bool m_shown = false;
};

extern TForm4* Form4;
