-- Curricula: one line per discipline of a speciality in a semester of an academic year,
-- taught by a department, with its form of control, credits and curriculum hours.
CREATE TABLE educ_sh (
    id_educ_sh     INTEGER PRIMARY KEY,
    id_a_year      INT NOT NULL,
    id_kafedra     INT NOT NULL,           -- department that teaches the discipline
    id_semester    INT NOT NULL,
    id_speciality  INT NOT NULL,           -- whose groups study it
    id_faculty     INT,                    -- structural unit of the speciality
    id_discipline  INT NOT NULL,
    id_examination INT,                    -- form of control
    Krdt           INT,                    -- credits
    isSelect       BIT NOT NULL DEFAULT 0, -- 0 fixed curriculum, 1 elective (registered)
    p51            FLOAT,                  -- lectures
    p52            FLOAT,                  -- laboratory work
    p53            FLOAT,                  -- practicals
    seminar        FLOAT,                  -- seminars
    srs            FLOAT,                  -- independent work
    rzr            FLOAT,                  -- calculation and graphic work
    ind_z          FLOAT,                  -- individual lessons
    p54            INT                     -- total curriculum hours
);
CREATE INDEX ix_educ_sh_year_kafedra_semester ON educ_sh (id_a_year, id_kafedra, id_semester);
CREATE INDEX ix_educ_sh_kafedra ON educ_sh (id_kafedra, id_a_year, id_discipline);
CREATE INDEX ix_educ_sh_discipline ON educ_sh (id_discipline, id_a_year);

-- Planned numbers of budget and contract students of a group in a course (id_rate, see g_r_y).
CREATE TABLE PLAM_gr_kolst (
    id_plam_gr_kolst INTEGER PRIMARY KEY,
    id_group         INT NOT NULL,
    id_rate          INT NOT NULL,
    kol_b            INT NOT NULL DEFAULT 0,
    kol_k            INT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX ux_plam_gr_kolst_group_rate ON PLAM_gr_kolst (id_group, id_rate);
