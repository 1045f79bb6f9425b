#pragma once

// A small university for the tests of the fixed-discipline load window: the real schema and
// procedures with a data set that has one or several of each choice where a test needs it.
//
// Year 1 (current), department 10 "Кафедра информатики":
//   half-year 1: semester 1 only; structural unit 1 only; disciplines 100 (credits 5, form 1,
//     groups 1000, 1001, 1004 by line 500 and 1002 by line 509), 101 (no credits, forms 1 and 2;
//     form 2 has no groups), 103 (credits 2, no form of control);
//   half-year 2: semesters 2 and 4; semester 2 has structural units 1 (disciplines 100, 101) and 2
//     (discipline 102 with form 2 and the single group 1002); semester 4 has structural unit 1
//     with the single discipline 102, form 1 and group 1003.
// Department 11 "Кафедра математики": half-year 1 has only an elective line (no semester);
//   half-year 2 has semester 2 whose line has no structural unit.
// Load rows of line 500: group 1000 holds a plan row of teacher 1 (graded), a fact row of
// teacher 2 and a fact row without a teacher; group 1001 holds teacher 1's row with the same
// lectures; group 1004 has none. The filling period of department 10 is open in half-year 1 and closed in 2.

#include "chain_walk.h"
#include "data/main_data_module.h"
#include "data/query.h"
#include "fixed_load/load_window.h"
#include "program_fixture.h"

#include <QPointer>
#include <QtTest>

#include <memory>

namespace LoadFixture {

inline QString data()
{
    return QStringLiteral(R"SQL(
INSERT INTO a_year (id_a_year, p32, sh_year, u_god, begDate, endDate) VALUES
    (1, '2024-2025', 2024, 2025, '2000-01-01', '2999-12-31'),
    (2, '2023-2024', 2023, 2024, '1999-01-01', '1999-12-31');
INSERT INTO w_s (id_w_s, p42, ws_sort, beg_month, end_month) VALUES
    (1, 'Осеннее полугодие', 1, 9, 1), (2, 'Весеннее полугодие', 2, 2, 8);
INSERT INTO semester (id_semester, p43, id_w_s, id_rate) VALUES
    (1, '1 семестр', 1, 1), (2, '2 семестр', 2, 1), (3, '3 семестр', 1, 2), (4, '4 семестр', 2, 2);
INSERT INTO faculty (id_faculty, faculty) VALUES (1, 'Факультет информатики'), (2, 'Экономический факультет');
INSERT INTO Kafedra (id_kafedra, f1) VALUES (10, 'Кафедра информатики'), (11, 'Кафедра математики');
INSERT INTO discipline (id_discipline, discipline) VALUES
    (100, 'Программирование'), (101, 'Базы данных'), (102, 'Алгебра'), (103, 'Физика');
INSERT INTO examination (id_examination, examination) VALUES (1, 'Экзамен'), (2, 'Зачёт');
INSERT INTO f_educ (id_f_educ, p108, id_o_z) VALUES (1, 'очная', 1);
INSERT INTO specialityV (id_speciality, speciality, p108) VALUES
    (1, 'Информатика', 'очная'), (2, 'Экономика', 'очная'), (3, 'Механика', 'очная');
INSERT INTO "group" (id_group, p20, id_speciality, id_sub_group_int) VALUES
    (1000, 'ИВТ-21', 1, 1), (1001, 'ИВТ-22', 1, 2), (1002, 'ЭК-21', 2, 1), (1003, 'ИВТ-11', 1, 1),
    (1004, 'ИВТ-23', 1, 3);
INSERT INTO g_r_y (id_group, id_a_year, id_rate) VALUES
    (1000, 1, 1), (1001, 1, 1), (1002, 1, 1), (1003, 1, 2), (1004, 1, 1);
INSERT INTO bk (id_bk, name, is_contract) VALUES (1, 'Бюджет', 0), (2, 'Контракт', 1);
INSERT INTO student (id_student, fio, id_group, id_bk, is_active) VALUES
    (1, 'С1', 1000, 1, 1), (2, 'С2', 1000, 1, 1), (3, 'С3', 1000, 1, 1), (4, 'С4', 1000, 2, 1),
    (5, 'С5', 1000, 2, 1), (6, 'С6', 1000, 1, 0), (7, 'С7', 1001, 1, 1);
INSERT INTO PLAM_gr_kolst (id_group, id_rate, kol_b, kol_k) VALUES (1000, 1, 20, 5);
INSERT INTO TypeChasov (n_type_chasov) VALUES ('Основные'), ('Почасовые');
INSERT INTO educ_sh (id_educ_sh, id_a_year, id_kafedra, id_semester, id_speciality, id_faculty, id_discipline,
                     id_examination, Krdt, isSelect, p51, p52, p53, seminar, srs, rzr, ind_z, p54) VALUES
    (500, 1, 10, 1, 1, 1, 100, 1, 5, 0, 36, 18, 18, NULL, 72.5, NULL, NULL, 144),
    (501, 1, 10, 1, 1, 1, 101, 1, NULL, 0, 18, 0, 36, NULL, 54, NULL, NULL, 108),
    (502, 1, 10, 1, 3, 1, 101, 2, NULL, 0, 18, 0, 36, NULL, 54, NULL, NULL, 108),
    (503, 1, 10, 2, 2, 2, 102, 2, 3, 0, 16, 0, 32, NULL, 60, NULL, NULL, 108),
    (504, 1, 10, 4, 1, 1, 102, 1, NULL, 0, 20, 10, 10, NULL, 40, NULL, NULL, 80),
    (505, 1, 10, 2, 1, 1, 100, 1, 5, 0, 36, 18, 18, NULL, 72, NULL, NULL, 144),
    (506, 1, 11, 2, 2, NULL, 102, 2, NULL, 0, 16, 0, 16, NULL, 40, NULL, NULL, 72),
    (507, 1, 10, 1, 1, 1, 103, NULL, 2, 0, 18, 18, 0, NULL, 36, NULL, NULL, 72),
    (508, 1, 11, 1, 1, 1, 102, 1, 4, 1, 18, 18, 0, NULL, 36, NULL, NULL, 72),
    (509, 1, 10, 1, 2, 1, 100, 1, 5, 0, 36, 18, 18, NULL, 72.5, NULL, NULL, 144),
    (510, 1, 10, 2, 1, 1, 101, 1, NULL, 0, 18, 0, 36, NULL, 54, NULL, NULL, 108);
INSERT INTO t_fio (id_teacher, fam, nam, otch) VALUES
    (1, 'Иванов', 'Иван', 'Иванович'), (2, 'Петрова', 'Анна', 'Сергеевна'), (3, 'Сидоров', 'Олег', NULL);
INSERT INTO ZELTeacher (id_teacher, id_kafedra, id_zel_login) VALUES (1, 10, 1), (2, 10, NULL), (3, 10, NULL);
INSERT INTO PLAM (id_plam, id_educ_sh, id_teacher, id_group, n_lk, n_lb, n_pr, prov_reyt, irs, manual_kp, online,
                  plan_fakt, id_type_chasov, Vedomost, id_ebe_var, ZEL_user, ZEL_update) VALUES
    (1, 500, 1, 1000, 36, NULL, 18, 2, 1.5, 4, NULL, 0, 1, 0, NULL, 'zaved', '2024-09-01 10:00:00'),
    (2, 500, 2, 1000, 36, 18, NULL, NULL, NULL, NULL, 2, 1, 2, 1, 5, 'zaved', '2024-09-01 10:00:00'),
    (3, 500, NULL, 1000, NULL, NULL, 4, NULL, NULL, NULL, NULL, 1, 1, 0, NULL, 'zaved', '2024-09-01 10:00:00'),
    (4, 500, 1, 1001, 36, NULL, 18, NULL, NULL, NULL, NULL, 0, 1, 0, NULL, 'zaved', '2024-09-01 10:00:00');
INSERT INTO ocenka (id_student, id_group, id_a_year, id_semester, id_discipline, id_examination, kredit, id_teacher,
                    ocenka, date_ocenka) VALUES (1, 1000, 1, 1, 100, 1, 5, 1, '5', '2024-12-25');
INSERT INTO plamPermiss (id_a_year, id_ws, id_kafedra, begDate, endDate) VALUES
    (1, 1, 10, '2000-01-01', '2999-12-31'), (1, 2, 10, '2000-01-01', '2000-06-30');
INSERT INTO plam_elements (r_element, n_element, visible, order_pole, formula, short_n_element) VALUES
    ('n_lk', 'Лекции', 1, 1, NULL, 'Лк'), ('OFFLINE', 'Офлайн', 0, 2, NULL, 'Офл'),
    ('gr_kons', 'Групповые консультации', 1, 3, NULL, 'ГК'), ('IRS', 'НИРС', 1, 4, NULL, 'НИРС');
INSERT INTO User_Kafedra (id_login, id_kafedra) VALUES (1, 10), (2, 10), (2, 11);
)SQL");
}

using ChainWalk::closePopup;
using ChainWalk::quietOffscreenPopups;

inline QString departmentsOf(int login)
{
    return ProgramFixture::departmentsOf(login);
}

// The program on the fixture university, signed in as login 1 ("zaved", department 10) or 2.
class Environment : public ProgramFixture
{
public:
    explicit Environment(int login = 1, const QString& userName = QStringLiteral("zaved"))
        : ProgramFixture(data(), login, userName)
    {
    }
    ~Environment() override { closePopup(); }
};

// The load window of login 1 with department 10's group 1000 of line 500 chosen (structural unit,
// discipline and group set by code) and the load row `row` current; the statement log is cleared.
inline void openGroup(std::unique_ptr<Environment>& env, QPointer<TForm1>& form, int row)
{
    env = std::make_unique<Environment>(1);
    form = new TForm1;
    Form1 = form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    closePopup();
    for (const auto& [component, key] : {std::pair{5, 1}, std::pair{6, 100}, std::pair{7, 1000}}) {
        form->findChild<LookupCombo*>(QStringLiteral("DBLookupComboboxEh%1").arg(component))->setKeyValue(key);
        closePopup();
    }
    DM->ADOQ_PLAM->setCurrentRow(row);
    env->log->clear();
}

} // namespace LoadFixture
