-- Counts (kol) the grades the teacher has given in a discipline, year, semester and form of control, to the group's students (fixed) or to any student (@isSelect 1); a load row with grades under it must stay.
CREATE PROCEDURE SP_plam_check
    @id_a_year INT,
    @id_semester INT = NULL,
    @id_group INT = NULL,
    @id_examination INT = NULL,
    @id_discipline INT,
    @kredits INT = NULL,
    @id_teacher INT,
    @isSelect BIT = 0
AS
SELECT COUNT(*) AS kol
FROM ocenka o
WHERE o.id_teacher = @id_teacher
  AND o.id_discipline = @id_discipline
  AND o.id_a_year = @id_a_year
  AND (@id_semester IS NULL OR o.id_semester = @id_semester)
  AND (@id_examination IS NULL OR o.id_examination = @id_examination)
  AND (@kredits IS NULL OR IFNULL(o.kredit, 0) = @kredits)
  AND (@isSelect = 1 OR @id_group IS NULL OR o.id_group = @id_group);
