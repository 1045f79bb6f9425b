-- Returns the groups (id_group, p20) that study the curriculum line and in which the teacher has no load row of that line yet: where a load row can be copied to.
CREATE PROCEDURE SP_plam_group_educ_sh_select
    @id_educ_sh INT,
    @id_teacher INT
AS
SELECT g.id_group, g.p20
FROM "group" g
WHERE g.id_group IN (SELECT id_group FROM V_educ_sh_group WHERE id_educ_sh = @id_educ_sh)
  AND NOT EXISTS (
      SELECT 1 FROM PLAM p
      WHERE p.id_educ_sh = @id_educ_sh AND p.id_group = g.id_group AND p.id_teacher = @id_teacher
  )
ORDER BY g.id_sub_group_int, g.p20;
