-- Returns a department's disciplines of a year, one row per discipline and credits (id, id_discipline, discipline and Discipline (the name), Krdt), narrowed by whichever of semester, structural unit, half-year and form of education are given; @isSelect 0 fixed, 1 elective.
CREATE PROCEDURE SP_plam_discipline
    @id_a_year INT,
    @id_kafedra INT,
    @id_semester INT = NULL,
    @id_faculty INT = NULL,
    @id_w_s INT = NULL,
    @id_teacher INT = NULL,
    @id_f_educ INT = NULL,
    @isSelect BIT = 0
AS
SELECT MIN(e.id_educ_sh) AS id,
       e.id_discipline,
       d.discipline AS discipline,
       d.discipline AS Discipline,
       e.Krdt
FROM educ_sh e
JOIN semester s ON s.id_semester = e.id_semester
JOIN discipline d ON d.id_discipline = e.id_discipline
LEFT JOIN specialityV sp ON sp.id_speciality = e.id_speciality
LEFT JOIN f_educ fe ON fe.p108 = sp.p108
WHERE e.id_a_year = @id_a_year
  AND e.id_kafedra = @id_kafedra
  AND e.isSelect = @isSelect
  AND (@id_semester IS NULL OR e.id_semester = @id_semester)
  AND (@id_faculty IS NULL OR e.id_faculty = @id_faculty)
  AND (@id_w_s IS NULL OR s.id_w_s = @id_w_s)
  AND (@id_f_educ IS NULL OR fe.id_f_educ = @id_f_educ)
GROUP BY e.id_discipline, d.discipline, e.Krdt
ORDER BY d.discipline, e.Krdt;
