-- Sets the lecture hours of the teacher's load rows of a curriculum line and group, stamped with the user and now.
CREATE PROCEDURE UpdateGroupsPLAM_n_lk
    @id_educ_sh INT,
    @id_teacher INT,
    @id_group INT,
    @ZEL_user NVARCHAR(20),
    @n_lk FLOAT
AS
UPDATE PLAM
SET n_lk = @n_lk,
    ZEL_user = @ZEL_user,
    ZEL_update = plam_getdate()
WHERE id_educ_sh = @id_educ_sh AND id_teacher = @id_teacher AND id_group = @id_group;
