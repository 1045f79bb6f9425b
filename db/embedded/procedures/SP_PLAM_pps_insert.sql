-- Adds the missing staff rows of a year, department and structural unit: one per teacher of the department that year (members and teachers with load there), per form of education of its curricula where the site tells forms apart (VuzDefaults 60), otherwise one with no form; existing rows are kept.
CREATE PROCEDURE SP_PLAM_pps_insert
    @id_a_year INT,
    @id_kafedra INT,
    @id_kassa INT = 1
AS
WITH by_form AS (
    SELECT IFNULL((SELECT id_field FROM VuzDefaults WHERE id_vuz_defaults = 60), 0) <> 0 AS on_
),
curriculum_forms AS (
    SELECT DISTINCT fe.id_f_educ
    FROM educ_sh e
    JOIN specialityV sp ON sp.id_speciality = e.id_speciality
    JOIN f_educ fe ON fe.p108 = sp.p108
    WHERE e.id_kafedra = @id_kafedra AND e.id_a_year = @id_a_year
      AND (SELECT on_ FROM by_form)
),
forms AS (
    SELECT id_f_educ FROM curriculum_forms
    UNION ALL
    SELECT NULL WHERE NOT EXISTS (SELECT 1 FROM curriculum_forms)
),
teachers AS (
    SELECT DISTINCT kt.id_teacher
    FROM V_kafedra_teacher kt
    WHERE kt.id_kafedra = @id_kafedra
      AND (kt.id_a_year = @id_a_year OR kt.id_a_year IS NULL)
      AND kt.source IN (1, 3)
)
INSERT INTO PLAM_pps (id_a_year, id_kafedra, id_teacher, id_kassa, id_f_educ)
SELECT @id_a_year, @id_kafedra, t.id_teacher, @id_kassa, f.id_f_educ
FROM teachers t
CROSS JOIN forms f
WHERE NOT EXISTS (
    SELECT 1 FROM PLAM_pps p
    WHERE p.id_a_year = @id_a_year
      AND p.id_kafedra = @id_kafedra
      AND p.id_teacher = t.id_teacher
      AND p.id_kassa = @id_kassa
      AND p.id_f_educ IS f.id_f_educ
)
ORDER BY t.id_teacher, f.id_f_educ;
