/*
 * Returns SQL text for a small test data set: one script for the tables, a writable view and seed
 * rows, and separate CREATE PROCEDURE and CREATE FUNCTION sources, one catalog object per string.
 * The table script ends by granting the public grantee SELECT, INSERT, UPDATE and DELETE on each
 * table and view it created.
 */
#include "fixture_schema.h"

namespace FixtureSchema {

QString tables()
{
    // V_plamPermiss adds the department name from Kafedra and sets colors = 1 on rows whose
    // begDate–endDate range holds the local current date. Its INSTEAD OF UPDATE trigger writes
    // only begDate and endDate, keyed by OLD.id_plamPermiss. The grant step crosses sqlite_schema
    // with four permission names and skips names starting with sqlite or sys_; '!' escapes the
    // underscore, which LIKE would otherwise treat as a wildcard.
    return QStringLiteral(R"(
CREATE TABLE Kafedra (id_kafedra INTEGER PRIMARY KEY AUTOINCREMENT, f1 NVARCHAR(300));
CREATE TABLE t_fio (id_teacher INTEGER PRIMARY KEY, t_fio NVARCHAR(50));
CREATE TABLE "group" (id_group INTEGER PRIMARY KEY, p20 VARCHAR(20), id_sub_group_int INT);
CREATE TABLE PLAM (
    id_plam INTEGER PRIMARY KEY AUTOINCREMENT, id_educ_sh INT, id_teacher INT, id_group INT,
    n_lk FLOAT, n_lb FLOAT, online FLOAT, Vedomost BIT, plan_fakt INT, id_type_chasov INT,
    ZEL_user NVARCHAR(20), ZEL_update DATETIME);
CREATE TABLE plamPermiss (
    id_plamPermiss INTEGER PRIMARY KEY AUTOINCREMENT, id_a_year INT, id_ws INT, id_kafedra INT,
    begDate DATE, endDate DATE);
CREATE VIEW V_plamPermiss AS
    SELECT p.id_plamPermiss, p.id_a_year, p.id_ws, p.id_kafedra, p.begDate, p.endDate, k.f1,
           CASE WHEN date('now', 'localtime') BETWEEN p.begDate AND p.endDate THEN 1 ELSE 0 END AS colors
    FROM plamPermiss p JOIN Kafedra k ON k.id_kafedra = p.id_kafedra;
CREATE TRIGGER V_plamPermiss_update INSTEAD OF UPDATE ON V_plamPermiss BEGIN
    UPDATE plamPermiss SET begDate = NEW.begDate, endDate = NEW.endDate WHERE id_plamPermiss = OLD.id_plamPermiss;
END;
INSERT INTO Kafedra (id_kafedra, f1) VALUES (1, 'Кафедра анатомии'), (2, 'Кафедра хирургии');
INSERT INTO t_fio VALUES (10, 'Иванов И.И.'), (11, 'Петров П.П.'), (12, 'Сидорова А.Б.');
INSERT INTO "group" VALUES (100, 'Леч-101', 1), (101, 'Леч-102', 2);
INSERT INTO PLAM (id_educ_sh, id_teacher, id_group, n_lk, n_lb, online, Vedomost, plan_fakt, id_type_chasov,
                  ZEL_user, ZEL_update)
    VALUES (7, 10, 100, 2, NULL, 3, 1, 0, 1, 'admin', '2026-01-02 10:20:30'),
           (7, 11, 100, 4.5, 1, NULL, 0, 1, 1, NULL, NULL);
INSERT INTO sys_grant (grantee, object, permission)
    SELECT 'public', name, permission
    FROM sqlite_schema,
         (SELECT 'SELECT' AS permission UNION ALL SELECT 'INSERT' UNION ALL SELECT 'UPDATE' UNION ALL SELECT 'DELETE')
    WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite%' AND name NOT LIKE 'sys!_%' ESCAPE '!';
)");
}

QString procedureAddKafedra()
{
    // The insert runs before raise_error, so with @fail = 1 the refusal comes after the row is
    // written. Otherwise the result row carries the new key from last_insert_rowid().
    return QStringLiteral(R"(-- Adds a department and returns its key; @fail makes it refuse after the insert.
CREATE PROCEDURE SP_add_kafedra
    @f1 NVARCHAR(300),
    @fail BIT = 0
AS
INSERT INTO Kafedra (f1) VALUES (@f1);
SELECT raise_error('Отказано: ' || @f1) WHERE @fail = 1;
SELECT last_insert_rowid() AS id_kafedra, @f1 AS f1;
)");
}

QString procedureEcho()
{
    return QStringLiteral(R"(-- Returns its arguments: one procedure that callers call with different argument sets.
CREATE PROCEDURE SP_echo
    @a INT,
    @b FLOAT = NULL,
    @c NVARCHAR(10) = 'x',
    @d DATE = NULL
AS
SELECT @a AS a, @b AS b, @c AS c, @d AS d;
)");
}

QString procedureGetUser()
{
    // Any login other than user1 raises the error; the other eight parameters are accepted but
    // never read.
    return QStringLiteral(R"(-- Answers the six sign-in columns for a known login.
CREATE PROCEDURE GET_USER
    @login NVARCHAR(50), @password VARCHAR(32), @new_password VARCHAR(32), @app NVARCHAR(20),
    @ip VARCHAR(40), @host NVARCHAR(256), @login2 NVARCHAR(50), @zero VARCHAR(5), @count VARCHAR(5)
AS
SELECT raise_error('Неверный логин или пароль') WHERE @login <> 'user1';
SELECT 'tdsdq' AS db_login, 'qv' AS db_password, 5 AS id, 20 AS state, '' AS message, 24 AS version;
)");
}

QString functionTeachers()
{
    return QStringLiteral(R"(-- The teachers whose key is at least the given one.
CREATE FUNCTION GetTFIO_with_pps(@selector INT, @min_teacher INT)
RETURNS TABLE AS RETURN
SELECT id_teacher, t_fio FROM t_fio WHERE @selector = 4 AND id_teacher >= @min_teacher
)");
}

} // namespace FixtureSchema
