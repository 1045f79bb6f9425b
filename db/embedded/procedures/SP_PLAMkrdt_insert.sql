-- Creates a teacher's new stream: a credit load row with the given stream number, name and kind of activity, type of hours 1 and the plan/fact mark, stamped with the user and now; refuses a stream number the teacher already has in the year; returns the new key id_PLAMkrdt.
CREATE PROCEDURE SP_PLAMkrdt_insert
    @id_a_year INT,
    @id_w_s INT,
    @id_f_educ INT,
    @id_o_z INT = NULL,
    @id_kafedra INT,
    @id_teacher INT,
    @id_discipline INT,
    @kredit INT = NULL,
    @id_examination INT,
    @subgroup INT,
    @dop_potokname NVARCHAR(300),
    @id_vid_zaniatiy INT,
    @ZEL_user NVARCHAR(20),
    @plan_fakt INT = 0
AS
SELECT raise_error('Поток номер ' || @subgroup || ' у преподавателя в этом учебном году уже есть. Выберите другой номер потока')
WHERE EXISTS (
    SELECT 1 FROM PLAMkrdt
    WHERE id_a_year = @id_a_year AND id_teacher = @id_teacher AND subgroup = @subgroup
);
SELECT raise_error('Признак план/факт должен быть 0 или 1')
WHERE @plan_fakt IS NULL OR @plan_fakt NOT IN (0, 1);
INSERT INTO PLAMkrdt (id_a_year, id_w_s, id_f_educ, id_o_z, id_kafedra, id_teacher, id_discipline, kredit,
                      id_examination, subgroup, dop_potokname, id_vid_zaniatiy, ZEL_user, ZEL_update,
                      plan_fakt, id_type_chasov, id_semester)
VALUES (@id_a_year, @id_w_s, @id_f_educ, @id_o_z, @id_kafedra, @id_teacher, @id_discipline, @kredit,
        @id_examination, @subgroup, @dop_potokname, @id_vid_zaniatiy, @ZEL_user, plam_getdate(),
        @plan_fakt, 1,
        (SELECT MIN(e.id_semester)
         FROM educ_sh e
         JOIN semester s ON s.id_semester = e.id_semester
         WHERE e.id_a_year = @id_a_year AND e.id_kafedra = @id_kafedra AND e.id_discipline = @id_discipline
           AND s.id_w_s = @id_w_s AND e.isSelect = 1));
SELECT last_insert_rowid() AS id_PLAMkrdt;
