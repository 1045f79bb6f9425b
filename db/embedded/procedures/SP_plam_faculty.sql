-- Returns the structural units (id_faculty, Faculty) of a department's curriculum lines in a year, half-year and semester (fixed disciplines unless @isSelect is 1).
CREATE PROCEDURE SP_plam_faculty
    @id_a_year INT,
    @id_w_s INT = NULL,
    @id_semester INT,
    @id_kafedra INT,
    @isSelect BIT = 0
AS
SELECT f.id_faculty, f.faculty AS Faculty
FROM faculty f
WHERE f.id_faculty IN (
    SELECT e.id_faculty
    FROM educ_sh e
    JOIN semester s ON s.id_semester = e.id_semester
    WHERE e.id_a_year = @id_a_year
      AND e.id_kafedra = @id_kafedra
      AND e.id_semester = @id_semester
      AND e.isSelect = @isSelect
      AND (@id_w_s IS NULL OR s.id_w_s = @id_w_s)
)
ORDER BY f.faculty;
