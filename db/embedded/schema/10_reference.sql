-- Reference data of the university: calendar, structure, curricula vocabulary, site settings.

-- Academic years. begDate..endDate is the span the year counts as current (V_GetCurrentAcademicIdYear).
CREATE TABLE a_year (
    id_a_year INTEGER PRIMARY KEY,
    p32       VARCHAR(10) NOT NULL,  -- caption, e.g. '2024-2025'
    sh_year   INT,                   -- calendar year the academic year starts in
    u_god     INT,                   -- calendar year the academic year ends in
    begDate   DATE,
    endDate   DATE
);

-- Half-years. A half-year is current in the months beg_month..end_month; a range whose
-- beg_month is greater than its end_month wraps over the new year (September..January).
CREATE TABLE w_s (
    id_w_s    INTEGER PRIMARY KEY,
    p42       VARCHAR(25) NOT NULL,  -- caption
    ws_sort   INT,                   -- order in lists
    beg_month INT CHECK (beg_month BETWEEN 1 AND 12),
    end_month INT CHECK (end_month BETWEEN 1 AND 12)
);

-- Semesters of study. id_rate is the course (year of study) the semester belongs to; it
-- matches g_r_y.id_rate, which says which course a group is in during an academic year.
CREATE TABLE semester (
    id_semester INTEGER PRIMARY KEY,
    p43         VARCHAR(15) NOT NULL,  -- caption
    id_w_s      INT NOT NULL,          -- half-year the semester is taught in
    id_rate     INT                    -- course
);
CREATE INDEX ix_semester_w_s ON semester (id_w_s);

-- Structural units (faculties, deaneries).
CREATE TABLE faculty (
    id_faculty INTEGER PRIMARY KEY,
    faculty    NVARCHAR(250) NOT NULL
);

-- Departments.
CREATE TABLE Kafedra (
    id_kafedra INTEGER PRIMARY KEY,
    f1         NVARCHAR(300) NOT NULL  -- name
);

-- Discipline names.
CREATE TABLE discipline (
    id_discipline INTEGER PRIMARY KEY,
    discipline    NVARCHAR(250) NOT NULL
);

-- Forms of control (examination, credit test, ...).
CREATE TABLE examination (
    id_examination INTEGER PRIMARY KEY,
    examination    NVARCHAR(100) NOT NULL
);

-- Forms of education. Specialities name their form by its text p108.
CREATE TABLE f_educ (
    id_f_educ INTEGER PRIMARY KEY,
    p108      VARCHAR(100) NOT NULL,  -- name, e.g. 'очная'
    id_o_z    INT                     -- full-time / part-time class of the form
);
CREATE UNIQUE INDEX ux_f_educ_p108 ON f_educ (p108);

-- Specialities; p108 is the name of the speciality's form of education (f_educ.p108).
CREATE TABLE specialityV (
    id_speciality INTEGER PRIMARY KEY,
    speciality    NVARCHAR(250) NOT NULL,
    p108          VARCHAR(100)
);

-- Student groups.
CREATE TABLE "group" (
    id_group         INTEGER PRIMARY KEY,
    p20              VARCHAR(20) NOT NULL,  -- name
    id_speciality    INT,
    id_sub_group_int INT                    -- order of the group within its speciality and course
);
CREATE INDEX ix_group_speciality ON "group" (id_speciality);

-- Course (id_rate) of each group in each academic year.
CREATE TABLE g_r_y (
    id_g_r_y  INTEGER PRIMARY KEY,
    id_group  INT NOT NULL,
    id_a_year INT NOT NULL,
    id_rate   INT NOT NULL
);
CREATE UNIQUE INDEX ux_g_r_y_group_year ON g_r_y (id_group, id_a_year);
CREATE INDEX ix_g_r_y_year_rate ON g_r_y (id_a_year, id_rate);

-- Budget or contract basis of study and payment.
CREATE TABLE bk (
    id_bk       INTEGER PRIMARY KEY,
    name        NVARCHAR(20) NOT NULL,
    is_contract BIT NOT NULL DEFAULT 0  -- 1 for the contract basis
);

-- Structural units that pay for staff and additional load.
CREATE TABLE Kassa (
    id_kassa INTEGER PRIMARY KEY,
    name     NVARCHAR(25) NOT NULL
);

-- Types of hours of a load row.
CREATE TABLE TypeChasov (
    id_type_chasov INTEGER PRIMARY KEY AUTOINCREMENT,
    n_type_chasov  NVARCHAR(50) NOT NULL
);

-- Kinds of activity of an elective stream. pole_educ_sh names the curriculum-hours column
-- of educ_sh that the kind needs (p51, p52, p53, seminar, srs, rzr, ind_z); NULL: any curriculum.
CREATE TABLE vid_zaniatiy (
    id_vid_zaniatiy   INTEGER PRIMARY KEY,
    name_vid_zaniatiy NVARCHAR(150) NOT NULL,
    pole_educ_sh      VARCHAR(20)
);

-- Site settings; row 60 switches the form-of-education column of the staff positions.
CREATE TABLE VuzDefaults (
    id_vuz_defaults INTEGER PRIMARY KEY,
    id_field        INT,
    name            NVARCHAR(300)
);

-- Addresses of report pages, numbered per program.
CREATE TABLE Report_url (
    id_report_url INT NOT NULL,
    report_prog   NVARCHAR(50) NOT NULL,
    report_url    NVARCHAR(2000),
    PRIMARY KEY (report_prog, id_report_url)
);

-- Titles and visibility of the load grids' columns.
CREATE TABLE plam_elements (
    id_plam_elements INTEGER PRIMARY KEY AUTOINCREMENT,
    r_element        NVARCHAR(50) NOT NULL,  -- field name of the grid column
    n_element        NVARCHAR(50),           -- title to show
    visible          BIT NOT NULL DEFAULT 1,
    order_pole       INT,
    formula          NVARCHAR(100),
    short_n_element  NVARCHAR(50)
);
