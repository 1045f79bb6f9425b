-- Returns the teachers of a department for a year (its members, and those with a staff row or load there that year) as id_teacher and short name t_fio, by name.
CREATE PROCEDURE SP_PLAM_teacher_select
    @id_a_year INT,
    @id_kafedra INT
AS
SELECT f.id_teacher, f.t_fio
FROM t_fio f
WHERE f.id_teacher IN (
    SELECT id_teacher FROM V_kafedra_teacher
    WHERE id_kafedra = @id_kafedra AND (id_a_year = @id_a_year OR id_a_year IS NULL)
)
ORDER BY f.t_fio, f.id_teacher;
