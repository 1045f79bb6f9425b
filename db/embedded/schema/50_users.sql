-- Sign-in users of the university system, their departments and rights, and the program version.

-- Sign-in users. password_md5 is the hex MD5 digest of the sign-in password. db_login and
-- db_password are the user's personal database login and password, stored shifted (each
-- character code one lower), as GET_USER hands them to the client. password_state below 20
-- demands a password change at the first attempt, below 0 at every attempt. A non-empty
-- message stops the sign-in and is shown to the user.
CREATE TABLE zel_login (
    id_zel_login   INTEGER PRIMARY KEY,
    login          NVARCHAR(50) NOT NULL,
    password_md5   VARCHAR(32) NOT NULL,
    db_login       NVARCHAR(50),
    db_password    NVARCHAR(50),
    password_state INT NOT NULL DEFAULT 20,
    message        NVARCHAR(300)
);
CREATE UNIQUE INDEX ux_zel_login_login ON zel_login (login COLLATE NOCASE);

-- Sign-ins whose login and password were right: which program signed in from where.
CREATE TABLE zel_login_log (
    id_zel_login_log INTEGER PRIMARY KEY,
    id_zel_login     INT NOT NULL,
    app_id           NVARCHAR(50),
    ip               VARCHAR(50),
    host             NVARCHAR(256),
    login_date       DATETIME NOT NULL
);
CREATE INDEX ix_zel_login_log_login ON zel_login_log (id_zel_login);

-- Departments a user works for.
CREATE TABLE User_Kafedra (
    id_user_kafedra INTEGER PRIMARY KEY,
    id_login        INT NOT NULL,  -- zel_login.id_zel_login
    id_kafedra      INT NOT NULL
);
CREATE UNIQUE INDEX ux_user_kafedra ON User_Kafedra (id_login, id_kafedra);

-- Program list of the university system; entry 29 is the filling schedule of the load.
CREATE TABLE prog_list (
    id_prog_list INTEGER PRIMARY KEY,
    name         NVARCHAR(200) NOT NULL
);

-- A user's rights level for a program-list entry (0 or less: none).
CREATE TABLE zel_login_prog (
    id_zel_login INT NOT NULL,
    id_prog_list INT NOT NULL,
    securitys    INT NOT NULL DEFAULT 0,
    PRIMARY KEY (id_zel_login, id_prog_list)
);

-- Current version of each client program, by its application identifier; a client older
-- than the version here refuses to run.
CREATE TABLE prog_version (
    app_id  NVARCHAR(50) PRIMARY KEY,
    version INT NOT NULL
);
INSERT INTO prog_version (app_id, version) VALUES ('ZEL 6', 24);

-- Sign-in secrets (password digests, personal database passwords, the sign-in log) are
-- reached only through the procedures that need them, never by a client's own statement.
INSERT INTO sys_protected (name) VALUES ('zel_login'), ('zel_login_log');
