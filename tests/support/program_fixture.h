#pragma once

// The program's state after the sign-in and the main window's first showing, for the tests of
// the windows: the main data module connected to a fixture database built from the real schema
// and procedures plus the test's own data, the user context of a signed-in user, the shared
// lists open, every statement sent recorded and every message box answered by a recorder.

#include "data/connection.h"
#include "data/connection_parameters.h"
#include "data/credit_data_module.h"
#include "data/main_data_module.h"
#include "data/md5.h"
#include "data/user_context.h"
#include "shell/main_window.h"
#include "test_database.h"
#include "widgets/message_recorder.h"

#include <memory>

class ProgramFixture
{
public:
    // Signs in as login (its departments are those of User_Kafedra.id_login) under the user
    // name; the current academic year and half-year are 1.
    ProgramFixture(const QString& data, int login, const QString& userName)
    {
        db = std::make_unique<TestDatabase>();
        db->exec(data);
        db->addLogin(userName, QStringLiteral("pw"));
        // The personal login belongs to the sign-in user `login` (its departments, its rights).
        db->owner().executeWithParameters(
            QStringLiteral("INSERT INTO zel_login (id_zel_login, login, password_md5, db_login) VALUES (?, ?, '-', ?) "
                           "ON CONFLICT (id_zel_login) DO UPDATE SET db_login = excluded.db_login"),
            {login, userName, ShiftCharsDown(userName)});
        DM = new TDM;
        DM->ADOCon->setDataDirectory(db->dataDirectory());
        DM->ADOCon->setConnectionText(ConnectionParameters::compose(QStringLiteral("pw"), userName,
                                                                    QStringLiteral("ZEL"), QStringLiteral("embedded")));
        DM->ADOCon->open();
        DM->ADOCon->execute(QStringLiteral("SET DATEFORMAT dmy"));
        DM2 = new TDM2(DM);
        Form4 = new TForm4;
        UserContext& user = userContext();
        user.reset();
        user.id_zel_user = login;
        user.ZEL_User = userName;
        user.V_GetCurrentAcademicIdYear = 1;
        user.V_GetCurrentAcademicIdWS = 1;
        DM->ADOQ_Kafedra->setSql(departmentsOf(login));
        for (Query* list :
             {DM->ADOQ_Kafedra, DM->ADOQ_year, DM->ADOQ_WS, DM->ADOQ_bk, DM->ADOQ_plan_fakt, DM->ADOQ_TypeChasov})
            list->open();
        log = std::make_unique<StatementLog>(DM->ADOCon);
    }
    virtual ~ProgramFixture()
    {
        log.reset();
        delete Form4;
        Form4 = nullptr;
        delete DM2;
        DM2 = nullptr;
        delete DM;
        DM = nullptr;
    }
    ProgramFixture(const ProgramFixture&) = delete;
    ProgramFixture& operator=(const ProgramFixture&) = delete;

    // The main window's department list of a user.
    static QString departmentsOf(int login)
    {
        return QStringLiteral("SELECT User_Kafedra.id_kafedra, Kafedra.f1 FROM User_Kafedra, Kafedra WHERE "
                              "User_Kafedra.id_kafedra = Kafedra.id_kafedra  AND User_Kafedra.id_login =") +
               QString::number(login) + QStringLiteral(" ORDER BY Kafedra.f1");
    }

    // Runs plain SQLite on the database as its owner (reading back what a command wrote).
    QVariant scalar(const QString& sql)
    {
        const ResultSet result = db->owner().execute(sql);
        return result.rowCount() > 0 ? result.at(0, 0) : QVariant();
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<StatementLog> log;
    MessageRecorder messages;
};
