#pragma once

// A department for the tests of the report windows and the built-in reports.
//
// Year 12 (current) and 13; half-years 1 and 2; department 5 "Кафедра информатики" with teachers
// 301 (Иванов, associate professor, 850 hours), 302 (Петрова, assistant, 20 hours) and 303
// (Сидоров, no load); department 6 has no teachers. Login 1 works for department 5 only, login 2
// for 5 and 6. Line 500 (semester 1: lectures 36, labs 18) and line 501 (semester 2: lectures
// 18, practicals 36) are studied by groups 1000 and 1001; line 502 is the elective 102 (lectures
// 18, labs 18) with a lecture stream of 301 and a lab stream of 302. Report_url has no rows.

#include "program_fixture.h"

namespace ReportFixture {

inline QString data()
{
    return QStringLiteral(R"SQL(
INSERT INTO a_year (id_a_year, p32, sh_year, u_god, begDate, endDate) VALUES
    (12, '2024-2025', 2024, 2025, '2000-01-01', '2999-12-31'), (13, '2025-2026', 2025, 2026, NULL, NULL);
INSERT INTO w_s (id_w_s, p42, ws_sort, beg_month, end_month) VALUES
    (1, 'Первое полугодие', 1, 9, 1), (2, 'Второе полугодие', 2, 2, 8);
INSERT INTO semester (id_semester, p43, id_w_s, id_rate) VALUES (1, '1 семестр', 1, 1), (2, '2 семестр', 2, 1);
INSERT INTO Kafedra (id_kafedra, f1) VALUES (5, 'Кафедра информатики'), (6, 'Кафедра физики');
INSERT INTO discipline (id_discipline, discipline) VALUES
    (100, 'Программирование'), (101, 'Базы данных'), (102, 'Машинное обучение');
INSERT INTO specialityV (id_speciality, speciality, p108) VALUES (1, 'Информатика', 'очная');
INSERT INTO f_educ (id_f_educ, p108, id_o_z) VALUES (1, 'очная', 1);
INSERT INTO "group" (id_group, p20, id_speciality, id_sub_group_int) VALUES (1000, 'ИВТ-21', 1, 1), (1001, 'ИВТ-22', 1, 2);
INSERT INTO g_r_y (id_group, id_a_year, id_rate) VALUES (1000, 12, 1), (1001, 12, 1);
INSERT INTO TypeChasov (n_type_chasov) VALUES ('Основные');
INSERT INTO bk (id_bk, name, is_contract) VALUES (1, 'Бюджет', 0);
INSERT INTO vid_zaniatiy (id_vid_zaniatiy, name_vid_zaniatiy, pole_educ_sh) VALUES
    (1, 'Лекции', 'p51'), (2, 'Лабораторные занятия', 'p52'), (8, 'Консультации', NULL);
INSERT INTO educ_sh (id_educ_sh, id_a_year, id_kafedra, id_semester, id_speciality, id_faculty, id_discipline,
                     id_examination, Krdt, isSelect, p51, p52, p53, seminar, srs, rzr, ind_z, p54) VALUES
    (500, 12, 5, 1, 1, 1, 100, 1, NULL, 0, 36, 18, NULL, NULL, 54, NULL, NULL, 108),
    (501, 12, 5, 2, 1, 1, 101, 1, NULL, 0, 18, NULL, 36, NULL, 54, NULL, NULL, 108),
    (502, 12, 5, 1, 1, 1, 102, 1, 3, 1, 18, 18, NULL, NULL, 72, NULL, NULL, 108);
INSERT INTO t_fio (id_teacher, fam, nam, otch) VALUES
    (301, 'Иванов', 'Иван', 'Иванович'), (302, 'Петрова', 'Анна', 'Сергеевна'), (303, 'Сидоров', 'Олег', NULL);
INSERT INTO ZELTeacher (id_teacher, id_kafedra, id_zel_login) VALUES (301, 5, 1), (302, 5, NULL), (303, 5, NULL);
INSERT INTO PLAM (id_educ_sh, id_teacher, id_group, n_lk, n_lb, n_pr, prov_reyt, online, plan_fakt, id_type_chasov) VALUES
    (500, 301, 1000, 36, 18, NULL, 2, NULL, 0, 1),
    (500, 301, 1001, 36, NULL, NULL, NULL, NULL, 0, 1),
    (500, 302, 1000, NULL, 10, NULL, NULL, NULL, 0, 1),
    (501, 301, 1000, NULL, NULL, 30, NULL, 2, 0, 1),
    (500, 301, 1000, 34, NULL, NULL, NULL, NULL, 1, 1);
INSERT INTO PLAMkrdt (id_a_year, id_kafedra, id_teacher, id_discipline, id_semester, subgroup, n_lk, n_lb, prov_reyt,
                      id_type_chasov, id_examination, id_w_s, plan_fakt, id_vid_zaniatiy, id_f_educ, kredit,
                      dop_potokname) VALUES
    (12, 5, 301, 102, 1, 1, 18, NULL, 3, 1, 1, 1, 0, 1, 1, 3, 'ИВТ, поток 1'),
    (12, 5, 302, 102, 1, 1, NULL, 16, NULL, 1, 1, 1, 0, 2, 1, 3, 'ИВТ, поток 2');
INSERT INTO PLAMDop (id_a_year, id_ws, id_kassa, id_kafedra, id_teacher, hour, forWhat, id_bk, id_type_chasov, plan_fakt) VALUES
    (12, 1, 1, 5, 301, 20, 'Руководство кружком', 1, 1, 0),
    (12, 2, 1, 5, 302, 15, 'Профориентация', 1, 1, 1);
INSERT INTO PLAM_doljnost (id_plam_doljnost, id_a_year, n_doljnost, chasy) VALUES (1, 12, 'Доцент', 850), (2, 12, 'Ассистент', 20);
INSERT INTO Kassa (id_kassa, name) VALUES (1, 'Университет');
INSERT INTO PLAM_pps (id_a_year, id_kafedra, id_teacher, id_plam_doljnost, id_f_educ, skor_stavka, id_kassa) VALUES
    (12, 5, 301, 1, 1, 1, 1), (12, 5, 302, 2, 1, 1, 1), (12, 5, 303, 1, 1, 1, 1);
INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (1, 5), (2, 5), (2, 6);
)SQL");
}

// The program signed in as a login, with year 12 as the current one.
class Program : public ProgramFixture
{
public:
    explicit Program(int login) : ProgramFixture(data(), login, QStringLiteral("zaved"))
    {
        userContext().V_GetCurrentAcademicIdYear = 12;
    }
};

} // namespace ReportFixture
