-- Returns a teacher's streams of an elective discipline (year, half-year, department, form of education, credits, form of control) as subgroup and subgroup_name ("number - stream name"), by number.
CREATE PROCEDURE GetKPVPLAM
    @id_a_year INT,
    @id_w_s INT,
    @id_kafedra INT,
    @id_discipline INT,
    @id_teacher INT,
    @id_examination INT,
    @id_o_z INT = NULL,
    @kredit INT = NULL,
    @id_f_educ INT
AS
SELECT subgroup,
       CAST(subgroup AS TEXT)
           || CASE WHEN IFNULL(dop_potokname, '') <> '' THEN ' - ' || dop_potokname ELSE '' END AS subgroup_name
FROM PLAMkrdt
WHERE id_a_year = @id_a_year
  AND id_teacher = @id_teacher
  AND id_w_s = @id_w_s
  AND id_kafedra = @id_kafedra
  AND id_discipline = @id_discipline
  AND id_examination = @id_examination
  AND id_f_educ = @id_f_educ
  AND (@id_o_z IS NULL OR id_o_z = @id_o_z)
  AND (@kredit IS NULL OR kredit = @kredit)
ORDER BY subgroup;
