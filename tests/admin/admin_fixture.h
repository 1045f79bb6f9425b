#pragma once

// A small university for the tests of the administration windows: the real schema and
// procedures with three departments, two structural units and a few teachers.
//
// Year 1 (current) and year 2; half-years 1 (current) and 2. Departments 10 "Кафедра
// информатики" (teachers 1, 2; curricula of year 1 in full-time and extramural forms), 11
// "Кафедра математики" (teacher 3) and 12 "Кафедра истории" (no teachers).
// Filling periods of year 1, half-year 1: department 10 open now, 11 ended; 12 has none until the
// insert procedure adds it. Department 11 has no period of year 1 that is still open.
// Structural units 1 "Университет" and 2 "Колледж" (0 "Не указано" is never listed).
// Staff rows: teacher 1 of department 10 in year 1 holds position 2 ("Доцент").
// Additional load of year 1, half-year 1, unit 1, department 10: teacher 1, 12 hours; unit 2 has
// one row of teacher 2.
// Login 1 works for department 10 only, login 2 for departments 10 and 11.

#include "chain_walk.h"
#include "program_fixture.h"

namespace AdminFixture {

inline QString data()
{
    return QStringLiteral(R"SQL(
INSERT INTO a_year (id_a_year, p32, sh_year, u_god, begDate, endDate) VALUES
    (1, '2024-2025', 2024, 2025, '2000-01-01', '2999-12-31'),
    (2, '2023-2024', 2023, 2024, '1999-01-01', '1999-12-31');
INSERT INTO w_s (id_w_s, p42, ws_sort, beg_month, end_month) VALUES
    (1, 'Осеннее полугодие', 1, 9, 1), (2, 'Весеннее полугодие', 2, 2, 8);
INSERT INTO semester (id_semester, p43, id_w_s, id_rate) VALUES (1, '1 семестр', 1, 1);
INSERT INTO faculty (id_faculty, faculty) VALUES (1, 'Факультет информатики');
INSERT INTO Kafedra (id_kafedra, f1) VALUES
    (10, 'Кафедра информатики'), (11, 'Кафедра математики'), (12, 'Кафедра истории');
INSERT INTO discipline (id_discipline, discipline) VALUES (100, 'Программирование');
INSERT INTO f_educ (id_f_educ, p108, id_o_z) VALUES (1, 'очная', 1), (2, 'заочная', 2);
INSERT INTO specialityV (id_speciality, speciality, p108) VALUES (1, 'Информатика', 'очная'), (2, 'Информатика', 'заочная');
INSERT INTO educ_sh (id_educ_sh, id_a_year, id_kafedra, id_semester, id_speciality, id_faculty, id_discipline,
                     isSelect, p51) VALUES (500, 1, 10, 1, 1, 1, 100, 0, 36), (501, 1, 10, 1, 2, 1, 100, 0, 18);
INSERT INTO bk (id_bk, name, is_contract) VALUES (1, 'Бюджет', 0), (2, 'Контракт', 1);
INSERT INTO Kassa (id_kassa, name) VALUES (0, 'Не указано'), (1, 'Университет'), (2, 'Колледж');
INSERT INTO TypeChasov (n_type_chasov) VALUES ('Основные'), ('Почасовые');
INSERT INTO VuzDefaults (id_vuz_defaults, id_field, name) VALUES (60, 1, 'Должности по формам обучения');
INSERT INTO t_fio (id_teacher, fam, nam, otch) VALUES
    (1, 'Иванов', 'Иван', 'Иванович'), (2, 'Петрова', 'Анна', 'Сергеевна'), (3, 'Сидоров', 'Олег', NULL);
INSERT INTO ZELTeacher (id_teacher, id_kafedra, id_zel_login) VALUES (1, 10, 1), (2, 10, NULL), (3, 11, NULL);
INSERT INTO PLAM_doljnost (id_plam_doljnost, id_a_year, n_doljnost, chasy) VALUES
    (1, 1, 'Профессор', 800), (2, 1, 'Доцент', 850), (3, 1, 'Ассистент', 900);
INSERT INTO PLAM_pps (id_a_year, id_kafedra, id_teacher, id_plam_doljnost, id_f_educ, skor_stavka, id_kassa) VALUES
    (1, 10, 1, 2, 1, 1.0, 1);
INSERT INTO plamPermiss (id_a_year, id_ws, id_kafedra, begDate, endDate) VALUES
    (1, 1, 10, '2000-01-01', '2999-12-31'), (1, 1, 11, '2000-01-01', '2000-06-30'),
    (1, 2, 11, '2000-02-01', '2000-03-31');
INSERT INTO PLAMDop (id_a_year, id_ws, id_kassa, id_kafedra, id_teacher, hour, forWhat, id_bk, id_type_chasov,
                     plan_fakt) VALUES
    (1, 1, 1, 10, 1, 12, 'Руководство кружком', 1, 1, 0),
    (1, 1, 2, 10, 2, 6, 'Кураторство', 2, 2, 1);
INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (1, 10), (2, 10), (2, 11);
)SQL");
}

// The program on the fixture university, signed in as login 1 ("zaved", department 10) or 2.
class Environment : public ProgramFixture
{
public:
    explicit Environment(int login = 1, const QString& userName = QStringLiteral("zaved"))
        : ProgramFixture(data(), login, userName)
    {
    }
    ~Environment() override { ChainWalk::closePopup(); }
};

} // namespace AdminFixture
