-- Returns the groups (id_group, p20) of the lecture stream of a curriculum line (every group studying the same discipline in the same year, semester, department and form of control) in which the teacher has no load row of that line yet.
CREATE PROCEDURE SP_Group_all
    @id_educ_sh INT,
    @id_teacher INT
AS
SELECT g.id_group, g.p20
FROM "group" g
WHERE g.id_group IN (
    SELECT eg.id_group
    FROM educ_sh l
    JOIN educ_sh e ON e.id_a_year = l.id_a_year
                  AND e.id_kafedra = l.id_kafedra
                  AND e.id_semester = l.id_semester
                  AND e.id_discipline = l.id_discipline
                  AND e.isSelect = l.isSelect
                  AND e.id_examination IS l.id_examination
    JOIN V_educ_sh_group eg ON eg.id_educ_sh = e.id_educ_sh
    WHERE l.id_educ_sh = @id_educ_sh
)
  AND NOT EXISTS (
      SELECT 1 FROM PLAM p
      WHERE p.id_educ_sh = @id_educ_sh AND p.id_group = g.id_group AND p.id_teacher = @id_teacher
  )
ORDER BY g.id_sub_group_int, g.p20;
