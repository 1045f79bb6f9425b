-- Rights of the personal database logins, applied after the schema and the catalog.
-- Grantee 'public' is every personal login; 'schedule' the personal logins of sign-in users
-- with the right to set the filling schedule (zel_login_prog, program-list entry 29, above 0).
-- What is not granted here is refused; the owner (plam-db) is not bound by grants.

-- Reading: every table and view except the sign-in and rights tables and the engine's own.
INSERT INTO sys_grant (grantee, object, permission)
SELECT 'public', name, 'SELECT'
FROM sqlite_schema
WHERE type IN ('table', 'view')
  AND name NOT LIKE 'sqlite%'
  AND name NOT LIKE 'sys!_%' ESCAPE '!'
  AND name NOT IN ('zel_login', 'zel_login_log', 'zel_login_prog');

-- Writing: the rows the load windows edit.
INSERT INTO sys_grant (grantee, object, permission) VALUES
    ('public', 'PLAM', 'INSERT'), ('public', 'PLAM', 'UPDATE'), ('public', 'PLAM', 'DELETE'),
    ('public', 'PLAMkrdt', 'UPDATE'), ('public', 'PLAMkrdt', 'DELETE'),
    ('public', 'PLAM_krdt_kolst', 'INSERT'), ('public', 'PLAM_krdt_kolst', 'UPDATE'),
    ('public', 'PLAM_krdt_kolst', 'DELETE'),
    ('public', 'PLAMDop', 'INSERT'), ('public', 'PLAMDop', 'UPDATE'), ('public', 'PLAMDop', 'DELETE'),
    ('public', 'PLAM_pps', 'UPDATE'),
    ('schedule', 'plamPermiss', 'UPDATE'), ('schedule', 'V_plamPermiss', 'UPDATE');

-- Procedures: every one the windows call; GET_USER is the service login's.
INSERT INTO sys_grant (grantee, object, permission)
SELECT 'public', name, 'EXECUTE'
FROM sys_catalog
WHERE kind = 'P'
  AND name IN ('SP_user_prog', 'SP_PLAM_teacher_select', 'SP_PLAM_f_educ', 'SP_PLAM_faculty_select',
               'SP_PLAM_kol_st', 'SP_PLAM_pps_insert', 'SP_PLAMkrdt_insert', 'SP_plam_chas_educSh',
               'SP_plam_check', 'SP_plam_discipline', 'SP_plam_examination', 'SP_plam_faculty', 'SP_plam_group',
               'SP_plam_group_educ_sh_select', 'SP_Group_all', 'GetKPVPLAM', 'GetVidZaniatiyFromEducSH',
               'CreateGroupsPLAM', 'UpdateGroupsPLAM_n_lk');
INSERT INTO sys_grant (grantee, object, permission) VALUES ('schedule', 'SP_plamPermiss_insert', 'EXECUTE');

-- Rows of a department change only for users who work for it (User_Kafedra), whether a
-- statement or a procedure writes them. The expression gives a row's department; ROW stands
-- for the row before or after the change.
INSERT INTO sys_department_scope (object, department) VALUES
    ('PLAM', '(SELECT id_kafedra FROM educ_sh WHERE id_educ_sh = ROW.id_educ_sh)'),
    ('PLAMkrdt', 'ROW.id_kafedra'),
    ('PLAM_krdt_kolst', 'ifnull((SELECT id_kafedra FROM PLAMkrdt WHERE id_plamKrdt = ROW.id_plamkrdt), ROW.id_kafedra)'),
    ('PLAMDop', 'ROW.id_kafedra'),
    ('PLAM_pps', 'ROW.id_kafedra');
