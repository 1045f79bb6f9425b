-- Returns the structural units (id_faculty, faculty) whose curriculum lines of the year, half-year and department hold the discipline with those credits; a stream's students are counted per these units.
CREATE PROCEDURE SP_PLAM_faculty_select
    @id_a_year INT,
    @id_w_s INT = NULL,
    @id_kafedra INT,
    @Krdt INT = NULL,
    @id_discipline INT,
    @isSelect BIT = 1
AS
SELECT f.id_faculty, f.faculty
FROM faculty f
WHERE f.id_faculty IN (
    SELECT e.id_faculty
    FROM educ_sh e
    JOIN semester s ON s.id_semester = e.id_semester
    WHERE e.id_a_year = @id_a_year
      AND e.id_kafedra = @id_kafedra
      AND e.id_discipline = @id_discipline
      AND e.isSelect = @isSelect
      AND (@id_w_s IS NULL OR s.id_w_s = @id_w_s)
      AND (@Krdt IS NULL OR IFNULL(e.Krdt, 0) = @Krdt)
)
ORDER BY f.faculty;
