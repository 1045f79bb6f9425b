-- Teaching load of the departments: fixed-discipline load rows, elective (credit) load rows
-- and their streams, additional load, staff positions and the filling schedule.

-- Load row: one teacher's hours of 29 kinds of work for one curriculum line and group.
CREATE TABLE PLAM (
    id_plam          INTEGER PRIMARY KEY AUTOINCREMENT,
    id_educ_sh       INT NOT NULL,
    id_teacher       INT,
    id_group         INT NOT NULL,
    n_lk             FLOAT,
    n_lb             FLOAT,
    n_pr             FLOAT,
    n_sem            FLOAT,
    manual_kp        FLOAT,
    gr_kons          FLOAT,
    ind_zan          FLOAT,
    ind_kons         FLOAT,
    prov_reyt        FLOAT,
    recenth_reyt     FLOAT,
    recenth_kr       FLOAT,
    rukov_uch_pr     FLOAT,
    rukov_pr_pr      FLOAT,
    rukov_pd_pr      FLOAT,
    rukov_d_proj     FLOAT,
    konsul_dl        FLOAT,
    recenth_dp       FLOAT,
    uchastie_v_gak   FLOAT,
    irs              FLOAT,
    prochie          FLOAT,
    rec_ruk_kontrrab FLOAT,
    isKPV            BIT DEFAULT 0,
    id_type_chasov   INT,
    recenth          FLOAT,
    rucov            FLOAT,
    plan_fakt        INT CHECK (plan_fakt IN (0, 1)),  -- 0 plan, 1 fact
    indivKonsult     FLOAT,
    groupKonsult     FLOAT,
    srsPriemKontrol  FLOAT,
    id_ebe_var       INT,
    interactive      FLOAT,
    online           FLOAT,
    offline          FLOAT,
    beg_nedel        INT,
    end_nedel        INT,
    Vedomost         BIT DEFAULT 0,
    ZEL_user         NVARCHAR(20),
    ZEL_update       DATETIME
);
CREATE INDEX ix_plam_educ_sh_group ON PLAM (id_educ_sh, id_group);
CREATE INDEX ix_plam_teacher ON PLAM (id_teacher, id_educ_sh);

-- Credit load row: one teacher's hours for one elective discipline, credits, year, half-year,
-- department, form of education and control form; each row is one stream (subgroup).
CREATE TABLE PLAMkrdt (
    id_plamKrdt       INTEGER PRIMARY KEY AUTOINCREMENT,
    id_disciplineName INT,
    id_a_year         INT NOT NULL,
    id_kafedra        INT NOT NULL,
    id_teacher        INT NOT NULL,
    id_discipline     INT NOT NULL,
    id_semester       INT,
    subgroup          INT NOT NULL,  -- stream number, unique per teacher and year
    n_lk              FLOAT,
    n_lb              FLOAT,
    n_pr              FLOAT,
    n_sem             FLOAT,
    manual_kp         FLOAT,
    gr_kons           FLOAT,
    ind_zan           FLOAT,
    ind_kons          FLOAT,
    prov_reyt         FLOAT,
    recenth_reyt      FLOAT,
    recenth_kr        FLOAT,
    rukov_uch_pr      FLOAT,
    rukov_pr_pr       FLOAT,
    rukov_pd_pr       FLOAT,
    rukov_d_proj      FLOAT,
    konsul_dl         FLOAT,
    recenth_dp        FLOAT,
    uchastie_v_gak    FLOAT,
    irs               FLOAT,
    prochie           FLOAT,
    ZEL_user          NVARCHAR(20),
    ZEL_update        DATETIME,
    rec_ruk_kontrrab  FLOAT,
    id_type_chasov    INT,
    recenth           FLOAT,
    rucov             FLOAT,
    id_examination    INT,
    id_w_s            INT,
    plan_fakt         INT CHECK (plan_fakt IN (0, 1)),  -- 0 plan, 1 fact
    id_o_z            INT,
    indivKonsult      FLOAT,
    groupKonsult      FLOAT,
    srsPriemKontrol   FLOAT,
    id_ebe_var        INT,
    interactive       FLOAT,
    id_vid_zaniatiy   INT,
    id_f_educ         INT,
    kredit            INT,
    tempUpdated       BIT DEFAULT 0,
    dop_potokname     NVARCHAR(300),  -- stream name
    online            FLOAT,
    offline           FLOAT,
    praktika_rasp     INT,
    beg_nedel         INT,
    end_nedel         INT,
    Vedomost          BIT DEFAULT 0
);
CREATE UNIQUE INDEX ux_plamkrdt_year_teacher_subgroup ON PLAMkrdt (id_a_year, id_teacher, subgroup);
CREATE INDEX ix_plamkrdt_kafedra_year ON PLAMkrdt (id_kafedra, id_a_year, id_w_s);

-- Planned students of a stream per structural unit.
CREATE TABLE PLAM_krdt_kolst (
    id_plam_krdt_kolst INTEGER PRIMARY KEY AUTOINCREMENT,
    id_plamkrdt        INT NOT NULL,  -- the stream's credit load row
    id_faculty         INT,
    kol_b              INT,
    kol_k              INT,
    id_a_year          INT,
    id_kafedra         INT,
    id_teacher         INT,
    id_discipline      INT,
    subgroup           INT,
    id_examination     INT,
    id_w_s             INT,
    id_vid_zaniatiy    INT
);
CREATE INDEX ix_plam_krdt_kolst_plamkrdt ON PLAM_krdt_kolst (id_plamkrdt);

-- A stream's student counts go with the stream.
CREATE TRIGGER tr_plamkrdt_delete_kolst AFTER DELETE ON PLAMkrdt
BEGIN
    DELETE FROM PLAM_krdt_kolst WHERE id_plamkrdt = OLD.id_plamKrdt;
END;

-- Additional load row.
CREATE TABLE PLAMDop (
    id_plam_dop    INTEGER PRIMARY KEY AUTOINCREMENT,
    id_a_year      INT,
    id_ws          INT,
    id_kassa       INT,
    id_kafedra     INT,
    id_teacher     INT,
    hour           FLOAT,
    forWhat        NVARCHAR(150),
    id_bk          INT,
    id_type_chasov INT,
    plan_fakt      INT CHECK (plan_fakt IN (0, 1))  -- 0 plan, 1 fact
);
CREATE INDEX ix_plamdop_context ON PLAMDop (id_a_year, id_ws, id_kassa, id_kafedra);
CREATE INDEX ix_plamdop_kafedra ON PLAMDop (id_kafedra, id_a_year);
-- A teacher's rows of a year in every department (the teacher's year total).
CREATE INDEX ix_plamdop_teacher ON PLAMDop (id_teacher, id_a_year);

-- Positions a teacher can hold.
CREATE TABLE PLAM_doljnost (
    id_plam_doljnost INTEGER PRIMARY KEY,
    id_a_year        INT,
    n_doljnost       NVARCHAR(100) NOT NULL,
    chasy            INT
);

-- Staff row: a teacher of a department in a year and structural unit, with position and form of education.
CREATE TABLE PLAM_pps (
    id_plam_pps      INTEGER PRIMARY KEY AUTOINCREMENT,
    id_a_year        INT NOT NULL,
    id_kafedra       INT NOT NULL,
    id_teacher       INT NOT NULL,
    id_plam_doljnost INT,
    id_f_educ        INT,  -- NULL where the site does not tell forms of education apart
    skor_stavka      FLOAT,
    id_kassa         INT NOT NULL
);
CREATE UNIQUE INDEX ux_plam_pps ON PLAM_pps (id_a_year, id_kafedra, id_teacher, id_kassa, id_f_educ);
CREATE INDEX ix_plam_pps_kafedra_teacher ON PLAM_pps (id_kafedra, id_teacher);
CREATE INDEX ix_plam_pps_teacher ON PLAM_pps (id_teacher, id_a_year);

-- Filling period of a department for a year and half-year.
CREATE TABLE plamPermiss (
    id_plamPermiss INTEGER PRIMARY KEY AUTOINCREMENT,
    id_a_year      INT NOT NULL,
    id_ws          INT NOT NULL,
    id_kafedra     INT NOT NULL,
    begDate        DATE,  -- first day
    endDate        DATE   -- last day
);
CREATE UNIQUE INDEX ux_plampermiss ON plamPermiss (id_a_year, id_ws, id_kafedra);
CREATE INDEX ix_plampermiss_kafedra ON plamPermiss (id_kafedra, id_a_year, endDate);
