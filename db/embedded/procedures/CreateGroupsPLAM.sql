-- Adds a group to the teacher's lecture stream of a curriculum line: a load row of that line for the group with the stream's lecture hours, type of hours and plan/fact mark, stamped with the user and now; a group that already has the teacher's row of the line is left as it is.
CREATE PROCEDURE CreateGroupsPLAM
    @id_educ_sh INT,
    @id_teacher INT,
    @id_group INT,
    @ZEL_user NVARCHAR(20)
AS
SELECT raise_error('Группа не найдена')
WHERE NOT EXISTS (SELECT 1 FROM "group" WHERE id_group = @id_group);
SELECT raise_error('У преподавателя нет строки нагрузки по этой строке учебного плана')
WHERE NOT EXISTS (SELECT 1 FROM PLAM WHERE id_educ_sh = @id_educ_sh AND id_teacher = @id_teacher);
INSERT INTO PLAM (id_educ_sh, id_teacher, id_group, n_lk, id_type_chasov, plan_fakt, ZEL_user, ZEL_update)
SELECT @id_educ_sh, @id_teacher, @id_group, p.n_lk, p.id_type_chasov, p.plan_fakt, @ZEL_user, plam_getdate()
FROM PLAM p
WHERE p.id_educ_sh = @id_educ_sh
  AND p.id_teacher = @id_teacher
  AND NOT EXISTS (
      SELECT 1 FROM PLAM q
      WHERE q.id_educ_sh = @id_educ_sh AND q.id_teacher = @id_teacher AND q.id_group = @id_group
  )
ORDER BY IFNULL(p.n_lk, 0) DESC, p.id_plam
LIMIT 1;
