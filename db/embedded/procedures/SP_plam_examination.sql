-- Returns the forms of control (id_examination, examination) of a department's discipline with those credits in a year, narrowed by whichever of semester, structural unit, half-year and form of education are given; @isSelect 0 fixed, 1 elective.
CREATE PROCEDURE SP_plam_examination
    @id_a_year INT,
    @id_kafedra INT,
    @id_discipline INT,
    @Krdt INT = NULL,
    @id_semester INT = NULL,
    @id_faculty INT = NULL,
    @id_w_s INT = NULL,
    @id_teacher INT = NULL,
    @id_f_educ INT = NULL,
    @isSelect BIT = 0
AS
SELECT x.id_examination, x.examination
FROM examination x
WHERE x.id_examination IN (
    SELECT e.id_examination
    FROM educ_sh e
    JOIN semester s ON s.id_semester = e.id_semester
    LEFT JOIN specialityV sp ON sp.id_speciality = e.id_speciality
    LEFT JOIN f_educ fe ON fe.p108 = sp.p108
    WHERE e.id_a_year = @id_a_year
      AND e.id_kafedra = @id_kafedra
      AND e.id_discipline = @id_discipline
      AND e.isSelect = @isSelect
      AND (@Krdt IS NULL OR IFNULL(e.Krdt, 0) = @Krdt)
      AND (@id_semester IS NULL OR e.id_semester = @id_semester)
      AND (@id_faculty IS NULL OR e.id_faculty = @id_faculty)
      AND (@id_w_s IS NULL OR s.id_w_s = @id_w_s)
      AND (@id_f_educ IS NULL OR fe.id_f_educ = @id_f_educ)
)
ORDER BY x.examination;
