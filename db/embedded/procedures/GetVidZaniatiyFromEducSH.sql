-- Returns the kinds of activity (id_vid_zaniatiy, name_vid_zaniatiy) that a department's elective discipline has curriculum hours for in a year; kinds tied to no hours column are always offered.
CREATE PROCEDURE GetVidZaniatiyFromEducSH
    @id_a_year INT,
    @id_kafedra INT,
    @id_discipline INT
AS
SELECT v.id_vid_zaniatiy, v.name_vid_zaniatiy
FROM vid_zaniatiy v
WHERE v.pole_educ_sh IS NULL
   OR EXISTS (
       SELECT 1
       FROM educ_sh e
       WHERE e.id_a_year = @id_a_year
         AND e.id_kafedra = @id_kafedra
         AND e.id_discipline = @id_discipline
         AND e.isSelect = 1
         AND CASE lower(v.pole_educ_sh)
                 WHEN 'p51' THEN e.p51
                 WHEN 'p52' THEN e.p52
                 WHEN 'p53' THEN e.p53
                 WHEN 'seminar' THEN e.seminar
                 WHEN 'srs' THEN e.srs
                 WHEN 'rzr' THEN e.rzr
                 WHEN 'ind_z' THEN e.ind_z
             END > 0
   )
ORDER BY v.id_vid_zaniatiy;
