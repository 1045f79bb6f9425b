-- Views: the current academic year and half-year, the filling schedule, and the teachers of
-- a department.

-- The academic year whose span holds today (the latest one if spans overlap).
CREATE VIEW V_GetCurrentAcademicIdYear AS
SELECT id_a_year
FROM a_year
WHERE plam_today() BETWEEN begDate AND endDate
ORDER BY begDate DESC
LIMIT 1;

-- The half-year whose month range holds today's month.
CREATE VIEW V_GetCurrentAcademicIdWS AS
SELECT id_w_s AS id_ws
FROM w_s
WHERE CASE
          WHEN beg_month <= end_month
              THEN CAST(strftime('%m', plam_today()) AS INTEGER) BETWEEN beg_month AND end_month
          ELSE CAST(strftime('%m', plam_today()) AS INTEGER) >= beg_month
               OR CAST(strftime('%m', plam_today()) AS INTEGER) <= end_month
      END
ORDER BY ws_sort
LIMIT 1;

-- Filling periods with the department's name; colors is 1 while the period is open today
-- (its first and last day included), otherwise 0.
CREATE VIEW V_plamPermiss AS
SELECT p.id_plamPermiss,
       p.id_a_year,
       p.id_ws,
       p.id_kafedra,
       p.begDate,
       p.endDate,
       k.f1,
       CASE WHEN plam_today() BETWEEN p.begDate AND p.endDate THEN 1 ELSE 0 END AS colors
FROM plamPermiss p
LEFT JOIN Kafedra k ON k.id_kafedra = p.id_kafedra;

-- Rows edited through the view change the plamPermiss row; dates are stored as yyyy-MM-dd.
CREATE TRIGGER tr_v_plampermiss_update INSTEAD OF UPDATE ON V_plamPermiss
BEGIN
    SELECT RAISE(ABORT, 'Неверная дата начала периода заполнения')
    WHERE NEW.begDate IS NOT NULL AND date(NEW.begDate) IS NULL;
    SELECT RAISE(ABORT, 'Неверная дата окончания периода заполнения')
    WHERE NEW.endDate IS NOT NULL AND date(NEW.endDate) IS NULL;
    UPDATE plamPermiss
    SET id_a_year = NEW.id_a_year,
        id_ws = NEW.id_ws,
        id_kafedra = NEW.id_kafedra,
        begDate = date(NEW.begDate),
        endDate = date(NEW.endDate)
    WHERE id_plamPermiss = OLD.id_plamPermiss;
END;

CREATE TRIGGER tr_v_plampermiss_delete INSTEAD OF DELETE ON V_plamPermiss
BEGIN
    DELETE FROM plamPermiss WHERE id_plamPermiss = OLD.id_plamPermiss;
END;

-- Teachers connected with a department. source: 1 a member of the department (ZELTeacher),
-- 2 a staff row (PLAM_pps), 3 load of the department (PLAM, PLAMkrdt, PLAMDop).
-- id_a_year is NULL for members, who belong to the department in every year.
CREATE VIEW V_kafedra_teacher AS
SELECT id_kafedra, NULL AS id_a_year, id_teacher, 1 AS source
FROM ZELTeacher
WHERE id_kafedra IS NOT NULL
UNION ALL
SELECT id_kafedra, id_a_year, id_teacher, 2 AS source
FROM PLAM_pps
UNION ALL
SELECT e.id_kafedra, e.id_a_year, p.id_teacher, 3 AS source
FROM educ_sh e
JOIN PLAM p ON p.id_educ_sh = e.id_educ_sh
WHERE p.id_teacher IS NOT NULL
UNION ALL
SELECT id_kafedra, id_a_year, id_teacher, 3 AS source
FROM PLAMkrdt
UNION ALL
SELECT id_kafedra, id_a_year, id_teacher, 3 AS source
FROM PLAMDop
WHERE id_teacher IS NOT NULL;

-- Groups that study a curriculum line: the groups of the line's speciality that are, in the
-- line's academic year, in the course its semester belongs to.
CREATE VIEW V_educ_sh_group AS
SELECT e.id_educ_sh, g.id_group
FROM educ_sh e
JOIN semester s ON s.id_semester = e.id_semester
JOIN "group" g ON g.id_speciality = e.id_speciality
JOIN g_r_y r ON r.id_group = g.id_group AND r.id_a_year = e.id_a_year AND r.id_rate = s.id_rate;
