-- Returns a department's teachers (id_teacher, short name t_fio "Фамилия И.О."), by name; @selector 1: its members, 2: teachers with a staff row (PLAM_pps) there, 3: teachers with load there, 4: all of these.
CREATE FUNCTION GetTFIO_with_pps(@selector INT, @id_kafedra INT)
RETURNS TABLE AS RETURN
SELECT f.id_teacher, f.t_fio
FROM (
    SELECT DISTINCT kt.id_teacher FROM V_kafedra_teacher kt
    WHERE kt.id_kafedra = @id_kafedra AND (@selector = 4 OR kt.source = @selector)
) AS k
CROSS JOIN t_fio f ON f.id_teacher = k.id_teacher
ORDER BY f.t_fio, f.id_teacher
