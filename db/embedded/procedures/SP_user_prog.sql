-- Returns the user's rights level (securitys) for one entry of the program list; no row when the user has none.
CREATE PROCEDURE SP_user_prog
    @id_ZEL_user INT,
    @id_prog_list INT
AS
SELECT securitys
FROM zel_login_prog
WHERE id_zel_login = @id_ZEL_user AND id_prog_list = @id_prog_list;
