-- Checks a sign-in (login and MD5 hex digest of the password), optionally replaces the password digest, and answers the user's shifted personal database login and password, id, password state, message and the program's current version.
CREATE PROCEDURE GET_USER
    @login NVARCHAR(50),
    @password_md5 VARCHAR(100),
    @new_password_md5 VARCHAR(100) = NULL,
    @app_id NVARCHAR(50) = NULL,
    @ip VARCHAR(50) = NULL,
    @host NVARCHAR(256) = NULL,
    @login_again NVARCHAR(50) = NULL,
    @mode VARCHAR(10) = NULL,
    @new_password_length INT = NULL
AS
SELECT raise_error('Неверный логин или пароль')
WHERE NOT EXISTS (
    SELECT 1 FROM zel_login
    WHERE login = @login COLLATE NOCASE AND password_md5 = @password_md5 COLLATE NOCASE
);
SELECT raise_error('Новый пароль должен быть передан как MD5 (32 шестнадцатеричные цифры)')
WHERE @new_password_md5 IS NOT NULL
  AND (length(@new_password_md5) <> 32 OR @new_password_md5 GLOB '*[^0-9A-Fa-f]*');
UPDATE zel_login
SET password_md5 = upper(@new_password_md5),
    password_state = CASE WHEN password_state < 20 THEN 20 ELSE password_state END
WHERE @new_password_md5 IS NOT NULL AND login = @login COLLATE NOCASE;
INSERT INTO zel_login_log (id_zel_login, app_id, ip, host, login_date)
SELECT id_zel_login, @app_id, @ip, @host, plam_getdate()
FROM zel_login
WHERE login = @login COLLATE NOCASE;
SELECT db_login,
       db_password,
       id_zel_login AS id_zel_user,
       password_state,
       message,
       (SELECT version FROM prog_version WHERE app_id = @app_id) AS version
FROM zel_login
WHERE login = @login COLLATE NOCASE;
