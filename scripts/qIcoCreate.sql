// brvn_2b_ico_set database
BEGIN TRANSACTION;
TRY

// brvn_2b_ico_set database
  EXECUTE PROCEDURE sp_ModifyDatabase( 'ADMIN_PASSWORD', :AdminPassword );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Version_Major', '1' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Version_Minor', '0' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Default_Table_Path', '.\' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Temp_Table_Path', '.\' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Log_In_Required', 'True' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Verify_Access_Rights', 'True' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Encrypt_Table_Password', '' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Encrypt_New_Table', 'False' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Enable_Internet', 'False' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Internet_Security_Level', '2' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Max_Failed_Attempts', '5' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Logins_Disabled', 'False' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Logins_Disabled_Msg', '' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Comment', '' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'User_Defined_Prop', '' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'FTS_Delimiters', '' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'FTS_Noise_Words', '' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'FTS_Drop_Chars', '' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'FTS_Conditional_Chars', '' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Encrypt_Indexes', 'False' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Query_Log_Table', '' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Encrypt_Communication', 'False' );
  EXECUTE PROCEDURE sp_ModifyDatabase( 'Disable_DLL_Caching', 'False' );

// brvn_2c_ico_create & set tables & filling
  CREATE TABLE cis_ico (
    Sna Char(30),
    Ini Memo) IN DATABASE;
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ico', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_icofail' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ico', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_icofail' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ico', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_icofail' );

  CREATE TABLE com_use (
    Aut Short,
    Usn CIChar(50),
    Pas Char(50),
    Evi Char(1),
    Acc Memo,
    Ini Memo) IN DATABASE;
  EXECUTE PROCEDURE sp_CreateIndex90( 'com_use', 'com_use.adi', '[AUT]', 'Aut', '', 2051, 512, '' );
  EXECUTE PROCEDURE sp_CreateIndex90( 'com_use', 'com_use.adi', '[USN]', 'Usn', '', 2051, 512, '' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'com_use', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'com_usefail' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'com_use', 'Table_Primary_Key', '[AUT]', 'APPEND_FAIL', 'com_usefail' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'com_use', 'Table_Default_Index', '[AUT]', 'APPEND_FAIL', 'com_usefail' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'com_use', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'com_usefail' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'com_use', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'com_usefail' );

  CREATE TABLE cis_vyz (
    Vek Char(1),
    Str Char(1),
    e01 Short,
    e02 Short,
    e03 Numeric(9, 3),
    e04 Numeric(9, 3),
    e05 Numeric(9, 3),
    e06 Numeric(9, 3),
    e07 Numeric(9, 3),
    e08 Numeric(9, 3),
    e09 Numeric(9, 3),
    e10 Numeric(9, 3),
    e11 Numeric(9, 3),
    e12 Numeric(9, 3),
    e13 Numeric(9, 3),
    e14 Numeric(9, 3),
    e15 Numeric(9, 3)) IN DATABASE;
  EXECUTE PROCEDURE sp_CreateIndex90( 'cis_vyz', 'cis_vyz.adi', '[VEK_STR]', 'Vek;Str', '', 2051, 512, '' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_vyz', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_vyzfail' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_vyz', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_vyzfail' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_vyz', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_vyzfail' );
  EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_vyz', 'Vek', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_vyzfail' );
  EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_vyz', 'Str', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_vyzfail' );

  CREATE TABLE cis_obd (
    Obd Char(6),
    Zod Char(50),
    Ku1 Char(50),
    Ku2 Char(50),
    PocZia Short,
    PocDos Short) IN DATABASE;
  EXECUTE PROCEDURE sp_CreateIndex90( 'cis_obd', 'cis_obd.adi', '[OBD]', 'Obd', '', 2051, 512, '' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_obd', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_obdfail' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_obd', 'Table_Primary_Key', '[OBD]', 'APPEND_FAIL', 'cis_obdfail' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_obd', 'Table_Default_Index', '[OBD]', 'APPEND_FAIL', 'cis_obdfail' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_obd', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_obdfail' );
  EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_obd', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_obdfail' );

  INSERT INTO cis_ico ( Sna, Ini ) VALUES ( '', :CisIcoOptions );

  INSERT INTO com_use ( Aut, Usn, Pas, Evi, Acc, Ini ) VALUES ( 1, 'Admin', '', '1', '', '[OPTIONS]' );

  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'A', '1', 1242, 297, 6.3, 11.34, 0.83, 42.48, 2.52, 126, 1.62, 0.054, 0.144, 0.162, 12.6, 1.44, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'A', '2', 1035, 248, 5.25, 9.45, 0.69, 35.4, 2.1, 105, 1.35, 0.045, 0.12, 0.135, 10.5, 1.2, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'A', '3', 2415, 577, 12.25, 22.05, 1.61, 82.6, 4.9, 245, 3.15, 0.105, 0.28, 0.315, 24.5, 2.8, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'A', '4', 690, 165, 3.5, 6.3, 0.46, 23.6, 1.4, 70, 0.9, 0.03, 0.08, 0.09, 7, 0.8, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'A', '5', 1518, 363, 7.7, 13.86, 1.01, 51.92, 3.08, 154, 1.98, 0.066, 0.176, 0.198, 15.4, 1.76, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'A', 'X', 6900, 1650, 35, 63, 4.6, 236, 14, 700, 9, 0.3, 0.8, 0.9, 70, 8, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'B', '1', 1584, 378, 9.54, 14.04, 1.06, 53.46, 3.06, 162, 1.8, 0.072, 0.18, 0.198, 14.4, 1.8, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'B', '2', 1320, 315, 7.95, 11.7, 0.89, 44.55, 2.55, 135, 1.5, 0.06, 0.15, 0.165, 12, 1.5, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'B', '3', 3080, 735, 18.55, 27.3, 2.06, 103.95, 5.95, 315, 3.5, 0.14, 0.35, 0.385, 28, 3.5, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'B', '4', 880, 210, 5.3, 7.8, 0.59, 29.7, 1.7, 90, 1, 0.04, 0.1, 0.11, 8, 1, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'B', '5', 1936, 462, 11.66, 17.16, 1.3, 65.34, 3.74, 198, 2.2, 0.088, 0.22, 0.242, 17.6, 2.2, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'B', 'X', 8800, 2100, 53, 78, 5.9, 297, 17, 900, 10, 0.4, 1, 1.1, 80, 10, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'C', '1', 1890, 450, 11.34, 15.21, 1.27, 67.05, 3.42, 225, 2.52, 0.108, 0.225, 0.252, 17.1, 2.43, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'C', '2', 1575, 375, 9.45, 12.68, 1.06, 55.88, 2.85, 187.5, 2.1, 0.09, 0.188, 0.21, 14.25, 2.025, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'C', '3', 3675, 875, 22.05, 29.57, 2.47, 130.37, 6.65, 437.5, 4.9, 0.21, 0.437, 0.49, 33.25, 4.725, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'C', '4', 1050, 250, 6.3, 8.45, 0.7, 37.25, 1.9, 125, 1.4, 0.06, 0.125, 0.14, 9.5, 1.35, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'C', '5', 2310, 550, 13.86, 18.59, 1.55, 81.95, 4.18, 275, 3.08, 0.132, 0.275, 0.308, 20.9, 2.97, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'C', 'X', 10500, 2500, 63, 84.5, 7.05, 372.5, 19, 1250, 14, 0.6, 1.25, 1.4, 95, 13.5, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'D', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'D', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'D', '3', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'D', '4', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'D', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 );
  INSERT INTO cis_vyz ( Vek, Str, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES ( 'D', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 );

// brvn_2d_ico_create link
  EXECUTE PROCEDURE sp_CreateLink( 'LinkCom', '..\COMMON\bvcom.add', TRUE, FALSE, FALSE, 'AdsSys', :AdminPassword );

// brvn_2e_ico_create user public
  EXECUTE PROCEDURE sp_CreateUser( 'public', :PublicPassword, '' );
  GRANT SELECT ( Sna, Ini ) ON cis_ico TO [PUBLIC];
  GRANT UPDATE ( Ini ) ON cis_ico TO [PUBLIC];
  GRANT SELECT ( Aut, Usn, Evi, Ini, Acc ) ON com_use TO [PUBLIC];
  GRANT UPDATE ( Ini ) ON com_use TO [PUBLIC];
  GRANT SELECT ON cis_vyz TO [PUBLIC];
  GRANT SELECT ON cis_obd TO [PUBLIC];

  COMMIT WORK;
CATCH ALL
  ROLLBACK WORK;
  RAISE;
END;
