#pragma once

// A small university for the tests of the elective load window and its stream windows: the real
// schema and procedures with elective (isSelect 1) curriculum lines where a test needs one or
// several of each choice.
//
// Year 1 (current). Department 10 "Кафедра информатики" has teachers 1 "Иванов И.И." and
// 2 "Петрова А.С."; department 11 "Кафедра философии" has teacher 3 "Сидоров О." alone.
// Half-year 1 (semester 1), department 10: forms of education "очная" (1, id_o_z 1) and
//   "заочная" (2, id_o_z 2); in "очная" the disciplines 200 "Web-программирование" (5 credits,
//   forms of control 1 "Экзамен" and 2 "Зачёт") and 201 "Анализ данных" (3 credits, "Экзамен");
//   in "заочная" only 200 with "Экзамен".
// Half-year 1, department 11: one form ("очная"), one discipline 202 "Философия" (2 credits) with
//   the one form of control "Зачёт" and teacher 3's one stream 1.
// Streams (credit load rows) of teacher 1 in year 1: 200/5/Экзамен/очная in half-year 1 has
//   stream 1 (row 1, three registered students, n_lk 36) and stream 2 (row 2, two student-count
//   rows: 12+3 and 5+0); stream 5 (row 3) is in discipline 201 in half-year 2. Teacher 2 has none.
// Filling periods: department 10 open in half-year 1, closed in half-year 2; department 11 open.

#include "chain_walk.h"
#include "elective_load/elective_window.h"
#include "program_fixture.h"

#include <QPointer>
#include <QtTest>

#include <memory>

namespace ElectiveFixture {

inline QString data()
{
    return QStringLiteral(R"SQL(
INSERT INTO a_year (id_a_year, p32, sh_year, u_god, begDate, endDate) VALUES
    (1, '2024-2025', 2024, 2025, '2000-01-01', '2999-12-31'),
    (2, '2023-2024', 2023, 2024, '1999-01-01', '1999-12-31');
INSERT INTO w_s (id_w_s, p42, ws_sort, beg_month, end_month) VALUES
    (1, 'Осеннее полугодие', 1, 9, 1), (2, 'Весеннее полугодие', 2, 2, 8);
INSERT INTO semester (id_semester, p43, id_w_s, id_rate) VALUES (1, '1 семестр', 1, 1), (2, '2 семестр', 2, 1);
INSERT INTO faculty (id_faculty, faculty) VALUES (1, 'Факультет информатики'), (2, 'Экономический факультет');
INSERT INTO Kafedra (id_kafedra, f1) VALUES (10, 'Кафедра информатики'), (11, 'Кафедра философии');
INSERT INTO discipline (id_discipline, discipline) VALUES
    (200, 'Web-программирование'), (201, 'Анализ данных'), (202, 'Философия');
INSERT INTO examination (id_examination, examination) VALUES (1, 'Экзамен'), (2, 'Зачёт');
INSERT INTO f_educ (id_f_educ, p108, id_o_z) VALUES (1, 'очная', 1), (2, 'заочная', 2);
INSERT INTO specialityV (id_speciality, speciality, p108) VALUES
    (1, 'Информатика', 'очная'), (2, 'Экономика', 'заочная');
INSERT INTO bk (id_bk, name, is_contract) VALUES (1, 'Бюджет', 0), (2, 'Контракт', 1);
INSERT INTO student (id_student, fio, id_group, id_bk, is_active) VALUES
    (1, 'С1', NULL, 1, 1), (2, 'С2', NULL, 1, 1), (3, 'С3', NULL, 2, 1);
INSERT INTO TypeChasov (n_type_chasov) VALUES ('Основные'), ('Почасовые');
INSERT INTO vid_zaniatiy (id_vid_zaniatiy, name_vid_zaniatiy, pole_educ_sh) VALUES
    (1, 'Лекции', 'p51'), (2, 'Практические занятия', 'p53'), (3, 'Семинары', 'seminar'), (4, 'Прочее', NULL);
INSERT INTO educ_sh (id_educ_sh, id_a_year, id_kafedra, id_semester, id_speciality, id_faculty, id_discipline,
                     id_examination, Krdt, isSelect, p51, p52, p53, seminar, srs, rzr, ind_z, p54) VALUES
    (600, 1, 10, 1, 1, 1, 200, 1, 5, 1, 36, 18, 18, NULL, 72.5, 4, 2, 150),
    (601, 1, 10, 1, 1, 2, 200, 2, 5, 1, 18, 0, 18, NULL, 36, NULL, NULL, 72),
    (602, 1, 10, 1, 1, 1, 201, 1, 3, 1, 18, 18, 0, NULL, 36, NULL, NULL, 72),
    (603, 1, 10, 1, 2, 1, 200, 1, 5, 1, 10, 0, 10, NULL, 100, NULL, NULL, 120),
    (604, 1, 10, 2, 1, 1, 201, 1, 3, 1, 18, 18, 0, NULL, 36, NULL, NULL, 72),
    (610, 1, 11, 1, 1, 1, 202, 2, 2, 1, 18, 0, 0, 18, 36, NULL, NULL, 72);
INSERT INTO t_fio (id_teacher, fam, nam, otch) VALUES
    (1, 'Иванов', 'Иван', 'Иванович'), (2, 'Петрова', 'Анна', 'Сергеевна'), (3, 'Сидоров', 'Олег', NULL);
INSERT INTO ZELTeacher (id_teacher, id_kafedra, id_zel_login) VALUES (1, 10, 1), (2, 10, NULL), (3, 11, NULL);
INSERT INTO PLAMkrdt (id_plamKrdt, id_a_year, id_kafedra, id_teacher, id_discipline, id_semester, subgroup, n_lk,
                      n_pr, gr_kons, online, ZEL_user, ZEL_update, id_type_chasov, id_examination, id_w_s, plan_fakt,
                      id_o_z, id_ebe_var, id_vid_zaniatiy, id_f_educ, kredit, dop_potokname, Vedomost) VALUES
    (1, 1, 10, 1, 200, 1, 1, 36, NULL, NULL, NULL, 'zaved', '2024-09-01 10:00:00', 1, 1, 1, 0, 1, NULL, 1, 1, 5,
     'Леч1, 3-курс', 0),
    (2, 1, 10, 1, 200, 1, 2, 2, NULL, 1.5, 3, 'zaved', '2024-09-01 10:00:00', 1, 1, 1, 0, 1, 5, 2, 1, 5,
     'Эк, 2-курс', 1),
    (3, 1, 10, 1, 201, 2, 5, 10, NULL, NULL, NULL, 'zaved', '2024-09-01 10:00:00', 1, 1, 2, 1, 1, NULL, 1, 1, 3,
     'Весна', 0),
    (10, 1, 11, 3, 202, 1, 1, 18, NULL, NULL, NULL, 'metodist', '2024-09-01 10:00:00', 2, 2, 1, 0, 1, NULL, 4, 1, 2,
     NULL, 0);
INSERT INTO PLAM_krdt_kolst (id_plam_krdt_kolst, id_plamkrdt, id_faculty, kol_b, kol_k, id_a_year, id_kafedra,
                             id_teacher, id_discipline, subgroup, id_examination, id_w_s, id_vid_zaniatiy) VALUES
    (1, 2, 1, 12, 3, 1, 10, 1, 200, 2, 1, 1, 2), (2, 2, 2, 5, 0, 1, 10, 1, 200, 2, 1, 1, 2),
    (3, 1, 1, 7, 0, 1, 10, 1, 200, 1, 1, 1, 1);
INSERT INTO DisciplineForStudent (id_student, id_discipline, id_teacher, id_examination, kredit, subgroup, id_ins_year,
                                  id_ins_semester) VALUES
    (1, 200, 1, 1, 5, 1, 1, 1), (2, 200, 1, 1, 5, 1, 1, 1), (3, 200, 1, 1, 5, 1, 1, 1), (3, 200, 1, 1, 5, 1, 1, 1);
INSERT INTO plamPermiss (id_a_year, id_ws, id_kafedra, begDate, endDate) VALUES
    (1, 1, 10, '2000-01-01', '2999-12-31'), (1, 2, 10, '2000-01-01', '2000-06-30'),
    (1, 1, 11, '2000-01-01', '2999-12-31');
INSERT INTO plam_elements (r_element, n_element, visible, order_pole, formula, short_n_element) VALUES
    ('N_LK', 'Лекции', 1, 1, NULL, 'Лк'), ('OFFLINE', 'Офлайн', 0, 2, NULL, 'Офл'),
    ('gr_kons', 'Групповые консультации', 1, 3, NULL, 'ГК');
INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (1, 10), (2, 10), (2, 11);
)SQL");
}

using ChainWalk::closePopup;
using ChainWalk::combo;
using ChainWalk::quietOffscreenPopups;
using ChainWalk::walk;

// The chain of teacher 1's stream 2: department 10, half-year 1, teacher 1, "очная",
// "Web-программирование" (list key 600), "Экзамен", stream 2.
inline const QString kStream2 = QStringLiteral("1=10,3=1,8=1,4=1,6=600,5=1,7=2");

// The program on the fixture university, signed in as login 1 ("zaved", department 10) or 2
// ("metodist", departments 10 and 11). The list of all kinds of activity is open, as the main
// window leaves it.
class Environment : public ProgramFixture
{
public:
    explicit Environment(int login = 1, const QString& userName = QStringLiteral("zaved"))
        : ProgramFixture(data(), login, userName)
    {
        DM2->ADOQ_vid_zaniatiy->open();
        log->texts.clear();
    }
    ~Environment() override { closePopup(); }
};

// The elective load window of a login, 1200×760, shown, with no drop-down left open.
inline void openWindow(std::unique_ptr<Environment>& env, QPointer<TForm10>& form, int login, const QString& user)
{
    env = std::make_unique<Environment>(login, user);
    form = new TForm10;
    QVERIFY(ChainWalk::openWindow(form, Form10, 1200, 760));
}

} // namespace ElectiveFixture
