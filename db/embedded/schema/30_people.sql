-- Teachers, students, elective registrations and grades.

-- Names of teachers. t_fio ("Фамилия И.О.") and s_t_fio (full name) are derived from the parts.
CREATE TABLE t_fio (
    id_teacher INTEGER PRIMARY KEY,
    fam        NVARCHAR(50) NOT NULL,  -- surname
    nam        NVARCHAR(50),           -- first name
    otch       NVARCHAR(50),           -- patronymic
    t_fio      NVARCHAR(50) GENERATED ALWAYS AS (
        fam
        || CASE WHEN IFNULL(nam, '') <> '' THEN ' ' || substr(nam, 1, 1) || '.' ELSE '' END
        || CASE WHEN IFNULL(nam, '') <> '' AND IFNULL(otch, '') <> '' THEN substr(otch, 1, 1) || '.' ELSE '' END
    ) VIRTUAL,
    s_t_fio    NVARCHAR(150) GENERATED ALWAYS AS (
        fam
        || CASE WHEN IFNULL(nam, '') <> '' THEN ' ' || nam ELSE '' END
        || CASE WHEN IFNULL(otch, '') <> '' THEN ' ' || otch ELSE '' END
    ) VIRTUAL
);
CREATE INDEX ix_t_fio_t_fio ON t_fio (t_fio);

-- Teachers of the university: the department they belong to and their sign-in (zel_login).
CREATE TABLE ZELTeacher (
    id_teacher   INTEGER PRIMARY KEY,
    id_kafedra   INT,
    id_zel_login INT
);
CREATE INDEX ix_zelteacher_kafedra ON ZELTeacher (id_kafedra);
CREATE INDEX ix_zelteacher_login ON ZELTeacher (id_zel_login);

-- Students; is_active marks the current ones.
CREATE TABLE student (
    id_student INTEGER PRIMARY KEY,
    fio        NVARCHAR(150) NOT NULL,
    id_group   INT,
    id_bk      INT,                     -- basis of study (bk)
    is_active  BIT NOT NULL DEFAULT 1
);
CREATE INDEX ix_student_group ON student (id_group, is_active);

-- Registrations of students for elective disciplines with a teacher; subgroup is the stream number.
CREATE TABLE DisciplineForStudent (
    id_discipline_for_student INTEGER PRIMARY KEY,
    id_student      INT NOT NULL,
    id_discipline   INT NOT NULL,
    id_teacher      INT,
    id_examination  INT,
    kredit          INT,
    subgroup        INT,
    id_ins_year     INT NOT NULL,  -- academic year of the registration
    id_ins_semester INT NOT NULL,  -- semester of the registration
    ins_date        DATETIME
);
CREATE INDEX ix_dfs_teacher_year_subgroup ON DisciplineForStudent (id_teacher, id_ins_year, subgroup, id_discipline);
CREATE INDEX ix_dfs_student ON DisciplineForStudent (id_student);

-- Grades given to students; id_group is the student's group when graded.
CREATE TABLE ocenka (
    id_ocenka      INTEGER PRIMARY KEY,
    id_student     INT NOT NULL,
    id_group       INT,
    id_a_year      INT NOT NULL,
    id_semester    INT,
    id_discipline  INT NOT NULL,
    id_examination INT,
    kredit         INT,
    id_teacher     INT,
    ocenka         NVARCHAR(10),  -- the grade as written in the grade sheet
    date_ocenka    DATE
);
CREATE INDEX ix_ocenka_teacher_discipline ON ocenka (id_teacher, id_discipline, id_a_year);
CREATE INDEX ix_ocenka_student ON ocenka (id_student);
