-- Returns the groups that study a department's fixed curriculum line (year, semester, structural unit, discipline, credits, form of control) with the line's key and curriculum hours and the groups' current students (all, budget, contract).
CREATE PROCEDURE SP_plam_group
    @id_a_year INT,
    @id_semester INT,
    @id_faculty INT,
    @id_kafedra INT,
    @id_discipline INT,
    @Krdt INT = NULL,
    @id_examination INT,
    @isSelect BIT = 0
AS
SELECT g.id_group,
       g.p20,
       e.id_educ_sh,
       fe.id_o_z AS o_z,
       (SELECT COUNT(*) FROM student st
        WHERE st.id_group = g.id_group AND st.is_active = 1) AS all_st,
       (SELECT COUNT(*) FROM student st LEFT JOIN bk b ON b.id_bk = st.id_bk
        WHERE st.id_group = g.id_group AND st.is_active = 1 AND IFNULL(b.is_contract, 0) = 0) AS b_st,
       (SELECT COUNT(*) FROM student st JOIN bk b ON b.id_bk = st.id_bk
        WHERE st.id_group = g.id_group AND st.is_active = 1 AND b.is_contract = 1) AS k_st,
       e.p51,
       e.p52,
       e.p53,
       e.srs,
       e.p54
FROM educ_sh e
JOIN V_educ_sh_group eg ON eg.id_educ_sh = e.id_educ_sh
JOIN "group" g ON g.id_group = eg.id_group
LEFT JOIN specialityV sp ON sp.id_speciality = e.id_speciality
LEFT JOIN f_educ fe ON fe.p108 = sp.p108
WHERE e.id_a_year = @id_a_year
  AND e.id_kafedra = @id_kafedra
  AND e.id_semester = @id_semester
  AND e.id_faculty = @id_faculty
  AND e.id_discipline = @id_discipline
  AND e.id_examination = @id_examination
  AND e.isSelect = @isSelect
  AND (@Krdt IS NULL OR IFNULL(e.Krdt, 0) = @Krdt)
ORDER BY g.id_sub_group_int, g.p20, e.id_educ_sh;
