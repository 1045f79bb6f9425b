-- Returns the curriculum hours (p51, p52, p53, seminar, srs, rzr, ind_z, p54) of a department's discipline with its credits and form of control in a year, half-year and form of education: those of its curriculum line with the most hours in all; no row when it has none.
CREATE PROCEDURE SP_plam_chas_educSh
    @id_a_year INT,
    @id_w_s INT = NULL,
    @id_kafedra INT,
    @id_discipline INT,
    @id_examination INT = NULL,
    @kredit INT = NULL,
    @id_f_educ INT = NULL,
    @isSelect BIT = 1
AS
SELECT e.p51, e.p52, e.p53, e.seminar, e.srs, e.rzr, e.ind_z, e.p54
FROM educ_sh e
JOIN semester s ON s.id_semester = e.id_semester
LEFT JOIN specialityV sp ON sp.id_speciality = e.id_speciality
LEFT JOIN f_educ fe ON fe.p108 = sp.p108
WHERE e.id_a_year = @id_a_year
  AND e.id_kafedra = @id_kafedra
  AND e.id_discipline = @id_discipline
  AND e.isSelect = @isSelect
  AND (@id_w_s IS NULL OR s.id_w_s = @id_w_s)
  AND (@id_examination IS NULL OR e.id_examination = @id_examination)
  AND (@kredit IS NULL OR IFNULL(e.Krdt, 0) = @kredit)
  AND (@id_f_educ IS NULL OR fe.id_f_educ = @id_f_educ)
ORDER BY IFNULL(e.p54, 0) DESC, e.id_educ_sh
LIMIT 1;
