-- Counts the students registered for a teacher's stream (stream number, year, half-year, discipline, form of control): budget (kol_b), contract (kol_k) and all (kol_full).
CREATE PROCEDURE SP_PLAM_kol_st
    @id_a_year INT,
    @id_w_s INT,
    @id_teacher INT,
    @subgroup INT,
    @id_f_educ INT = NULL,
    @id_discipline INT,
    @id_examination INT,
    @isSelect BIT = 1
AS
SELECT IFNULL(SUM(CASE WHEN IFNULL(b.is_contract, 0) = 0 THEN 1 ELSE 0 END), 0) AS kol_b,
       IFNULL(SUM(CASE WHEN b.is_contract = 1 THEN 1 ELSE 0 END), 0) AS kol_k,
       COUNT(*) AS kol_full
FROM (
    SELECT DISTINCT d.id_student
    FROM DisciplineForStudent d
    JOIN semester s ON s.id_semester = d.id_ins_semester
    WHERE d.id_teacher = @id_teacher
      AND d.id_ins_year = @id_a_year
      AND d.subgroup = @subgroup
      AND d.id_discipline = @id_discipline
      AND d.id_examination = @id_examination
      AND s.id_w_s = @id_w_s
) r
LEFT JOIN student st ON st.id_student = r.id_student
LEFT JOIN bk b ON b.id_bk = st.id_bk;
