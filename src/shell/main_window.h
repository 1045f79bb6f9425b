#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "sign_in_environment.h"

class QMdiArea;
class QPushButton;
class QLabel;
class QGroupBox;
class QSplitter;
class TForm1;

// The main window (Form4): the frame of the multiple-document interface with the command bar,
// and the holder of the user context that every other window reads directly.
class TForm4 : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    // --- User context ---
    int id_zel_user = 0;
    QString ZEL_User;
    int V_GetCurrentAcademicIdYear = 0;
    int V_GetCurrentAcademicIdWS = 0;
    int VuzDefaults60 = 0;
    int ZEL29 = 0;
    int plamPermiss_security = 0;
    QString pps_1_1;
    QString sv_plam_2;
    QString ZEL7;
    QString plam_educ_sh_RS;

    // --- Components ---
    QGroupBox* cxGroupBox2 = nullptr;
    QLabel* RzPanel1 = nullptr;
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

    // What the sign-in takes from the machine it runs on (tests replace it).
    SignInEnvironment signInEnvironment = SignInEnvironment::system();

    // Runs the sign-in modally; false when it was cancelled (the program then ends).
    bool FormCreate();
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
    bool m_shown = false;
};

// Sets Form4->plamPermiss_security from the filling permission of the year, half-year and
// department: the colors value of its V_plamPermiss row, or 0 when there is none.
void LoadPlamPermissSecurity(int year, int halfYear, int department);

extern TForm4* Form4;
// The open fixed-discipline load window, or null (it clears this when it closes).
extern QPointer<TForm1> Form1;
