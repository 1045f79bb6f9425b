-- Adds the missing filling-period rows of a year and half-year, one per department, with no dates (closed until dates are set); existing rows are kept.
CREATE PROCEDURE SP_plamPermiss_insert
    @id_a_year INT,
    @id_ws INT
AS
SELECT raise_error('Учебный год не найден')
WHERE NOT EXISTS (SELECT 1 FROM a_year WHERE id_a_year = @id_a_year);
SELECT raise_error('Полугодие не найдено')
WHERE NOT EXISTS (SELECT 1 FROM w_s WHERE id_w_s = @id_ws);
INSERT INTO plamPermiss (id_a_year, id_ws, id_kafedra)
SELECT @id_a_year, @id_ws, k.id_kafedra
FROM Kafedra k
WHERE NOT EXISTS (
    SELECT 1 FROM plamPermiss p
    WHERE p.id_a_year = @id_a_year AND p.id_ws = @id_ws AND p.id_kafedra = k.id_kafedra
)
ORDER BY k.id_kafedra;
