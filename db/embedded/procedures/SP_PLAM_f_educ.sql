-- Returns the forms of education (id_f_educ, id_o_z, p108) of the specialities in a department's curriculum lines of a year and half-year, fixed (@isSelect 0) or elective (1).
CREATE PROCEDURE SP_PLAM_f_educ
    @id_a_year INT,
    @id_w_s INT = NULL,
    @id_kafedra INT,
    @isSelect BIT = 1
AS
SELECT fe.id_f_educ, fe.id_o_z, fe.p108
FROM f_educ fe
WHERE fe.p108 IN (
    SELECT sp.p108
    FROM educ_sh e
    JOIN semester s ON s.id_semester = e.id_semester
    JOIN specialityV sp ON sp.id_speciality = e.id_speciality
    WHERE e.id_a_year = @id_a_year
      AND e.id_kafedra = @id_kafedra
      AND e.isSelect = @isSelect
      AND (@id_w_s IS NULL OR s.id_w_s = @id_w_s)
)
ORDER BY fe.p108;
