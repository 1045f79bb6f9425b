/*
 * Generates random passwords and adds a sign-in user to an embedded ZEL database. addSignInUser
 * first validates the login and checks that the teacher and every department exist, then inserts
 * the zel_login row with the MD5 of the password. It then creates a personal database login
 * plam_u<id> with a random password, stores both through ShiftCharsDown, links the teacher and the
 * departments, and grants the schedule program when asked. It runs its statements on the owner
 * given to it, and plam-db calls it inside one transaction.
 */
#include "sign_in_users.h"

#include "data/database_error.h"
#include "data/embedded/embedded_backend.h"
#include "data/embedded/embedded_database.h"
#include "data/md5.h"
#include "data/sql.h"

#include <QRandomGenerator>

namespace {

// The sign-in composes the login into its statement between quotes, and the login is written
// into the 20-character changed-by columns of the rows the user edits.
constexpr int kMaxLoginLength = 20;
constexpr int kDatabasePasswordLength = 24;
// zel_login_prog program id that --schedule-rights grants with securitys 1.
constexpr int kScheduleProgram = 29;

// Returns the first column of the first row as an integer, or 0 when the statement returns no
// rows.
qint64 scalar(EmbeddedBackend& owner, const QString& statement)
{
    const ResultSet result = owner.execute(statement);
    return result.rowCount() > 0 ? result.at(0, 0).toLongLong() : 0;
}

} // namespace

QString randomPassword(int length)
{
    // The alphabet leaves out I, O, l, 0 and 1, so that a password read off the screen cannot
    // confuse look-alike characters.
    static const QLatin1String alphabet("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString password;
    password.reserve(length);
    for (int i = 0; i < length; ++i)
        password += QChar(alphabet[QRandomGenerator::system()->bounded(int(alphabet.size()))]);
    return password;
}

qint64 addSignInUser(EmbeddedBackend& owner, const SignInUser& user)
{
    if (user.login.isEmpty())
        throw DatabaseError(QStringLiteral("The login must not be empty."));
    if (user.login.size() > kMaxLoginLength)
        throw DatabaseError(
            QStringLiteral("The login '%1' is longer than %2 characters.").arg(user.login).arg(kMaxLoginLength));
    // Quotes and surrounding blanks are refused because the sign-in places the login between
    // quotes in its statement, as the constant above notes.
    if (user.login.contains(QLatin1Char('\'')) || user.login.trimmed() != user.login)
        throw DatabaseError(
            QStringLiteral("The login '%1' cannot be used to sign in: it holds a quote or leading or trailing blanks.")
                .arg(user.login));
    for (const QChar c : user.login)
        if (c.category() == QChar::Other_Control)
            throw DatabaseError(QStringLiteral("The login must not hold control characters."));
    // COLLATE NOCASE counts "Ivanov" and "ivanov" as the same login, so two logins cannot differ
    // only in case.
    if (scalar(owner, QStringLiteral("SELECT COUNT(*) FROM zel_login WHERE login = %1 COLLATE NOCASE")
                          .arg(Sql::text(user.login))) > 0)
        throw DatabaseError(QStringLiteral("A user with the login '%1' already exists.").arg(user.login));

    if (scalar(owner, QStringLiteral("SELECT COUNT(*) FROM t_fio WHERE id_teacher = %1").arg(Sql::id(user.teacher))) ==
        0)
        throw DatabaseError(QStringLiteral("There is no teacher %1.").arg(user.teacher));
    // A teacher already linked to a login is refused, and the message names that login.
    const ResultSet link = owner.execute(
        QStringLiteral("SELECT z.login FROM ZELTeacher t JOIN zel_login z ON z.id_zel_login = t.id_zel_login "
                       "WHERE t.id_teacher = %1")
            .arg(Sql::id(user.teacher)));
    if (link.rowCount() > 0)
        throw DatabaseError(QStringLiteral("Teacher %1 is already linked to the user '%2'.")
                                .arg(user.teacher)
                                .arg(link.at(0, 0).toString()));
    // Every department is checked before anything is inserted, so an unknown id writes no rows.
    for (const qint64 department : user.departments)
        if (scalar(owner,
                   QStringLiteral("SELECT COUNT(*) FROM Kafedra WHERE id_kafedra = %1").arg(Sql::id(department))) == 0)
            throw DatabaseError(QStringLiteral("There is no department %1.").arg(department));

    owner.executeWithParameters(QStringLiteral("INSERT INTO [zel_login] ([login], [password_md5], [password_state]) "
                                               "VALUES (?, ?, ?)"),
                                {user.login, Md5Hex(user.password), user.passwordState});
    // The new row's id names the personal database login and links the teacher and departments
    // below.
    const qint64 id = owner.lastInsertIdentity(QStringLiteral("zel_login"));

    const QString databaseLogin = QStringLiteral("plam_u%1").arg(id);
    // An existing database login with this generated name stops the run instead of reusing that
    // login.
    if (scalar(owner, QStringLiteral("SELECT COUNT(*) FROM sys_login WHERE login = %1").arg(Sql::text(databaseLogin))) >
        0)
        throw DatabaseError(QStringLiteral("The database login %1 already exists.").arg(databaseLogin));
    const QString databasePassword = randomPassword(kDatabasePasswordLength);
    EmbeddedDatabase::setLogin(owner, databaseLogin, databasePassword, false);
    owner.executeWithParameters(
        QStringLiteral("UPDATE [zel_login] SET [db_login] = ?, [db_password] = ? WHERE [id_zel_login] = ?"),
        {ShiftCharsDown(databaseLogin), ShiftCharsDown(databasePassword), id});

    // The UPDATE returns the number of rows it changed; 0 means the teacher has no ZELTeacher row
    // yet, so one is inserted with no department.
    if (owner.executeWithParameters(QStringLiteral("UPDATE [ZELTeacher] SET [id_zel_login] = ? WHERE [id_teacher] = ?"),
                                    {id, user.teacher}) == 0)
        owner.executeWithParameters(
            QStringLiteral("INSERT INTO [ZELTeacher] ([id_teacher], [id_kafedra], [id_zel_login]) VALUES (?, NULL, ?)"),
            {user.teacher, id});
    for (const qint64 department : user.departments)
        owner.executeWithParameters(
            QStringLiteral("INSERT INTO [User_Kafedra] ([id_login], [id_kafedra]) VALUES (?, ?)"), {id, department});
    if (user.scheduleRights)
        owner.executeWithParameters(
            QStringLiteral(
                "INSERT INTO [zel_login_prog] ([id_zel_login], [id_prog_list], [securitys]) VALUES (?, ?, 1)"),
            {id, kScheduleProgram});
    return id;
}
