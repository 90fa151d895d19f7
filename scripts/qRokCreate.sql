// brvn_3b_ico-rok_set database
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

// brvn_3c_ico-rok_create & set table
CREATE TABLE cis_rok (
  Rok Char(4),
  Roz Numeric(16, 8),
  UpdateRec Char(13),
  Ini Memo) IN DATABASE;
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_rok', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_rokfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_rok', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_rokfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_rok', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_rokfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_rok', 'Rok', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_rokfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_rok', 'Roz', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_rokfail' );

CREATE TABLE cis_poh (
  PohCis Char(2),
  PohNaz Char(20)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_poh', 'cis_poh.adi', '[POHCIS]', 'PohCis', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_poh', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_poh', 'Table_Primary_Key', '[POHCIS]', 'APPEND_FAIL', 'cis_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_poh', 'Table_Default_Index', '[POHCIS]', 'APPEND_FAIL', 'cis_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_poh', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_poh', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_poh', 'PohCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_poh', 'PohNaz', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_pohfail' );

CREATE TABLE cis_dod (
  DodIco Char(10),
  DodNaz Char(30),
  DodDop Char(10)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_dod', 'cis_dod.adi', '[DOCICO]', 'DodIco', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_dod', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_dodfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_dod', 'Table_Primary_Key', '[DOCICO]', 'APPEND_FAIL', 'cis_dodfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_dod', 'Table_Default_Index', '[DOCICO]', 'APPEND_FAIL', 'cis_dodfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_dod', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_dodfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_dod', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_dodfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_dod', 'DodIco', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_dodfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_dod', 'DodNaz', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_dodfail' );

CREATE TABLE cis_odo (
  OdoCis Char(2),
  OdoNaz Char(30)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_odo', 'cis_odo.adi', '[ODOCIS]', 'OdoCis', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_odo', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_odofail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_odo', 'Table_Primary_Key', '[ODOCIS]', 'APPEND_FAIL', 'cis_odofail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_odo', 'Table_Default_Index', '[ODOCIS]', 'APPEND_FAIL', 'cis_odofail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_odo', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_odofail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_odo', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_odofail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_odo', 'OdoCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_odofail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_odo', 'OdoNaz', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_odofail' );

CREATE TABLE cis_nor (
  nObd Char(6),
  nVek Char(1),
  nSku Char(1),
  nNaz Char(20),
  nRan Numeric(6, 2),
  nDes Numeric(6, 2),
  nObe Numeric(6, 2),
  nOlo Numeric(6, 2),
  nVec Numeric(6, 2),
  nNoc Numeric(6, 2)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_nor', 'cis_nor.adi', '[NOBD_NVEK_NSKU]', 'nObd;nVek;nSku', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_nor', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_norfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_nor', 'Table_Primary_Key', '[NOBD_NVEK_NSKU]', 'APPEND_FAIL', 'cis_norfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_nor', 'Table_Default_Index', '[NOBD_NVEK_NSKU]', 'APPEND_FAIL', 'cis_norfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_nor', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_norfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_nor', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_norfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_nor', 'nObd', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_norfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_nor', 'nVek', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_norfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_nor', 'nSku', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_norfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_nor', 'nNaz', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_norfail' );

CREATE TABLE cis_kat (
  KatCis Char(2),
  KatNaz Char(30),
  KatPop Char(70)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_kat', 'cis_kat.adi', '[KATCIS]', 'KatCis', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_kat', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_katfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_kat', 'Table_Primary_Key', '[KATCIS]', 'APPEND_FAIL', 'cis_katfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_kat', 'Table_Default_Index', '[KATCIS]', 'APPEND_FAIL', 'cis_katfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_kat', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_katfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_kat', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_katfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_kat', 'KatCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_katfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_kat', 'KatNaz', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_katfail' );

CREATE TABLE cis_kav (
  KatCis Char(2),
  CpvCis Char(10),
  CpvNaz Char(50)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_kav', 'cis_kav.adi', '[KATCIS_CPVCIS]', 'KatCis;CpvCis', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_kav', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_kavfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_kav', 'Table_Primary_Key', '[KATCIS_CPVCIS]', 'APPEND_FAIL', 'cis_kavfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_kav', 'Table_Default_Index', '[KATCIS_CPVCIS]', 'APPEND_FAIL', 'cis_kavfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_kav', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_kavfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_kav', 'Table_Memo_Block_Size', '8', 'APPEND_FAIL', 'cis_kavfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_kav', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_kavfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_kav', 'KatCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_kavfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_kav', 'CpvCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_kavfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_kav', 'CpvNaz', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_kavfail' );

CREATE TABLE cis_rec (
  rCis Char(15),
  rDas Char(1),
  rNaz Char(65),
  Hma Char(4),
  Hmb Char(4),
  Hmc Char(4),
  Hmd Char(4),
  Mer Char(3),
  War Short,
  Vyr Memo) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_rec', 'cis_rec.adi', '[RCIS_RDAS]', 'rCis;rDas', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_rec', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_rec', 'Table_Primary_Key', '[RCIS_RDAS]', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_rec', 'Table_Default_Index', '[RCIS_RDAS]', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_rec', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_rec', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_rec', 'rCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_rec', 'rDas', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_rec', 'rNaz', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_rec', 'Hma', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_rec', 'Hmb', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_rec', 'Hmc', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_rec', 'Hmd', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_rec', 'Mer', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_recfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_rec', 'War', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_recfail' );

CREATE TABLE cis_ree (
  rCis Char(15),
  rDas Char(1),
  Vek Char(1),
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
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_ree', 'cis_ree.adi', '[RCIS_RDAS_VEK]', 'rCis;rDas;Vek', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_ree', 'cis_ree.adi', '[RCIS_RDAS]', 'rCis;rDas', '', 2, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ree', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ree', 'Table_Primary_Key', '[RCIS_RDAS_VEK]', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ree', 'Table_Default_Index', '[RCIS_RDAS_VEK]', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ree', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ree', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'rCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'rDas', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'Vek', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e01', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e02', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e03', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e04', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e05', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e06', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e07', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e08', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e09', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e10', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e11', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e12', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e13', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e14', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ree', 'e15', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_reefail' );

CREATE TABLE cis_ret (
  rCis Char(15),
  rDas Char(1),
  Por Short,
  Dop Char(30),
  Alt Short,
  Pot Char(80),
  Hra Numeric(9, 2),
  Hrb Numeric(9, 2),
  Hrc Numeric(9, 2),
  Hrd Numeric(9, 2),
  Cia Numeric(9, 2),
  Cib Numeric(9, 2),
  Cic Numeric(9, 2),
  Cid Numeric(9, 2),
  Wap Short) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_ret', 'cis_ret.adi', '[RCIS_RDAS_POR]', 'rCis;rDas;Por', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_ret', 'cis_ret.adi', '[RCIS_RDAS]', 'rCis;rDas', '', 2, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ret', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ret', 'Table_Primary_Key', '[RCIS_RDAS_POR]', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ret', 'Table_Default_Index', '[RCIS_RDAS_POR]', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ret', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ret', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'rCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'rDas', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'Por', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'Pot', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'Hra', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'Hrb', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'Hrc', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'Hrd', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'Cia', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'Cib', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'Cic', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'Cid', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ret', 'Wap', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_retfail' );

CREATE TABLE cis_ale (
  rCis Char(15),
  rDas Char(1),
  Ale Char(50)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'cis_ale', 'cis_ale.adi', '[RCIS_RDAS]', 'rCis;rDas', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ale', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'cis_alefail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ale', 'Table_Primary_Key', '[RCIS_RDAS]', 'APPEND_FAIL', 'cis_alefail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ale', 'Table_Default_Index', '[RCIS_RDAS]', 'APPEND_FAIL', 'cis_alefail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ale', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'cis_alefail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'cis_ale', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'cis_alefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ale', 'rCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_alefail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'cis_ale', 'rDas', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'cis_alefail' );

CREATE TABLE kar_evi (
  kCis Char(5),
  kNaz Char(30),
  Mj Char(5),
  KatCis Char(2)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'kar_evi', 'kar_evi.adi', '[KCIS]', 'kCis', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_CreateIndex90( 'kar_evi', 'kar_evi.adi', '[KNAZ]', 'kNaz', '', 2, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_evi', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'kar_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_evi', 'Table_Primary_Key', '[KCIS]', 'APPEND_FAIL', 'kar_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_evi', 'Table_Default_Index', '[KCIS]', 'APPEND_FAIL', 'kar_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_evi', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'kar_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_evi', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'kar_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'kar_evi', 'kCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'kar_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'kar_evi', 'kNaz', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'kar_evifail' );

CREATE TABLE kar_evs (
  kCis Char(5),
  Cen Numeric(10, 5),
  z00 Numeric(9, 3),
  p01 Numeric(9, 3),
  v01 Numeric(9, 3),
  z01 Numeric(9, 3),
  p02 Numeric(9, 3),
  v02 Numeric(9, 3),
  z02 Numeric(9, 3),
  p03 Numeric(9, 3),
  v03 Numeric(9, 3),
  z03 Numeric(9, 3),
  p04 Numeric(9, 3),
  v04 Numeric(9, 3),
  z04 Numeric(9, 3),
  p05 Numeric(9, 3),
  v05 Numeric(9, 3),
  z05 Numeric(9, 3),
  p06 Numeric(9, 3),
  v06 Numeric(9, 3),
  z06 Numeric(9, 3),
  p07 Numeric(9, 3),
  v07 Numeric(9, 3),
  z07 Numeric(9, 3),
  p08 Numeric(9, 3),
  v08 Numeric(9, 3),
  z08 Numeric(9, 3),
  p09 Numeric(9, 3),
  v09 Numeric(9, 3),
  z09 Numeric(9, 3),
  p10 Numeric(9, 3),
  v10 Numeric(9, 3),
  z10 Numeric(9, 3),
  p11 Numeric(9, 3),
  v11 Numeric(9, 3),
  z11 Numeric(9, 3),
  p12 Numeric(9, 3),
  v12 Numeric(9, 3),
  z12 Numeric(9, 3)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'kar_evs', 'kar_evs.adi', '[KCIS_CEN]', 'kCis;Cen', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_evs', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'kar_evsfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_evs', 'Table_Primary_Key', '[KCIS_CEN]', 'APPEND_FAIL', 'kar_evsfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_evs', 'Table_Default_Index', '[KCIS_CEN]', 'APPEND_FAIL', 'kar_evsfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_evs', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'kar_evsfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_evs', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'kar_evsfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'kar_evs', 'kCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'kar_evsfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'kar_evs', 'Cen', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'kar_evsfail' );

CREATE TABLE kar_poh (
  dDat Char(8),
  kCis Char(5),
  Cen Numeric(10, 5),
  dPor Short,
  Poc Numeric(9, 3)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'kar_poh', 'kar_poh.adi', '[KCIS_CEN]', 'kCis;Cen', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_CreateIndex90( 'kar_poh', 'kar_poh.adi', '[KCIS_DPOR]', 'kCis;dPor', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_poh', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'kar_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_poh', 'Table_Primary_Key', '[KCIS_CEN]', 'APPEND_FAIL', 'kar_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_poh', 'Table_Default_Index', '[KCIS_CEN]', 'APPEND_FAIL', 'kar_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_poh', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'kar_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_poh', 'Table_Memo_Block_Size', '8', 'APPEND_FAIL', 'kar_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'kar_poh', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'kar_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'kar_poh', 'dDat', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'kar_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'kar_poh', 'kCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'kar_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'kar_poh', 'Cen', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'kar_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'kar_poh', 'dPor', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'kar_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'kar_poh', 'Poc', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'kar_pohfail' );

CREATE TRIGGER kar_poh_After_Insert ON kar_poh AFTER INSERT
BEGIN
  DECLARE @kCis Char(5);
  DECLARE @Cen Numeric(10, 5);
  DECLARE @Poc Numeric(9, 3);
  DECLARE @Obd Char(6);
  TRY
    @kCis = ( SELECT kCis FROM __new );
    @Cen = ( SELECT Cen FROM __new );
    @Poc = ( SELECT Poc FROM __new );
    @Obd = ( SELECT SUBSTRING( dDat, 1, 6 ) FROM __new );
    EXECUTE PROCEDURE sp_KarEvs_Change( 'P', 'I', @kCis, @Cen, @Poc, @Obd );
  CATCH ALL
    RAISE;
  END;
END
NO MEMOS
NO TRANSACTION
PRIORITY 1;

CREATE TRIGGER kar_poh_After_Update ON kar_poh AFTER UPDATE
BEGIN
  DECLARE @kCisO Char(5);
  DECLARE @CenO Numeric(10, 5);
  DECLARE @PocO Numeric(9, 3);
  DECLARE @ObdO Char(6);
  DECLARE @kCisN Char(5);
  DECLARE @CenN Numeric(10, 5);
  DECLARE @PocN Numeric(9, 3);
  DECLARE @ObdN Char(6);
  DECLARE @Rok Char(4);
  DECLARE @SameMonth Integer;
  TRY
    @kCisO = ( SELECT kCis FROM __old );
    @CenO = ( SELECT Cen FROM __old );
    @PocO = ( SELECT Poc FROM __old );
    @ObdO = ( SELECT SUBSTRING( dDat, 1, 6 ) FROM __old );
    @kCisN = ( SELECT kCis FROM __new );
    @CenN = ( SELECT Cen FROM __new );
    @PocN = ( SELECT Poc FROM __new );
    @ObdN = ( SELECT SUBSTRING( dDat, 1, 6 ) FROM __new );
    // The row has already changed when this runs. Were the old values removed first, a running
    // value that reaches zero would be recomputed from the movement rows, which already hold the
    // new values, and adding the new values next would count them twice. When old and new book
    // into the same lot and the same column (the same month, or both into the opening balance),
    // the change is therefore booked as one addition of the difference: a recomputation then
    // sees exactly the final rows.
    @Rok = ( SELECT TOP 1 Rok FROM cis_rok );
    @SameMonth = CASE
      WHEN @kCisO <> @kCisN OR @CenO <> @CenN THEN 0
      WHEN @ObdO = @ObdN THEN 1
      WHEN ( CASE WHEN SUBSTRING( @ObdO, 1, 4 ) >= @Rok THEN 1 ELSE 0 END ) = 0
       AND ( CASE WHEN SUBSTRING( @ObdN, 1, 4 ) >= @Rok THEN 1 ELSE 0 END ) = 0 THEN 1
      ELSE 0 END;
    IF @SameMonth = 1 THEN
      EXECUTE PROCEDURE sp_KarEvs_Change( 'P', 'I', @kCisN, @CenN, @PocN - @PocO, @ObdN );
    ELSE
      EXECUTE PROCEDURE sp_KarEvs_Change( 'P', 'D', @kCisO, @CenO, @PocO, @ObdO );
      EXECUTE PROCEDURE sp_KarEvs_Change( 'P', 'I', @kCisN, @CenN, @PocN, @ObdN );
    END IF;
  CATCH ALL
    RAISE;
  END;
END
NO MEMOS
NO TRANSACTION
PRIORITY 1;

CREATE TRIGGER kar_poh_After_Delete ON kar_poh AFTER DELETE
BEGIN
  DECLARE @kCis Char(5);
  DECLARE @Cen Numeric(10, 5);
  DECLARE @Poc Numeric(9, 3);
  DECLARE @Obd Char(6);
  TRY
    @kCis = ( SELECT kCis FROM __old );
    @Cen = ( SELECT Cen FROM __old );
    @Poc = ( SELECT Poc FROM __old );
    @Obd = ( SELECT SUBSTRING( dDat, 1, 6 ) FROM __old );
    EXECUTE PROCEDURE sp_KarEvs_Change( 'P', 'D', @kCis, @Cen, @Poc, @Obd );
  CATCH ALL
    RAISE;
  END;
END
NO MEMOS
NO TRANSACTION
PRIORITY 1;

CREATE TABLE jed_evi (
  jDat Char(8),
  jRoz Char(1),
  jStr Char(1),
  jOrd Short,
  jWee Short,
  rCis Char(15),
  rDas Char(1),
  VsA Char(2),
  VsB Char(2),
  VsC Char(2),
  VsD Char(2)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'jed_evi', 'jed_evi.adi', '[JDAT_JROZ_JSTR_RCIS_RDAS]', 'jDat;jRoz;jStr;rCis;rDas', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_CreateIndex90( 'jed_evi', 'jed_evi.adi', '[JDAT_JROZ_JSTR_JORD]', 'jDat;jRoz;jStr;jOrd', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'jed_evi', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'jed_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'jed_evi', 'Table_Primary_Key', '[JDAT_JROZ_JSTR_RCIS_RDAS]', 'APPEND_FAIL', 'jed_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'jed_evi', 'Table_Default_Index', '[JDAT_JROZ_JSTR_RCIS_RDAS]', 'APPEND_FAIL', 'jed_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'jed_evi', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'jed_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'jed_evi', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'jed_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'jed_evi', 'jDat', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'jed_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'jed_evi', 'jStr', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'jed_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'jed_evi', 'jOrd', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'jed_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'jed_evi', 'jWee', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'jed_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'jed_evi', 'rCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'jed_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'jed_evi', 'rDas', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'jed_evifail' );

CREATE TABLE nor_evi (
  nDat Char(8),
  nRoz Char(1),
  nVek Char(1),
  nSku Char(1),
  pRan Short,
  pDes Short,
  pObe Short,
  pOlo Short,
  pVec Short,
  pNoc Short) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'nor_evi', 'nor_evi.adi', '[NDAT_NROZ_NVEK_NSKU]', 'nDat;nRoz;nVek;nSku', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'nor_evi', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'nor_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'nor_evi', 'Table_Primary_Key', '[NDAT_NROZ_NVEK_NSKU]', 'APPEND_FAIL', 'nor_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'nor_evi', 'Table_Default_Index', '[NDAT_NROZ_NVEK_NSKU]', 'APPEND_FAIL', 'nor_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'nor_evi', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'nor_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'nor_evi', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'nor_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'nor_evi', 'nDat', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'nor_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'nor_evi', 'nRoz', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'nor_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'nor_evi', 'nVek', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'nor_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'nor_evi', 'nSku', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'nor_evifail' );

CREATE TABLE nor_poh (
  nDat Char(8),
  nRoz Char(1),
  nStr Char(1),
  rCis Char(15),
  rDas Char(1),
  Por Short,
  Pox Short,
  Bru Numeric(9, 3),
  kCis Char(5),
  SpA Numeric(9, 3),
  SpB Numeric(9, 3),
  SpC Numeric(9, 3),
  SpD Numeric(9, 3),
  Spo Numeric(9, 3)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'nor_poh', 'nor_poh.adi', '[NDAT_NROZ_NSTR_RCIS_RDAS_POR_POX]', 'nDat;nRoz;nStr;rCis;rDas;Por;Pox', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'nor_poh', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'nor_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'nor_poh', 'Table_Primary_Key', '[NDAT_NROZ_NSTR_RCIS_RDAS_POR_POX]', 'APPEND_FAIL', 'nor_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'nor_poh', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'nor_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'nor_poh', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'nor_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'nor_poh', 'nDat', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'nor_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'nor_poh', 'nStr', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'nor_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'nor_poh', 'rCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'nor_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'nor_poh', 'rDas', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'nor_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'nor_poh', 'Bru', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'nor_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'nor_poh', 'Spo', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'nor_pohfail' );

CREATE TABLE pri_evi (
  dCis Char(4),
  dDat Char(8),
  PohCis Char(2),
  DodIco Char(10),
  DodDop Char(10),
  VyhMen Char(40),
  DodCis Char(15),
  DodDat Char(8),
  Dod Numeric(16, 8),
  Zao Numeric(16, 8)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'pri_evi', 'pri_evi.adi', '[DCIS]', 'dCis', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'pri_evi', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'pri_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'pri_evi', 'Table_Primary_Key', '[DCIS]', 'APPEND_FAIL', 'pri_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'pri_evi', 'Table_Default_Index', '[DCIS]', 'APPEND_FAIL', 'pri_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'pri_evi', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'pri_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'pri_evi', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'pri_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'pri_evi', 'dCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'pri_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'pri_evi', 'dDat', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'pri_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'pri_evi', 'PohCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'pri_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'pri_evi', 'DodIco', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'pri_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'pri_evi', 'Dod', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'pri_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'pri_evi', 'Zao', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'pri_evifail' );

CREATE TABLE pri_poh (
  dCis Char(4),
  dDat Char(8),
  dPor Short,
  kCis Char(5),
  Cen Numeric(10, 5),
  Poc Numeric(9, 3)) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'pri_poh', 'pri_poh.adi', '[DCIS_KCIS_CEN]', 'dCis;kCis;Cen', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_CreateIndex90( 'pri_poh', 'pri_poh.adi', '[DCIS_DPOR]', 'dCis;dPor', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'pri_poh', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'pri_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'pri_poh', 'Table_Primary_Key', '[DCIS_KCIS_CEN]', 'APPEND_FAIL', 'pri_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'pri_poh', 'Table_Default_Index', '[DCIS_KCIS_CEN]', 'APPEND_FAIL', 'pri_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'pri_poh', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'pri_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'pri_poh', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'pri_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'pri_poh', 'dCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'pri_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'pri_poh', 'dDat', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'pri_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'pri_poh', 'dPor', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'pri_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'pri_poh', 'kCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'pri_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'pri_poh', 'Cen', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'pri_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'pri_poh', 'Poc', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'pri_pohfail' );

CREATE TRIGGER pri_poh_AfterInsert ON pri_poh AFTER INSERT
BEGIN
  DECLARE @kCis Char(5);
  DECLARE @Cen Numeric(10, 5);
  DECLARE @Poc Numeric(9, 3);
  DECLARE @Obd Char(6);
  TRY
    @kCis = ( SELECT kCis FROM __new );
    @Cen = ( SELECT Cen FROM __new );
    @Poc = ( SELECT Poc FROM __new );
    @Obd = ( SELECT SUBSTRING( dDat, 1, 6 ) FROM __new );
    EXECUTE PROCEDURE sp_KarEvs_Change( 'P', 'I', @kCis, @Cen, @Poc, @Obd );
  CATCH ALL
    RAISE;
  END;
END
NO MEMOS
NO TRANSACTION
PRIORITY 1;

CREATE TRIGGER pri_poh_AfterDelete ON pri_poh AFTER DELETE
BEGIN
  DECLARE @kCis Char(5);
  DECLARE @Cen Numeric(10, 5);
  DECLARE @Poc Numeric(9, 3);
  DECLARE @Obd Char(6);
  TRY
    @kCis = ( SELECT kCis FROM __old );
    @Cen = ( SELECT Cen FROM __old );
    @Poc = ( SELECT Poc FROM __old );
    @Obd = ( SELECT SUBSTRING( dDat, 1, 6 ) FROM __old );
    EXECUTE PROCEDURE sp_KarEvs_Change( 'P', 'D', @kCis, @Cen, @Poc, @Obd );
  CATCH ALL
    RAISE;
  END;
END
NO MEMOS
NO TRANSACTION
PRIORITY 1;

CREATE TRIGGER pri_poh_After_Update ON pri_poh AFTER UPDATE
BEGIN
  DECLARE @kCisO Char(5);
  DECLARE @CenO Numeric(10, 5);
  DECLARE @PocO Numeric(9, 3);
  DECLARE @ObdO Char(6);
  DECLARE @kCisN Char(5);
  DECLARE @CenN Numeric(10, 5);
  DECLARE @PocN Numeric(9, 3);
  DECLARE @ObdN Char(6);
  DECLARE @Rok Char(4);
  DECLARE @SameMonth Integer;
  TRY
    @kCisO = ( SELECT kCis FROM __old );
    @CenO = ( SELECT Cen FROM __old );
    @PocO = ( SELECT Poc FROM __old );
    @ObdO = ( SELECT SUBSTRING( dDat, 1, 6 ) FROM __old );
    @kCisN = ( SELECT kCis FROM __new );
    @CenN = ( SELECT Cen FROM __new );
    @PocN = ( SELECT Poc FROM __new );
    @ObdN = ( SELECT SUBSTRING( dDat, 1, 6 ) FROM __new );
    // The row has already changed when this runs. Were the old values removed first, a running
    // value that reaches zero would be recomputed from the movement rows, which already hold the
    // new values, and adding the new values next would count them twice. When old and new book
    // into the same lot and the same column (the same month, or both into the opening balance),
    // the change is therefore booked as one addition of the difference: a recomputation then
    // sees exactly the final rows.
    @Rok = ( SELECT TOP 1 Rok FROM cis_rok );
    @SameMonth = CASE
      WHEN @kCisO <> @kCisN OR @CenO <> @CenN THEN 0
      WHEN @ObdO = @ObdN THEN 1
      WHEN ( CASE WHEN SUBSTRING( @ObdO, 1, 4 ) >= @Rok THEN 1 ELSE 0 END ) = 0
       AND ( CASE WHEN SUBSTRING( @ObdN, 1, 4 ) >= @Rok THEN 1 ELSE 0 END ) = 0 THEN 1
      ELSE 0 END;
    IF @SameMonth = 1 THEN
      EXECUTE PROCEDURE sp_KarEvs_Change( 'P', 'I', @kCisN, @CenN, @PocN - @PocO, @ObdN );
    ELSE
      EXECUTE PROCEDURE sp_KarEvs_Change( 'P', 'D', @kCisO, @CenO, @PocO, @ObdO );
      EXECUTE PROCEDURE sp_KarEvs_Change( 'P', 'I', @kCisN, @CenN, @PocN, @ObdN );
    END IF;
  CATCH ALL
    RAISE;
  END;
END
NO MEMOS
NO TRANSACTION
PRIORITY 1;

CREATE TABLE vyd_evi (
  dCis Char(4),
  dDat Char(8),
  dRoz Char(1),
  PohCis Char(2),
  OdoCis Char(2),
  Ucel Char(30),
  VyhDat Char(8),
  VyhMen Char(40),
  Nak Short) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'vyd_evi', 'vyd_evi.adi', '[DCIS]', 'dCis', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_CreateIndex90( 'vyd_evi', 'vyd_evi.adi', '[DDAT_DROZ]', 'dDat;dRoz', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'vyd_evi', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'vyd_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'vyd_evi', 'Table_Primary_Key', '[DCIS]', 'APPEND_FAIL', 'vyd_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'vyd_evi', 'Table_Default_Index', '[DCIS]', 'APPEND_FAIL', 'vyd_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'vyd_evi', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'vyd_evifail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'vyd_evi', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'vyd_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_evi', 'dCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_evi', 'dDat', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_evi', 'PohCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_evi', 'OdoCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_evi', 'VyhDat', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_evifail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_evi', 'Nak', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_evifail' );

CREATE TABLE vyd_poh (
  dCis Char(4),
  dDat Char(8),
  dRoz Char(1),
  dPor Short,
  kCis Char(5),
  Cen Numeric(10, 5),
  Poc Numeric(9, 3),
  Nak Short) IN DATABASE;
EXECUTE PROCEDURE sp_CreateIndex90( 'vyd_poh', 'vyd_poh.adi', '[DCIS_DPOR]', 'dCis;dPor', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_CreateIndex90( 'vyd_poh', 'vyd_poh.adi', '[DCIS_KCIS_CEN]', 'dCis;kCis;Cen', '', 2051, 512, '' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'vyd_poh', 'Table_Auto_Create', 'False', 'APPEND_FAIL', 'vyd_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'vyd_poh', 'Table_Primary_Key', '[DCIS_DPOR]', 'APPEND_FAIL', 'vyd_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'vyd_poh', 'Table_Default_Index', '[DCIS_DPOR]', 'APPEND_FAIL', 'vyd_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'vyd_poh', 'Table_Permission_Level', '2', 'APPEND_FAIL', 'vyd_pohfail' );
EXECUTE PROCEDURE sp_ModifyTableProperty( 'vyd_poh', 'Triggers_Disabled', 'False', 'APPEND_FAIL', 'vyd_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_poh', 'dCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_poh', 'dDat', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_poh', 'dRoz', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_poh', 'dPor', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_poh', 'kCis', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_poh', 'Cen', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_poh', 'Poc', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_pohfail' );
EXECUTE PROCEDURE sp_ModifyFieldProperty( 'vyd_poh', 'Nak', 'Field_Can_Be_Null', 'False', 'APPEND_FAIL', 'vyd_pohfail' );

CREATE TRIGGER vyd_poh_After_Insert ON vyd_poh AFTER INSERT
BEGIN
  DECLARE @kCis Char(5);
  DECLARE @Cen Numeric(10, 5);
  DECLARE @Poc Numeric(9, 3);
  DECLARE @Obd Char(6);
  TRY
    @kCis = ( SELECT kCis FROM __new );
    @Cen = ( SELECT Cen FROM __new );
    @Poc = ( SELECT Poc FROM __new );
    @Obd = ( SELECT SUBSTRING( dDat, 1, 6 ) FROM __new );
    EXECUTE PROCEDURE sp_KarEvs_Change( 'V', 'I', @kCis, @Cen, @Poc, @Obd );
  CATCH ALL
    RAISE;
  END;
END
NO MEMOS
NO TRANSACTION
PRIORITY 1;

CREATE TRIGGER vyd_poh_After_Update ON vyd_poh AFTER UPDATE
BEGIN
  DECLARE @kCisO Char(5);
  DECLARE @CenO Numeric(10, 5);
  DECLARE @PocO Numeric(9, 3);
  DECLARE @ObdO Char(6);
  DECLARE @kCisN Char(5);
  DECLARE @CenN Numeric(10, 5);
  DECLARE @PocN Numeric(9, 3);
  DECLARE @ObdN Char(6);
  DECLARE @Rok Char(4);
  DECLARE @SameMonth Integer;
  TRY
    @kCisO = ( SELECT kCis FROM __old );
    @CenO = ( SELECT Cen FROM __old );
    @PocO = ( SELECT Poc FROM __old );
    @ObdO = ( SELECT SUBSTRING( dDat, 1, 6 ) FROM __old );
    @kCisN = ( SELECT kCis FROM __new );
    @CenN = ( SELECT Cen FROM __new );
    @PocN = ( SELECT Poc FROM __new );
    @ObdN = ( SELECT SUBSTRING( dDat, 1, 6 ) FROM __new );
    // The row has already changed when this runs. Were the old values removed first, a running
    // value that reaches zero would be recomputed from the movement rows, which already hold the
    // new values, and adding the new values next would count them twice. When old and new book
    // into the same lot and the same column (the same month, or both into the opening balance),
    // the change is therefore booked as one addition of the difference: a recomputation then
    // sees exactly the final rows.
    @Rok = ( SELECT TOP 1 Rok FROM cis_rok );
    @SameMonth = CASE
      WHEN @kCisO <> @kCisN OR @CenO <> @CenN THEN 0
      WHEN @ObdO = @ObdN THEN 1
      WHEN ( CASE WHEN SUBSTRING( @ObdO, 1, 4 ) >= @Rok THEN 1 ELSE 0 END ) = 0
       AND ( CASE WHEN SUBSTRING( @ObdN, 1, 4 ) >= @Rok THEN 1 ELSE 0 END ) = 0 THEN 1
      ELSE 0 END;
    IF @SameMonth = 1 THEN
      EXECUTE PROCEDURE sp_KarEvs_Change( 'V', 'I', @kCisN, @CenN, @PocN - @PocO, @ObdN );
    ELSE
      EXECUTE PROCEDURE sp_KarEvs_Change( 'V', 'D', @kCisO, @CenO, @PocO, @ObdO );
      EXECUTE PROCEDURE sp_KarEvs_Change( 'V', 'I', @kCisN, @CenN, @PocN, @ObdN );
    END IF;
  CATCH ALL
    RAISE;
  END;
END
NO MEMOS
NO TRANSACTION
PRIORITY 1;

CREATE TRIGGER vyd_poh_After_Delete ON vyd_poh AFTER DELETE
BEGIN
  DECLARE @kCis Char(5);
  DECLARE @Cen Numeric(10, 5);
  DECLARE @Poc Numeric(9, 3);
  DECLARE @Obd Char(6);
  TRY
    @kCis = ( SELECT kCis FROM __old );
    @Cen = ( SELECT Cen FROM __old );
    @Poc = ( SELECT Poc FROM __old );
    @Obd = ( SELECT SUBSTRING( dDat, 1, 6 ) FROM __old );
    EXECUTE PROCEDURE sp_KarEvs_Change( 'V', 'D', @kCis, @Cen, @Poc, @Obd );
  CATCH ALL
    RAISE;
  END;
END
NO MEMOS
NO TRANSACTION
PRIORITY 1;

// brvn_3d_ico-rok_create link
EXECUTE PROCEDURE sp_CreateLink( 'LinkIco', '..\bvico.add', TRUE, FALSE, FALSE, 'AdsSys', :AdminPassword );
EXECUTE PROCEDURE sp_CreateLink( 'LinkCom', '...\COMMON\bvcom.add', TRUE, FALSE, FALSE, 'AdsSys', :AdminPassword );

CREATE PROCEDURE sp_KarEvs_Change
  ( PV Char(1), Chan Char(1), kCis Char(5), Cen Numeric(10, 5), Poc Numeric(9, 3), Obd Char(6) )
BEGIN
  DECLARE @PV Char(1);
  DECLARE @Chan Char(1);
  DECLARE @kCis Char(5);
  DECLARE @Cen Numeric(10, 5);
  DECLARE @Poc Numeric(9, 3);
  DECLARE @Obd Char(6);
  DECLARE @Mes Char(2);
  DECLARE @Exist Integer;
  DECLARE @First Char(2);
  DECLARE @Rok Char(4);
  DECLARE @Y Char(4);
  DECLARE @d Numeric(9, 3);
  DECLARE @c Numeric(9, 3);
  DECLARE @Hod Numeric(9, 3);
  DECLARE @Rem Integer;
  TRY
    @PV = ( SELECT PV FROM __input );
    @Chan = ( SELECT Chan FROM __input );
    @kCis = ( SELECT kCis FROM __input );
    @Cen = ( SELECT Cen FROM __input );
    @Poc = ( SELECT Poc FROM __input );
    @Obd = ( SELECT Obd FROM __input );

    // Target month: a movement dated before the year of the dictionary, or any movement while the
    // year record is missing, belongs to the opening balance ("00").
    @Y = SUBSTRING( @Obd, 1, 4 );
    @Rok = ( SELECT TOP 1 Rok FROM cis_rok );
    @Mes = CASE WHEN @Y >= @Rok THEN SUBSTRING( @Obd, 5, 2 ) ELSE '00' END;

    // Stock change d and movement change c; a receipt removed or an issue added lowers the stock.
    IF @PV = 'P' THEN
      @Rem = CASE WHEN @Chan = 'I' THEN 0 ELSE 1 END;
    ELSE
      @Rem = CASE WHEN @Chan = 'I' THEN 1 ELSE 0 END;
    END IF;
    @d = CASE WHEN @Rem = 1 THEN 0 - @Poc ELSE @Poc END;
    @c = CASE WHEN @Chan = 'I' THEN @Poc ELSE 0 - @Poc END;

    @Exist = ( SELECT COUNT(*) FROM kar_evs WHERE kCis = @kCis AND Cen = @Cen );

    IF @Exist = 0 THEN
      // A lot without a balance row starts one, also in the unexpected cases (a receipt removed,
      // an issue added), which leave negative values.
      INSERT INTO kar_evs ( kCis, Cen, z00, p01, v01, z01, p02, v02, z02, p03, v03, z03, p04, v04, z04, p05, v05, z05, p06, v06, z06, p07, v07, z07, p08, v08, z08, p09, v09, z09, p10, v10, z10, p11, v11, z11, p12, v12, z12 )
      VALUES ( @kCis,
        @Cen,
        CASE WHEN @Mes = '00' THEN @d END,
        CASE WHEN @PV = 'P' AND @Mes = '01' THEN @c END,
        CASE WHEN @PV = 'P' THEN NULL WHEN @Mes = '01' THEN @c END,
        CASE WHEN @Mes <= '01' THEN @d END,
        CASE WHEN @PV = 'P' AND @Mes = '02' THEN @c END,
        CASE WHEN @PV = 'P' THEN NULL WHEN @Mes = '02' THEN @c END,
        CASE WHEN @Mes <= '02' THEN @d END,
        CASE WHEN @PV = 'P' AND @Mes = '03' THEN @c END,
        CASE WHEN @PV = 'P' THEN NULL WHEN @Mes = '03' THEN @c END,
        CASE WHEN @Mes <= '03' THEN @d END,
        CASE WHEN @PV = 'P' AND @Mes = '04' THEN @c END,
        CASE WHEN @PV = 'P' THEN NULL WHEN @Mes = '04' THEN @c END,
        CASE WHEN @Mes <= '04' THEN @d END,
        CASE WHEN @PV = 'P' AND @Mes = '05' THEN @c END,
        CASE WHEN @PV = 'P' THEN NULL WHEN @Mes = '05' THEN @c END,
        CASE WHEN @Mes <= '05' THEN @d END,
        CASE WHEN @PV = 'P' AND @Mes = '06' THEN @c END,
        CASE WHEN @PV = 'P' THEN NULL WHEN @Mes = '06' THEN @c END,
        CASE WHEN @Mes <= '06' THEN @d END,
        CASE WHEN @PV = 'P' AND @Mes = '07' THEN @c END,
        CASE WHEN @PV = 'P' THEN NULL WHEN @Mes = '07' THEN @c END,
        CASE WHEN @Mes <= '07' THEN @d END,
        CASE WHEN @PV = 'P' AND @Mes = '08' THEN @c END,
        CASE WHEN @PV = 'P' THEN NULL WHEN @Mes = '08' THEN @c END,
        CASE WHEN @Mes <= '08' THEN @d END,
        CASE WHEN @PV = 'P' AND @Mes = '09' THEN @c END,
        CASE WHEN @PV = 'P' THEN NULL WHEN @Mes = '09' THEN @c END,
        CASE WHEN @Mes <= '09' THEN @d END,
        CASE WHEN @PV = 'P' AND @Mes = '10' THEN @c END,
        CASE WHEN @PV = 'P' THEN NULL WHEN @Mes = '10' THEN @c END,
        CASE WHEN @Mes <= '10' THEN @d END,
        CASE WHEN @PV = 'P' AND @Mes = '11' THEN @c END,
        CASE WHEN @PV = 'P' THEN NULL WHEN @Mes = '11' THEN @c END,
        CASE WHEN @Mes <= '11' THEN @d END,
        CASE WHEN @PV = 'P' AND @Mes = '12' THEN @c END,
        CASE WHEN @PV = 'P' THEN NULL WHEN @Mes = '12' THEN @c END,
        CASE WHEN @Mes <= '12' THEN @d END );
    ELSE
      IF @Mes = '00' THEN
        @Hod = IFNULL( ( SELECT z00 FROM kar_evs WHERE kCis = @kCis AND Cen = @Cen ), 0 ) + @d;
        IF @Hod = 0 THEN
          // The opening balance is every movement dated before the year of the dictionary (all of
          // them while the year record is missing).
          @Hod = ( SELECT SUM( Zos ) FROM wPoh_KPV
                   WHERE kCis = @kCis AND Cen = @Cen AND ( @Rok IS NULL OR dDat < ( @Rok || '0101' ) ) );
        END IF;
        UPDATE kar_evs SET z00 = @Hod WHERE kCis = @kCis AND Cen = @Cen;
      ELSEIF @PV = 'P' THEN
        @Hod = IFNULL( ( SELECT CASE @Mes WHEN '01' THEN p01 WHEN '02' THEN p02 WHEN '03' THEN p03 WHEN '04' THEN p04 WHEN '05' THEN p05 WHEN '06' THEN p06 WHEN '07' THEN p07 WHEN '08' THEN p08 WHEN '09' THEN p09 WHEN '10' THEN p10 WHEN '11' THEN p11 WHEN '12' THEN p12 END
                         FROM kar_evs WHERE kCis = @kCis AND Cen = @Cen ), 0 ) + @c;
        IF @Hod = 0 THEN
          @Hod = ( SELECT SUM( Poc ) FROM wPoh_KP
                   WHERE kCis = @kCis AND Cen = @Cen
                     AND dDat >= ( @Y || @Mes || '01' ) AND dDat <= ( @Y || @Mes || '31' ) );
        END IF;
        UPDATE kar_evs SET
          p01 = CASE WHEN @Mes = '01' THEN @Hod ELSE p01 END,
          p02 = CASE WHEN @Mes = '02' THEN @Hod ELSE p02 END,
          p03 = CASE WHEN @Mes = '03' THEN @Hod ELSE p03 END,
          p04 = CASE WHEN @Mes = '04' THEN @Hod ELSE p04 END,
          p05 = CASE WHEN @Mes = '05' THEN @Hod ELSE p05 END,
          p06 = CASE WHEN @Mes = '06' THEN @Hod ELSE p06 END,
          p07 = CASE WHEN @Mes = '07' THEN @Hod ELSE p07 END,
          p08 = CASE WHEN @Mes = '08' THEN @Hod ELSE p08 END,
          p09 = CASE WHEN @Mes = '09' THEN @Hod ELSE p09 END,
          p10 = CASE WHEN @Mes = '10' THEN @Hod ELSE p10 END,
          p11 = CASE WHEN @Mes = '11' THEN @Hod ELSE p11 END,
          p12 = CASE WHEN @Mes = '12' THEN @Hod ELSE p12 END
        WHERE kCis = @kCis AND Cen = @Cen;
      ELSE
        @Hod = IFNULL( ( SELECT CASE @Mes WHEN '01' THEN v01 WHEN '02' THEN v02 WHEN '03' THEN v03 WHEN '04' THEN v04 WHEN '05' THEN v05 WHEN '06' THEN v06 WHEN '07' THEN v07 WHEN '08' THEN v08 WHEN '09' THEN v09 WHEN '10' THEN v10 WHEN '11' THEN v11 WHEN '12' THEN v12 END
                         FROM kar_evs WHERE kCis = @kCis AND Cen = @Cen ), 0 ) + @c;
        IF @Hod = 0 THEN
          @Hod = ( SELECT SUM( Poc ) FROM vyd_poh
                   WHERE kCis = @kCis AND Cen = @Cen
                     AND dDat >= ( @Y || @Mes || '01' ) AND dDat <= ( @Y || @Mes || '31' ) );
        END IF;
        UPDATE kar_evs SET
          v01 = CASE WHEN @Mes = '01' THEN @Hod ELSE v01 END,
          v02 = CASE WHEN @Mes = '02' THEN @Hod ELSE v02 END,
          v03 = CASE WHEN @Mes = '03' THEN @Hod ELSE v03 END,
          v04 = CASE WHEN @Mes = '04' THEN @Hod ELSE v04 END,
          v05 = CASE WHEN @Mes = '05' THEN @Hod ELSE v05 END,
          v06 = CASE WHEN @Mes = '06' THEN @Hod ELSE v06 END,
          v07 = CASE WHEN @Mes = '07' THEN @Hod ELSE v07 END,
          v08 = CASE WHEN @Mes = '08' THEN @Hod ELSE v08 END,
          v09 = CASE WHEN @Mes = '09' THEN @Hod ELSE v09 END,
          v10 = CASE WHEN @Mes = '10' THEN @Hod ELSE v10 END,
          v11 = CASE WHEN @Mes = '11' THEN @Hod ELSE v11 END,
          v12 = CASE WHEN @Mes = '12' THEN @Hod ELSE v12 END
        WHERE kCis = @kCis AND Cen = @Cen;
      END IF;

      // First active month: the opening balance, else the first month with a receipt or issue.
      @First = ( SELECT CASE WHEN z00 IS NOT NULL THEN '00'
                 WHEN p01 IS NOT NULL OR v01 IS NOT NULL THEN '01'
                 WHEN p02 IS NOT NULL OR v02 IS NOT NULL THEN '02'
                 WHEN p03 IS NOT NULL OR v03 IS NOT NULL THEN '03'
                 WHEN p04 IS NOT NULL OR v04 IS NOT NULL THEN '04'
                 WHEN p05 IS NOT NULL OR v05 IS NOT NULL THEN '05'
                 WHEN p06 IS NOT NULL OR v06 IS NOT NULL THEN '06'
                 WHEN p07 IS NOT NULL OR v07 IS NOT NULL THEN '07'
                 WHEN p08 IS NOT NULL OR v08 IS NOT NULL THEN '08'
                 WHEN p09 IS NOT NULL OR v09 IS NOT NULL THEN '09'
                 WHEN p10 IS NOT NULL OR v10 IS NOT NULL THEN '10'
                 WHEN p11 IS NOT NULL OR v11 IS NOT NULL THEN '11'
                 WHEN p12 IS NOT NULL OR v12 IS NOT NULL THEN '12'
                 ELSE '' END
                 FROM kar_evs WHERE kCis = @kCis AND Cen = @Cen );

      IF @Rem = 1 AND RTRIM( @First ) = '' THEN
        DELETE FROM kar_evs WHERE kCis = @kCis AND Cen = @Cen;
      ELSE
        // Month-end balances: none before the first active month, d added from the target month on.
        UPDATE kar_evs SET
          z01 = CASE WHEN '01' < @First THEN NULL WHEN @Mes <= '01' THEN IFNULL( z01, 0 ) + @d ELSE IFNULL( z01, 0 ) END,
          z02 = CASE WHEN '02' < @First THEN NULL WHEN @Mes <= '02' THEN IFNULL( z02, 0 ) + @d ELSE IFNULL( z02, 0 ) END,
          z03 = CASE WHEN '03' < @First THEN NULL WHEN @Mes <= '03' THEN IFNULL( z03, 0 ) + @d ELSE IFNULL( z03, 0 ) END,
          z04 = CASE WHEN '04' < @First THEN NULL WHEN @Mes <= '04' THEN IFNULL( z04, 0 ) + @d ELSE IFNULL( z04, 0 ) END,
          z05 = CASE WHEN '05' < @First THEN NULL WHEN @Mes <= '05' THEN IFNULL( z05, 0 ) + @d ELSE IFNULL( z05, 0 ) END,
          z06 = CASE WHEN '06' < @First THEN NULL WHEN @Mes <= '06' THEN IFNULL( z06, 0 ) + @d ELSE IFNULL( z06, 0 ) END,
          z07 = CASE WHEN '07' < @First THEN NULL WHEN @Mes <= '07' THEN IFNULL( z07, 0 ) + @d ELSE IFNULL( z07, 0 ) END,
          z08 = CASE WHEN '08' < @First THEN NULL WHEN @Mes <= '08' THEN IFNULL( z08, 0 ) + @d ELSE IFNULL( z08, 0 ) END,
          z09 = CASE WHEN '09' < @First THEN NULL WHEN @Mes <= '09' THEN IFNULL( z09, 0 ) + @d ELSE IFNULL( z09, 0 ) END,
          z10 = CASE WHEN '10' < @First THEN NULL WHEN @Mes <= '10' THEN IFNULL( z10, 0 ) + @d ELSE IFNULL( z10, 0 ) END,
          z11 = CASE WHEN '11' < @First THEN NULL WHEN @Mes <= '11' THEN IFNULL( z11, 0 ) + @d ELSE IFNULL( z11, 0 ) END,
          z12 = CASE WHEN '12' < @First THEN NULL WHEN @Mes <= '12' THEN IFNULL( z12, 0 ) + @d ELSE IFNULL( z12, 0 ) END
        WHERE kCis = @kCis AND Cen = @Cen;
      END IF;
    END IF;
  CATCH ALL
    RAISE;
  END;
END;

// brvn_3e_ico-rok_create function
CREATE FUNCTION fObdLast ( ) RETURNS Char(6)
BEGIN
  DECLARE @Obd Char(6);
  @Obd = ( SELECT TOP 1 Obd FROM LinkIco.cis_obd ORDER BY Obd DESC );
  RETURN IFNULL( @Obd, '' );
END;

CREATE FUNCTION fDatumDay ( Dat8 Char(8) ) RETURNS Char(8)
BEGIN
  DECLARE @Dat8 Char(8);
  DECLARE @Den Integer;
  DECLARE @Naz Char(8);
  @Dat8 = Dat8;
  @Naz = '';
  IF LENGTH( RTRIM( @Dat8 ) ) = 8 THEN
    TRY
      @Den = DAYOFWEEK( CONVERT( SUBSTRING( @Dat8, 7, 2 ) || '.' || SUBSTRING( @Dat8, 5, 2 ) || '.' || SUBSTRING( @Dat8, 1, 4 ), SQL_DATE ) );
      @Naz = CASE @Den
        WHEN 2 THEN 'Pondelok'
        WHEN 3 THEN 'Utorok'
        WHEN 4 THEN 'Streda'
        WHEN 5 THEN 'Štvrtok'
        WHEN 6 THEN 'Piatok'
        WHEN 7 THEN 'Sobota'
        WHEN 1 THEN 'Nedeľa'
        ELSE '' END;
    CATCH ALL
      @Naz = '';
    END;
  END IF;
  RETURN @Naz;
END;

CREATE FUNCTION fDatumLast ( MonthN6 Char(6) ) RETURNS Date
BEGIN
  DECLARE @Mon Memo;
  DECLARE @Mes Char(2);
  DECLARE @Den Char(2);
  DECLARE @Dat Date;
  @Mon = TRIM( MonthN6 );
  @Den = NULL;
  @Dat = NULL;
  IF LENGTH( @Mon ) = 6 THEN
    @Mes = SUBSTRING( @Mon, 5, 2 );
    IF @Mes IN ( '01', '03', '05', '07', '08', '10', '12' ) THEN
      @Den = '31';
    ELSEIF @Mes IN ( '04', '06', '09', '11' ) THEN
      @Den = '30';
    ELSEIF @Mes = '02' THEN
      // The leap-year test lets a conversion error reach the caller.
      IF DAYOFYEAR( CONVERT( SUBSTRING( @Mon, 1, 4 ) || '-12-31', SQL_DATE ) ) = 365 THEN
        @Den = '28';
      ELSE
        @Den = '29';
      END IF;
    END IF;
    IF @Den IS NOT NULL THEN
      TRY
        @Dat = CONVERT( SUBSTRING( @Mon, 1, 4 ) || '-' || @Mes || '-' || @Den, SQL_DATE );
      CATCH ALL
        @Dat = NULL;
      END;
    END IF;
  END IF;
  RETURN @Dat;
END;

CREATE FUNCTION fDatumWeek ( @Dat8 Char(8) ) RETURNS Integer
BEGIN
  DECLARE @i Integer;
  DECLARE @d Integer;
  DECLARE @h Numeric(26, 15);
  DECLARE @t Integer;
  DECLARE @Res Integer;
  @Res = 0;
  IF LENGTH( RTRIM( @Dat8 ) ) = 8 THEN
    TRY
      // Weekday of 1 January, renumbered Monday = 1 to Sunday = 7.
      @i = DAYOFWEEK( CONVERT( '01.01.' || SUBSTRING( @Dat8, 1, 4 ), SQL_DATE ) );
      @i = CASE WHEN @i = 1 THEN 7 ELSE @i - 1 END;
      @d = DAYOFYEAR( CONVERT( SUBSTRING( @Dat8, 7, 2 ) || '.' || SUBSTRING( @Dat8, 5, 2 ) || '.' || SUBSTRING( @Dat8, 1, 4 ), SQL_DATE ) );
      @h = ( @d + @i - 1 ) / 7.0;
      @t = CEILING( @h );
      // A year that begins on Friday to Sunday starts with week 0.
      @Res = CASE WHEN @i > 4 THEN @t - 1 ELSE @t END;
    CATCH ALL
      @Res = 0;
    END;
  END IF;
  RETURN @Res;
END;

CREATE FUNCTION fObdFirst ( ) RETURNS Char(6)
BEGIN
  DECLARE @Obd Char(6);
  @Obd = ( SELECT TOP 1 Obd FROM LinkIco.cis_obd ORDER BY Obd ASC );
  RETURN IFNULL( @Obd, '' );
END;

CREATE FUNCTION fDayAdd ( @Dat8 Char(8), @Plus Integer ) RETURNS Char(8)
BEGIN
  DECLARE @Txt Char(10);
  DECLARE @Res Memo;
  IF LENGTH( RTRIM( @Dat8 ) ) = 8 THEN
    @Txt = SUBSTRING( @Dat8, 7, 2 ) || '.' || SUBSTRING( @Dat8, 5, 2 ) || '.' || SUBSTRING( @Dat8, 1, 4 );
  ELSE
    @Txt = '01.01.0000';
  END IF;
  @Res = CONVERT( TIMESTAMPADD( SQL_TSI_DAY, @Plus, CONVERT( @Txt, SQL_DATE ) ), SQL_CHAR );
  IF @Res IS NOT NULL AND LENGTH( @Res ) = 10 THEN
    @Res = SUBSTRING( @Res, 1, 4 ) || SUBSTRING( @Res, 6, 2 ) || SUBSTRING( @Res, 9, 2 );
  ELSE
    @Res = '';
  END IF;
  RETURN @Res;
END;

CREATE FUNCTION fRok ( ) RETURNS Char(4)
BEGIN
  DECLARE @Pat Memo;
  DECLARE @i Integer;
  @Pat = UPPER( DATABASE( ) );
  @i = INSTR( @Pat, 'ROK-' );
  RETURN CASE WHEN @i > 0 THEN SUBSTRING( @Pat, @i + 4, 4 ) ELSE '2000' END;
END;

CREATE FUNCTION fDatumDif ( @DatOd8 Char(8), @DatDo8 Char(8) ) RETURNS Integer
BEGIN
  DECLARE @Od Char(10);
  DECLARE @Do Char(10);
  @Od = CASE WHEN LENGTH( RTRIM( @DatOd8 ) ) = 8 THEN SUBSTRING( @DatOd8, 7, 2 ) || '.' || SUBSTRING( @DatOd8, 5, 2 ) || '.' || SUBSTRING( @DatOd8, 1, 4 ) ELSE '01.01.0000' END;
  @Do = CASE WHEN LENGTH( RTRIM( @DatDo8 ) ) = 8 THEN SUBSTRING( @DatDo8, 7, 2 ) || '.' || SUBSTRING( @DatDo8, 5, 2 ) || '.' || SUBSTRING( @DatDo8, 1, 4 ) ELSE '01.01.0000' END;
  RETURN TIMESTAMPDIFF( SQL_TSI_DAY, CONVERT( @Od, SQL_DATE ), CONVERT( @Do, SQL_DATE ) );
END;

CREATE FUNCTION fMonthAdd ( Mon Char(6), Plus Integer ) RETURNS Char(6)
BEGIN
  DECLARE @Mon Char(6);
  DECLARE @Plus Integer;
  DECLARE @y Integer;
  DECLARE @m Integer;
  DECLARE @k Integer;
  DECLARE @Res Memo;
  @Mon = Mon;
  @Plus = Plus;
  @Res = '';
  IF LENGTH( RTRIM( @Mon ) ) = 6 THEN
    @y = CAST( SUBSTRING( @Mon, 1, 4 ) AS Integer );
    @m = CAST( SUBSTRING( @Mon, 5, 2 ) AS Integer );
    IF @y > 0 AND @m >= 1 AND @m <= 12 THEN
      IF @Plus = 0 THEN
        @Res = @Mon;
      ELSE
        @k = @y * 12 + @m + @Plus;
        @y = TRUNCATE( @k / 12, 0 );
        @m = @k - @y * 12;
        IF @m <= 0 THEN
          @y = @y - 1;
          @m = 12;
        END IF;
        @Res = REPEAT( '0', 4 - LENGTH( CONVERT( @y, SQL_CHAR ) ) ) || CONVERT( @y, SQL_CHAR )
            || REPEAT( '0', 2 - LENGTH( CONVERT( @m, SQL_CHAR ) ) ) || CONVERT( @m, SQL_CHAR );
      END IF;
    END IF;
  END IF;
  IF LENGTH( IFNULL( @Res, '' ) ) <> 6 THEN
    @Res = '000000';
  END IF;
  RETURN TRIM( @Res );
END;

CREATE FUNCTION fDatumStrStr ( Inp Char(10), OutLength Short ) RETURNS Char(10)
BEGIN
  DECLARE @Inp Memo;
  DECLARE @Out Short;
  DECLARE @n Integer;
  DECLARE @Iso Memo;
  DECLARE @Res Memo;
  @Inp = TRIM( IFNULL( Inp, '' ) );
  @Out = OutLength;
  @Res = '';
  IF @Inp NOT IN ( '', '0000', '000000', '00000000' ) THEN
    @n = LENGTH( @Inp );
    // Every accepted input form is brought to YYYY-MM-DD.
    @Iso = CASE
      WHEN @n = 4 THEN @Inp || '-01-01'
      WHEN @n = 6 THEN SUBSTRING( @Inp, 1, 4 ) || '-' || SUBSTRING( @Inp, 5, 2 ) || '-01'
      WHEN @n = 7 AND SUBSTRING( @Inp, 3, 1 ) = '.' THEN SUBSTRING( @Inp, 4, 4 ) || '-' || SUBSTRING( @Inp, 1, 2 ) || '-01'
      WHEN @n = 7 AND SUBSTRING( @Inp, 5, 1 ) = '.' THEN SUBSTRING( @Inp, 1, 4 ) || '-' || SUBSTRING( @Inp, 6, 2 ) || '-01'
      WHEN @n = 8 THEN SUBSTRING( @Inp, 1, 4 ) || '-' || SUBSTRING( @Inp, 5, 2 ) || '-' || SUBSTRING( @Inp, 7, 2 )
      WHEN @n = 10 THEN SUBSTRING( @Inp, 7, 4 ) || '-' || SUBSTRING( @Inp, 4, 2 ) || '-' || SUBSTRING( @Inp, 1, 2 )
      ELSE '' END;
    IF @Iso <> '' THEN
      // A date that does not exist (month 13, 31 April) fails the conversion.
      TRY
        @Iso = CONVERT( CONVERT( @Iso, SQL_DATE ), SQL_CHAR );
      CATCH ALL
        @Iso = '';
      END;
      @Iso = IFNULL( @Iso, '' );
      IF LENGTH( @Iso ) = 10 THEN
        @Res = CASE @Out
          WHEN 4 THEN SUBSTRING( @Iso, 1, 4 )
          WHEN 6 THEN SUBSTRING( @Iso, 1, 4 ) || SUBSTRING( @Iso, 6, 2 )
          WHEN 7 THEN SUBSTRING( @Iso, 6, 2 ) || '.' || SUBSTRING( @Iso, 1, 4 )
          WHEN 77 THEN SUBSTRING( @Iso, 1, 4 ) || '.' || SUBSTRING( @Iso, 6, 2 )
          WHEN 8 THEN SUBSTRING( @Iso, 1, 4 ) || SUBSTRING( @Iso, 6, 2 ) || SUBSTRING( @Iso, 9, 2 )
          WHEN 10 THEN SUBSTRING( @Iso, 9, 2 ) || '.' || SUBSTRING( @Iso, 6, 2 ) || '.' || SUBSTRING( @Iso, 1, 4 )
          ELSE '' END;
      END IF;
    END IF;
  END IF;
  RETURN TRIM( @Res );
END;

CREATE FUNCTION fNumChar ( n Numeric(15, 4), c1 Integer, c2 Integer ) RETURNS Char(15)
BEGIN
  DECLARE @n Numeric(15, 4);
  DECLARE @c1 Integer;
  DECLARE @c2 Integer;
  DECLARE @Txt Memo;
  DECLARE @Wid Integer;
  DECLARE @Poi Integer;
  DECLARE @Dec Integer;
  @n = n;
  @c1 = c1;
  @c2 = c2;
  IF @n IS NULL THEN
    @Txt = '';
  ELSE
    @Txt = TRIM( CONVERT( @n, SQL_CHAR ) );
    IF @Txt IS NULL OR @Txt = '' THEN
      @Txt = '0';
    END IF;
    IF SUBSTRING( @Txt, 1, 2 ) = '-.' THEN
      @Txt = '-0' || SUBSTRING( @Txt, 2, 60 );
    END IF;
    @Wid = CASE WHEN @c2 > 0 THEN @c1 + 1 + @c2 ELSE @c1 END;
    @Poi = INSTR( @Txt, '.' );
    IF @Poi = 0 THEN
      @Txt = @Txt || '.' || REPEAT( '0', @c2 );
    ELSEIF @Poi = 1 THEN
      @Txt = '0' || @Txt;
    END IF;
    // Decimals are filled up with zeros or cut, never rounded.
    @Dec = LENGTH( @Txt ) - INSTR( @Txt, '.' );
    IF @Dec < @c2 THEN
      @Txt = @Txt || REPEAT( '0', @c2 - @Dec );
    ELSEIF @Dec > @c2 THEN
      @Txt = SUBSTRING( @Txt, 1, LENGTH( @Txt ) - ( @Dec - @c2 ) );
    END IF;
    IF SUBSTRING( @Txt, LENGTH( @Txt ), 1 ) = '.' THEN
      @Txt = SUBSTRING( @Txt, 1, LENGTH( @Txt ) - 1 );
    END IF;
    IF LENGTH( @Txt ) <= @Wid THEN
      @Txt = REPEAT( ' ', @Wid - LENGTH( @Txt ) ) || @Txt;
    END IF;
  END IF;
  RETURN @Txt;
END;

CREATE FUNCTION fLeftStrNul ( @Siz Integer, @Txt Char(50) ) RETURNS Char(50)
BEGIN
  // A text longer than @Siz is returned unchanged: no zeros, nothing cut.
  RETURN TRIM( REPEAT( '0', @Siz - LENGTH( TRIM( @Txt ) ) ) || TRIM( @Txt ) );
END;

CREATE FUNCTION fRound ( @Hod Numeric(26, 15), @Dru Char(1), @Des Integer ) RETURNS Numeric(26, 15)
BEGIN
  DECLARE @s Integer;
  DECLARE @i Integer;
  // The whole part of @Hod times the scale: up to ten digits times 10^9, wider than @Hod.
  DECLARE @Whole Numeric(22, 0);
  DECLARE @Res Numeric(26, 15);
  // The scale is a whole power of ten, built exactly.
  @s = 1;
  @i = 0;
  WHILE @i < @Des DO
    @s = @s * 10;
    @i = @i + 1;
  END WHILE;
  @Whole = FLOOR( @Hod * @s );
  IF @Dru = 'H' THEN
    IF @Hod * @s - @Whole > 0 THEN
      @Res = ( @Whole + 1 ) / @s;
    ELSE
      @Res = @Hod;
    END IF;
  ELSEIF @Dru = 'D' THEN
    @Res = @Whole / @s;
  ELSE
    @Res = ROUND( @Hod, @Des );
  END IF;
  RETURN @Res;
END;

CREATE FUNCTION fNakNorR ( @DatOd Char(8), @RozOd Char(1), @DatDo Char(8), @RozDo Char(1) ) RETURNS Numeric(10, 2)
BEGIN
  DECLARE @Od Memo;
  DECLARE @Do Memo;
  DECLARE @Sum Numeric(16, 5);
  @Od = RTRIM( @DatOd ) || RTRIM( @RozOd );
  @Do = RTRIM( @DatDo ) || RTRIM( @RozDo );
  @Sum = ( SELECT SUM( CASE WHEN IFNULL( e.pRan, 0 ) > 0 AND IFNULL( n.nRan, 0 ) > 0 THEN e.pRan * n.nRan ELSE 0 END
           + CASE WHEN IFNULL( e.pDes, 0 ) > 0 AND IFNULL( n.nDes, 0 ) > 0 THEN e.pDes * n.nDes ELSE 0 END
           + CASE WHEN IFNULL( e.pObe, 0 ) > 0 AND IFNULL( n.nObe, 0 ) > 0 THEN e.pObe * n.nObe ELSE 0 END
           + CASE WHEN IFNULL( e.pOlo, 0 ) > 0 AND IFNULL( n.nOlo, 0 ) > 0 THEN e.pOlo * n.nOlo ELSE 0 END
           + CASE WHEN IFNULL( e.pVec, 0 ) > 0 AND IFNULL( n.nVec, 0 ) > 0 THEN e.pVec * n.nVec ELSE 0 END
           + CASE WHEN IFNULL( e.pNoc, 0 ) > 0 AND IFNULL( n.nNoc, 0 ) > 0 THEN e.pNoc * n.nNoc ELSE 0 END )
         FROM nor_evi e
         LEFT OUTER JOIN cis_nor n
           ON n.nObd = SUBSTRING( e.nDat, 1, 6 ) AND n.nVek = e.nVek AND n.nSku = e.nSku
         WHERE ( @Od = '' OR e.nDat || e.nRoz >= @Od ) AND ( @Do = '' OR e.nDat || e.nRoz <= @Do ) );
  RETURN IFNULL( @Sum, 0 );
END;

CREATE FUNCTION fBrutto ( @jDat Char(8), @jRoz Char(1), @jStr Char(2), @rDas Char(1), @rCis Char(15), @Por Integer, @Pox Integer ) RETURNS Numeric(9, 3)
BEGIN
  DECLARE @Str Memo;
  DECLARE @Da Numeric(4, 1);
  DECLARE @Hm Numeric(9, 2);
  DECLARE @Po Integer;
  DECLARE @Sum Numeric(16, 5);
  @Sum = 0;
  @Str = TRIM( @jStr );
  // Only the first sub-line of an item of a meal "1" to "6" carries the gross quantity; the share
  // of each age group is rounded up before it is added.
  IF @Pox = 1 AND @Str >= '1' AND @Str <= '6' THEN
    @Da = IFNULL( ( SELECT CASE TRIM( VsA ) WHEN 'C' THEN 1 WHEN 'P' THEN 0.5 ELSE 0 END FROM jed_evi
                   WHERE jDat = @jDat AND jRoz = RTRIM( @jRoz ) AND jStr = @Str AND rDas = @rDas AND rCis = RTRIM( @rCis ) ), 0 );
    IF @Da > 0 THEN
      @Hm = IFNULL( ( SELECT TOP 1 Hra FROM cis_ret WHERE rDas = @rDas AND rCis = RTRIM( @rCis ) AND Por = @Por ), 0 );
      IF @Hm > 0 THEN
        @Po = IFNULL( ( SELECT SUM( CASE @Str WHEN '1' THEN pRan WHEN '2' THEN pDes WHEN '3' THEN pObe WHEN '4' THEN pOlo WHEN '5' THEN pVec WHEN '6' THEN pNoc ELSE NULL END ) FROM nor_evi
                        WHERE nDat = @jDat AND nRoz = RTRIM( @jRoz ) AND nVek = 'A' ), 0 );
        IF @Po > 0 THEN
          @Sum = @Sum + fRound( @Hm / 100 * @Po * @Da, 'H', 3 );
        END IF;
      END IF;
    END IF;
    @Da = IFNULL( ( SELECT CASE TRIM( VsB ) WHEN 'C' THEN 1 WHEN 'P' THEN 0.5 ELSE 0 END FROM jed_evi
                   WHERE jDat = @jDat AND jRoz = RTRIM( @jRoz ) AND jStr = @Str AND rDas = @rDas AND rCis = RTRIM( @rCis ) ), 0 );
    IF @Da > 0 THEN
      @Hm = IFNULL( ( SELECT TOP 1 Hrb FROM cis_ret WHERE rDas = @rDas AND rCis = RTRIM( @rCis ) AND Por = @Por ), 0 );
      IF @Hm > 0 THEN
        @Po = IFNULL( ( SELECT SUM( CASE @Str WHEN '1' THEN pRan WHEN '2' THEN pDes WHEN '3' THEN pObe WHEN '4' THEN pOlo WHEN '5' THEN pVec WHEN '6' THEN pNoc ELSE NULL END ) FROM nor_evi
                        WHERE nDat = @jDat AND nRoz = RTRIM( @jRoz ) AND nVek = 'B' ), 0 );
        IF @Po > 0 THEN
          @Sum = @Sum + fRound( @Hm / 100 * @Po * @Da, 'H', 3 );
        END IF;
      END IF;
    END IF;
    @Da = IFNULL( ( SELECT CASE TRIM( VsC ) WHEN 'C' THEN 1 WHEN 'P' THEN 0.5 ELSE 0 END FROM jed_evi
                   WHERE jDat = @jDat AND jRoz = RTRIM( @jRoz ) AND jStr = @Str AND rDas = @rDas AND rCis = RTRIM( @rCis ) ), 0 );
    IF @Da > 0 THEN
      @Hm = IFNULL( ( SELECT TOP 1 Hrc FROM cis_ret WHERE rDas = @rDas AND rCis = RTRIM( @rCis ) AND Por = @Por ), 0 );
      IF @Hm > 0 THEN
        @Po = IFNULL( ( SELECT SUM( CASE @Str WHEN '1' THEN pRan WHEN '2' THEN pDes WHEN '3' THEN pObe WHEN '4' THEN pOlo WHEN '5' THEN pVec WHEN '6' THEN pNoc ELSE NULL END ) FROM nor_evi
                        WHERE nDat = @jDat AND nRoz = RTRIM( @jRoz ) AND nVek = 'C' ), 0 );
        IF @Po > 0 THEN
          @Sum = @Sum + fRound( @Hm / 100 * @Po * @Da, 'H', 3 );
        END IF;
      END IF;
    END IF;
    @Da = IFNULL( ( SELECT CASE TRIM( VsD ) WHEN 'C' THEN 1 WHEN 'P' THEN 0.5 ELSE 0 END FROM jed_evi
                   WHERE jDat = @jDat AND jRoz = RTRIM( @jRoz ) AND jStr = @Str AND rDas = @rDas AND rCis = RTRIM( @rCis ) ), 0 );
    IF @Da > 0 THEN
      @Hm = IFNULL( ( SELECT TOP 1 Hrd FROM cis_ret WHERE rDas = @rDas AND rCis = RTRIM( @rCis ) AND Por = @Por ), 0 );
      IF @Hm > 0 THEN
        @Po = IFNULL( ( SELECT SUM( CASE @Str WHEN '1' THEN pRan WHEN '2' THEN pDes WHEN '3' THEN pObe WHEN '4' THEN pOlo WHEN '5' THEN pVec WHEN '6' THEN pNoc ELSE NULL END ) FROM nor_evi
                        WHERE nDat = @jDat AND nRoz = RTRIM( @jRoz ) AND nVek = 'D' ), 0 );
        IF @Po > 0 THEN
          @Sum = @Sum + fRound( @Hm / 100 * @Po * @Da, 'H', 3 );
        END IF;
      END IF;
    END IF;
  END IF;
  RETURN @Sum;
END;

CREATE FUNCTION fBruttoSV ( @jDat Char(8), @jRoz Char(1), @jStr Char(1), @rDas Char(1), @rCis Char(15), @Por Integer, @Pox Integer, @Str Char(1), @Vek Char(1) ) RETURNS Numeric(9, 3)
BEGIN
  DECLARE @Da Numeric(4, 1);
  DECLARE @Hm Numeric(9, 2);
  DECLARE @Po Integer;
  DECLARE @Res Numeric(9, 3);
  @Res = 0;
  IF @Pox = 1 AND @jStr = @Str THEN
    @Da = IFNULL( ( SELECT CASE TRIM( CASE @Vek WHEN 'A' THEN VsA WHEN 'B' THEN VsB WHEN 'C' THEN VsC ELSE VsD END )
                           WHEN 'C' THEN 1 WHEN 'P' THEN 0.5 ELSE 0 END FROM jed_evi
                    WHERE jDat = @jDat AND jRoz = RTRIM( @jRoz ) AND jStr = @jStr AND rDas = @rDas AND rCis = RTRIM( @rCis ) ), 0 );
    IF @Da > 0 THEN
      @Hm = IFNULL( ( SELECT TOP 1 CASE @Vek WHEN 'A' THEN Hra WHEN 'B' THEN Hrb WHEN 'C' THEN Hrc ELSE Hrd END
                      FROM cis_ret WHERE rDas = @rDas AND rCis = RTRIM( @rCis ) AND Por = @Por ), 0 );
      IF @Hm > 0 THEN
        @Po = IFNULL( ( SELECT SUM( CASE @Str WHEN '1' THEN pRan WHEN '2' THEN pDes WHEN '3' THEN pObe WHEN '4' THEN pOlo WHEN '5' THEN pVec WHEN '6' THEN pNoc ELSE NULL END ) FROM nor_evi
                        WHERE nDat = @jDat AND nRoz = RTRIM( @jRoz ) AND nVek = @Vek ), 0 );
        IF @Po > 0 THEN
          @Res = fRound( @Hm / 100 * @Po * @Da, 'H', 3 );
        END IF;
      END IF;
    END IF;
  END IF;
  RETURN @Res;
END;

CREATE FUNCTION fNakSkuD ( @DatOd Char(8), @DatDo Char(8) ) RETURNS Numeric(16, 8)
BEGIN
  DECLARE @Od Memo;
  DECLARE @Do Memo;
  DECLARE @Sum Numeric(26, 8);
  @Od = RTRIM( @DatOd );
  @Do = RTRIM( @DatDo );
  @Sum = ( SELECT SUM( Cen * Poc ) FROM vyd_poh
           WHERE Nak = 1 AND ( @Od = '' OR dDat >= @Od ) AND ( @Do = '' OR dDat <= @Do ) );
  RETURN IFNULL( @Sum, 0 );
END;

CREATE FUNCTION fNakSkuR ( @DatOd Char(8), @RozOd Char(1), @DatDo Char(8), @RozDo Char(1) ) RETURNS Numeric(16, 8)
BEGIN
  DECLARE @Od Memo;
  DECLARE @Do Memo;
  DECLARE @Sum Numeric(26, 8);
  @Od = RTRIM( @DatOd ) || RTRIM( @RozOd );
  @Do = RTRIM( @DatDo ) || RTRIM( @RozDo );
  @Sum = ( SELECT SUM( Cen * Poc ) FROM vyd_poh
           WHERE Nak = 1 AND ( @Od = '' OR dDat || dRoz >= @Od ) AND ( @Do = '' OR dDat || dRoz <= @Do ) );
  RETURN IFNULL( @Sum, 0 );
END;

CREATE FUNCTION fNakRozR ( @DatOd Char(8), @RozOd Char(1), @DatDo Char(8), @RozDo Char(1) ) RETURNS Numeric(16, 8)
BEGIN
  DECLARE @p Numeric(16, 8);
  DECLARE @n Numeric(16, 8);
  // The difference carried into the year counts only for a range that starts at the beginning.
  @p = CASE WHEN RTRIM( @DatOd ) = '' OR @DatOd = '00000000' THEN ( SELECT TOP 1 Roz FROM cis_rok ) ELSE NULL END;
  @n = CASE WHEN @DatDo <> '00000000' THEN fNakNorR( @DatOd, @RozOd, @DatDo, @RozDo ) - fNakSkuR( @DatOd, @RozOd, @DatDo, @RozDo ) ELSE NULL END;
  RETURN IFNULL( @p, 0 ) + IFNULL( @n, 0 );
END;

CREATE FUNCTION fNakRozD ( @DatOd Char(8), @DatDo Char(8) ) RETURNS Numeric(16, 8)
BEGIN
  DECLARE @p Numeric(16, 8);
  DECLARE @n Numeric(16, 8);
  // The difference carried into the year counts only for a range that starts at the beginning.
  @p = CASE WHEN RTRIM( @DatOd ) = '' OR @DatOd = '00000000' THEN ( SELECT TOP 1 Roz FROM cis_rok ) ELSE NULL END;
  @n = CASE WHEN @DatDo <> '00000000' THEN fNakNorD( @DatOd, @DatDo ) - fNakSkuD( @DatOd, @DatDo ) ELSE NULL END;
  RETURN IFNULL( @p, 0 ) + IFNULL( @n, 0 );
END;

CREATE FUNCTION fKarPocPri ( @kCis Char(5), @Cen Numeric(10, 5), @DatOd Char(8), @DatDo Char(8) ) RETURNS Numeric(9, 3)
BEGIN
  DECLARE @Od Memo;
  DECLARE @Do Memo;
  DECLARE @Sum Numeric(16, 3);
  // A missing date and the zero date leave their end of the range open.
  @Od = CASE WHEN @DatOd IS NULL OR @DatOd = '00000000' THEN '' ELSE RTRIM( @DatOd ) END;
  @Do = CASE WHEN @DatDo IS NULL OR @DatDo = '00000000' THEN '' ELSE RTRIM( @DatDo ) END;
  @Sum = ( SELECT SUM( Poc ) FROM wPoh_KP
           WHERE kCis = RTRIM( @kCis ) AND ( @Cen IS NULL OR Cen = @Cen )
             AND ( @Od = '' OR dDat >= @Od ) AND ( @Do = '' OR dDat <= @Do ) );
  RETURN @Sum;
END;

CREATE FUNCTION fKarPocVyd ( @kCis Char(5), @Cen Numeric(10, 5), @DatOd Char(8), @DatDo Char(8) ) RETURNS Numeric(9, 3)
BEGIN
  DECLARE @Od Memo;
  DECLARE @Do Memo;
  DECLARE @Sum Numeric(16, 3);
  // A missing date and the zero date leave their end of the range open.
  @Od = CASE WHEN @DatOd IS NULL OR @DatOd = '00000000' THEN '' ELSE RTRIM( @DatOd ) END;
  @Do = CASE WHEN @DatDo IS NULL OR @DatDo = '00000000' THEN '' ELSE RTRIM( @DatDo ) END;
  @Sum = ( SELECT SUM( Poc ) FROM vyd_poh
           WHERE kCis = RTRIM( @kCis ) AND ( @Cen IS NULL OR Cen = @Cen )
             AND ( @Od = '' OR dDat >= @Od ) AND ( @Do = '' OR dDat <= @Do ) );
  RETURN @Sum;
END;

CREATE FUNCTION fKarPocZos ( @kCis Char(5), @Cen Numeric(10, 5), @DatDo Char(8) ) RETURNS Numeric(9, 3)
BEGIN
  DECLARE @Do Memo;
  DECLARE @K Numeric(16, 3);
  DECLARE @P Numeric(16, 3);
  DECLARE @V Numeric(16, 3);
  DECLARE @Res Numeric(16, 3);
  @Do = CASE WHEN @DatDo IS NULL OR @DatDo = '00000000' THEN '' ELSE RTRIM( @DatDo ) END;
  @K = ( SELECT SUM( Poc ) FROM kar_poh
          WHERE kCis = RTRIM( @kCis ) AND ( @Cen IS NULL OR Cen = @Cen ) AND ( @Do = '' OR dDat <= @Do ) );
  @P = ( SELECT SUM( Poc ) FROM pri_poh
          WHERE kCis = RTRIM( @kCis ) AND ( @Cen IS NULL OR Cen = @Cen ) AND ( @Do = '' OR dDat <= @Do ) );
  @V = ( SELECT SUM( Poc ) FROM vyd_poh
          WHERE kCis = RTRIM( @kCis ) AND ( @Cen IS NULL OR Cen = @Cen ) AND ( @Do = '' OR dDat <= @Do ) );
  // A card without any movement has no stock figure at all, not a zero.
  IF @K IS NULL AND @P IS NULL AND @V IS NULL THEN
    @Res = NULL;
  ELSE
    @Res = IFNULL( @K, 0 ) + IFNULL( @P, 0 ) - IFNULL( @V, 0 );
  END IF;
  RETURN @Res;
END;

CREATE FUNCTION fStrava ( jStr Char(1) ) RETURNS Char(8)
BEGIN
  DECLARE @jStr Char(1);
  @jStr = jStr;
  RETURN CASE @jStr
    WHEN '1' THEN 'Raňajky'
    WHEN '2' THEN 'Desiata'
    WHEN '3' THEN 'Obed'
    WHEN '4' THEN 'Olovrant'
    WHEN '5' THEN 'Večera'
    WHEN '6' THEN 'Večera2'
    WHEN 'X' THEN 'Celý deň'
    ELSE '' END;
END;

CREATE FUNCTION fAleNaz ( @Ale Char(50) ) RETURNS Char(255)
BEGIN
  DECLARE @Txt Memo;
  DECLARE @Res Memo;
  @Res = '';
  IF @Ale IS NOT NULL AND TRIM( @Ale ) <> '' THEN
    // Commas around the list let each number be found whole, wherever it stands.
    @Txt = ',' || TRIM( @Ale ) || ',';
    IF INSTR( @Txt, ',1,' ) > 0 THEN @Res = @Res || 'Obilniny,'; END IF;
    IF INSTR( @Txt, ',2,' ) > 0 THEN @Res = @Res || 'Kôrovce,'; END IF;
    IF INSTR( @Txt, ',3,' ) > 0 THEN @Res = @Res || 'Vajcia,'; END IF;
    IF INSTR( @Txt, ',4,' ) > 0 THEN @Res = @Res || 'Ryby,'; END IF;
    IF INSTR( @Txt, ',5,' ) > 0 THEN @Res = @Res || 'Arašidy,'; END IF;
    IF INSTR( @Txt, ',6,' ) > 0 THEN @Res = @Res || 'Sója,'; END IF;
    IF INSTR( @Txt, ',7,' ) > 0 THEN @Res = @Res || 'Mlieko,'; END IF;
    IF INSTR( @Txt, ',8,' ) > 0 THEN @Res = @Res || 'Orechy,'; END IF;
    IF INSTR( @Txt, ',9,' ) > 0 THEN @Res = @Res || 'Zeler,'; END IF;
    IF INSTR( @Txt, ',10,' ) > 0 THEN @Res = @Res || 'Horčica,'; END IF;
    IF INSTR( @Txt, ',11,' ) > 0 THEN @Res = @Res || 'Sézam,'; END IF;
    IF INSTR( @Txt, ',12,' ) > 0 THEN @Res = @Res || 'Siričitany,'; END IF;
    IF INSTR( @Txt, ',13,' ) > 0 THEN @Res = @Res || 'Vlčí bôb,'; END IF;
    IF INSTR( @Txt, ',14,' ) > 0 THEN @Res = @Res || 'Mäkkýše,'; END IF;
    IF LENGTH( @Res ) > 0 THEN
      @Res = SUBSTRING( @Res, 1, LENGTH( @Res ) - 1 );
    END IF;
  END IF;
  RETURN @Res;
END;

CREATE FUNCTION fNakNorD ( @DatOd Char(8), @DatDo Char(8) ) RETURNS Numeric(10, 2)
BEGIN
  DECLARE @Od Memo;
  DECLARE @Do Memo;
  DECLARE @Sum Numeric(16, 5);
  @Od = RTRIM( @DatOd );
  @Do = RTRIM( @DatDo );
  @Sum = ( SELECT SUM( CASE WHEN IFNULL( e.pRan, 0 ) > 0 AND IFNULL( n.nRan, 0 ) > 0 THEN e.pRan * n.nRan ELSE 0 END
           + CASE WHEN IFNULL( e.pDes, 0 ) > 0 AND IFNULL( n.nDes, 0 ) > 0 THEN e.pDes * n.nDes ELSE 0 END
           + CASE WHEN IFNULL( e.pObe, 0 ) > 0 AND IFNULL( n.nObe, 0 ) > 0 THEN e.pObe * n.nObe ELSE 0 END
           + CASE WHEN IFNULL( e.pOlo, 0 ) > 0 AND IFNULL( n.nOlo, 0 ) > 0 THEN e.pOlo * n.nOlo ELSE 0 END
           + CASE WHEN IFNULL( e.pVec, 0 ) > 0 AND IFNULL( n.nVec, 0 ) > 0 THEN e.pVec * n.nVec ELSE 0 END
           + CASE WHEN IFNULL( e.pNoc, 0 ) > 0 AND IFNULL( n.nNoc, 0 ) > 0 THEN e.pNoc * n.nNoc ELSE 0 END )
         FROM nor_evi e
         LEFT OUTER JOIN cis_nor n
           ON n.nObd = SUBSTRING( e.nDat, 1, 6 ) AND n.nVek = e.nVek AND n.nSku = e.nSku
         WHERE ( @Od = '' OR e.nDat >= @Od ) AND ( @Do = '' OR e.nDat <= @Do ) );
  RETURN IFNULL( @Sum, 0 );
END;

CREATE FUNCTION fEneHod ( @Vs Char(1), @VsA Char(1), @VsB Char(1), @VsC Char(1), @VsD Char(1), @Ene Numeric(9, 3), @Des Integer ) RETURNS Numeric(9, 3)
BEGIN
  DECLARE @Kod Char(1);
  DECLARE @Res Numeric(9, 3);
  @Res = NULL;
  IF IFNULL( @Ene, 0 ) > 0 THEN
    @Kod = CASE @Vs WHEN 'A' THEN @VsA WHEN 'B' THEN @VsB WHEN 'C' THEN @VsC WHEN 'D' THEN @VsD ELSE NULL END;
    IF @Kod = 'C' THEN
      @Res = @Ene;
    ELSEIF @Kod = 'P' THEN
      @Res = fRound( @Ene / 2, 'H', @Des );
    END IF;
  END IF;
  RETURN @Res;
END;

CREATE FUNCTION fSpoABCD ( @Dat Char(8), @Roz Char(1), @Str Char(1), @Vek Char(1), @Spo Numeric(9, 3), @SpA Numeric(11, 5), @SpB Numeric(11, 5), @SpC Numeric(11, 5), @SpD Numeric(11, 5) ) RETURNS Numeric(9, 3)
BEGIN
  DECLARE @QA Numeric(11, 5);
  DECLARE @QB Numeric(11, 5);
  DECLARE @QC Numeric(11, 5);
  DECLARE @QD Numeric(11, 5);
  DECLARE @WA Numeric(20, 5);
  DECLARE @WB Numeric(20, 5);
  DECLARE @WC Numeric(20, 5);
  DECLARE @WD Numeric(20, 5);
  DECLARE @W Numeric(20, 5);
  DECLARE @Own Numeric(11, 5);
  DECLARE @k Numeric(26, 15);
  DECLARE @X Char(1);
  DECLARE @Abs Char(1);
  DECLARE @Res Numeric(9, 3);
  @Res = NULL;
  @QA = IFNULL( @SpA, 0 );
  @QB = IFNULL( @SpB, 0 );
  @QC = IFNULL( @SpC, 0 );
  @QD = IFNULL( @SpD, 0 );
  @Own = CASE @Vek WHEN 'A' THEN @QA WHEN 'B' THEN @QB WHEN 'C' THEN @QC WHEN 'D' THEN @QD ELSE NULL END;
  IF IFNULL( @Spo, 0 ) > 0 AND IFNULL( @Own, 0 ) > 0 THEN
    // Each group weighs its quantity of one portion times its portions of the meal.
    @WA = 0;
    IF @QA > 0 THEN
      @WA = @QA * IFNULL( ( SELECT SUM( CASE @Str WHEN '1' THEN pRan WHEN '2' THEN pDes WHEN '3' THEN pObe WHEN '4' THEN pOlo WHEN '5' THEN pVec WHEN '6' THEN pNoc ELSE pNoc END ) FROM nor_evi
                              WHERE nDat = @Dat AND nRoz = RTRIM( @Roz ) AND nVek = 'A' ), 0 );
    END IF;
    @WB = 0;
    IF @QB > 0 THEN
      @WB = @QB * IFNULL( ( SELECT SUM( CASE @Str WHEN '1' THEN pRan WHEN '2' THEN pDes WHEN '3' THEN pObe WHEN '4' THEN pOlo WHEN '5' THEN pVec WHEN '6' THEN pNoc ELSE pNoc END ) FROM nor_evi
                              WHERE nDat = @Dat AND nRoz = RTRIM( @Roz ) AND nVek = 'B' ), 0 );
    END IF;
    @WC = 0;
    IF @QC > 0 THEN
      @WC = @QC * IFNULL( ( SELECT SUM( CASE @Str WHEN '1' THEN pRan WHEN '2' THEN pDes WHEN '3' THEN pObe WHEN '4' THEN pOlo WHEN '5' THEN pVec WHEN '6' THEN pNoc ELSE pNoc END ) FROM nor_evi
                              WHERE nDat = @Dat AND nRoz = RTRIM( @Roz ) AND nVek = 'C' ), 0 );
    END IF;
    @WD = 0;
    IF @QD > 0 THEN
      @WD = @QD * IFNULL( ( SELECT SUM( CASE @Str WHEN '1' THEN pRan WHEN '2' THEN pDes WHEN '3' THEN pObe WHEN '4' THEN pOlo WHEN '5' THEN pVec WHEN '6' THEN pNoc ELSE pNoc END ) FROM nor_evi
                              WHERE nDat = @Dat AND nRoz = RTRIM( @Roz ) AND nVek = 'D' ), 0 );
    END IF;
    @k = 0;
    IF @WA + @WB + @WC + @WD <> 0 THEN
      @k = ROUND( @Spo / ( @WA + @WB + @WC + @WD ), 10 );
    END IF;
    @X = CASE @Vek WHEN 'D' THEN 'D' WHEN 'C' THEN 'C' WHEN 'B' THEN 'B' ELSE 'A' END;
    @W = CASE @X WHEN 'A' THEN @WA WHEN 'B' THEN @WB WHEN 'C' THEN @WC ELSE @WD END;
    IF @W > 0 THEN
      // The heaviest group (ties to the earlier letter) takes the remainder, so that the shares
      // of the others, rounded up, and its own add up to @Spo exactly.
      @Abs = CASE
        WHEN @WA >= @WB AND @WA >= @WC AND @WA >= @WD THEN 'A'
        WHEN @WB > @WA AND @WB >= @WC AND @WB >= @WD THEN 'B'
        WHEN @WC > @WA AND @WC > @WB AND @WC >= @WD THEN 'C'
        ELSE 'D' END;
      IF @X = @Abs THEN
        @Res = @Spo - ( CASE WHEN @X <> 'A' THEN fRound( @WA * @k, 'H', 3 ) ELSE 0 END + CASE WHEN @X <> 'B' THEN fRound( @WB * @k, 'H', 3 ) ELSE 0 END + CASE WHEN @X <> 'C' THEN fRound( @WC * @k, 'H', 3 ) ELSE 0 END + CASE WHEN @X <> 'D' THEN fRound( @WD * @k, 'H', 3 ) ELSE 0 END );
      ELSE
        @Res = fRound( @W * @k, 'H', 3 );
      END IF;
    END IF;
  END IF;
  RETURN @Res;
END;

CREATE FUNCTION fVydMinusCount ( @nDat Char(8), @nRoz Char(1) ) RETURNS Integer
BEGIN
  DECLARE @Poc Integer;
  // A card counts once, however many lines of the sheet draw on it, against its year-end
  // balance at all prices.
  @Poc = ( SELECT COUNT(*)
           FROM ( SELECT kCis, SUM( Spo ) AS Spo FROM nor_poh
                  WHERE nDat = @nDat AND nRoz = RTRIM( @nRoz ) AND kCis IS NOT NULL AND kCis <> ''
                    AND IFNULL( Spo, 0 ) <> 0
                  GROUP BY kCis ) s
           WHERE s.Spo > IFNULL( ( SELECT SUM( IFNULL( e.z12, 0 ) ) FROM kar_evs e WHERE e.kCis = s.kCis ), 0 ) );
  RETURN IFNULL( @Poc, 0 );
END;

CREATE FUNCTION fObrSupKod ( Sor Integer, kNaz Char(30), kCis Char(5), Cen Numeric(10, 5) ) RETURNS Char(56)
BEGIN
  DECLARE @Sor Integer;
  DECLARE @kNaz Char(30);
  DECLARE @kCis Char(5);
  DECLARE @Cen Numeric(10, 5);
  DECLARE @Naz Memo;
  DECLARE @Kar Memo;
  DECLARE @Cena Memo;
  @Sor = Sor;
  @kNaz = kNaz;
  @kCis = kCis;
  @Cen = Cen;
  @Naz = IFNULL( RTRIM( @kNaz ), '' );
  @Kar = IFNULL( RTRIM( @kCis ), '' );
  @Cena = CASE WHEN @Cen IS NULL THEN ' .     '
               WHEN @Cen = 0 THEN '0.00000'
               ELSE TRIM( CONVERT( @Cen, SQL_CHAR ) ) END;
  // Fixed-width parts make the key sort by group digit, name, card number and price.
  RETURN CASE WHEN @Sor = 1 THEN '1' ELSE '2' END
      || @Naz || REPEAT( ' ', 30 - LENGTH( @Naz ) )
      || @Kar || REPEAT( ' ', 5 - LENGTH( @Kar ) )
      || REPEAT( ' ', 10 - LENGTH( @Cena ) ) || @Cena;
END;

CREATE FUNCTION fObrSupRia ( @Mes Char(2), @Sor Integer, @kNaz Char(30), @kCis Char(5), @Cen Numeric(10, 5) ) RETURNS Integer
BEGIN
  DECLARE @Key Memo;
  DECLARE @Poc Integer;
  @Key = fObrSupKod( @Sor, @kNaz, @kCis, @Cen );
  // A row is active in a month when it opens it with a balance or moves in it.
  @Poc = ( SELECT COUNT(*) FROM kar_evs s INNER JOIN kar_evi k ON k.kCis = s.kCis
           WHERE CASE @Mes
      WHEN '02' THEN CASE WHEN IFNULL( s.z01, 0 ) <> 0 OR IFNULL( s.p02, 0 ) <> 0 OR IFNULL( s.v02, 0 ) <> 0 THEN 1 ELSE 0 END
      WHEN '03' THEN CASE WHEN IFNULL( s.z02, 0 ) <> 0 OR IFNULL( s.p03, 0 ) <> 0 OR IFNULL( s.v03, 0 ) <> 0 THEN 1 ELSE 0 END
      WHEN '04' THEN CASE WHEN IFNULL( s.z03, 0 ) <> 0 OR IFNULL( s.p04, 0 ) <> 0 OR IFNULL( s.v04, 0 ) <> 0 THEN 1 ELSE 0 END
      WHEN '05' THEN CASE WHEN IFNULL( s.z04, 0 ) <> 0 OR IFNULL( s.p05, 0 ) <> 0 OR IFNULL( s.v05, 0 ) <> 0 THEN 1 ELSE 0 END
      WHEN '06' THEN CASE WHEN IFNULL( s.z05, 0 ) <> 0 OR IFNULL( s.p06, 0 ) <> 0 OR IFNULL( s.v06, 0 ) <> 0 THEN 1 ELSE 0 END
      WHEN '07' THEN CASE WHEN IFNULL( s.z06, 0 ) <> 0 OR IFNULL( s.p07, 0 ) <> 0 OR IFNULL( s.v07, 0 ) <> 0 THEN 1 ELSE 0 END
      WHEN '08' THEN CASE WHEN IFNULL( s.z07, 0 ) <> 0 OR IFNULL( s.p08, 0 ) <> 0 OR IFNULL( s.v08, 0 ) <> 0 THEN 1 ELSE 0 END
      WHEN '09' THEN CASE WHEN IFNULL( s.z08, 0 ) <> 0 OR IFNULL( s.p09, 0 ) <> 0 OR IFNULL( s.v09, 0 ) <> 0 THEN 1 ELSE 0 END
      WHEN '10' THEN CASE WHEN IFNULL( s.z09, 0 ) <> 0 OR IFNULL( s.p10, 0 ) <> 0 OR IFNULL( s.v10, 0 ) <> 0 THEN 1 ELSE 0 END
      WHEN '11' THEN CASE WHEN IFNULL( s.z10, 0 ) <> 0 OR IFNULL( s.p11, 0 ) <> 0 OR IFNULL( s.v11, 0 ) <> 0 THEN 1 ELSE 0 END
      WHEN '12' THEN CASE WHEN IFNULL( s.z11, 0 ) <> 0 OR IFNULL( s.p12, 0 ) <> 0 OR IFNULL( s.v12, 0 ) <> 0 THEN 1 ELSE 0 END
      ELSE CASE WHEN IFNULL( s.z00, 0 ) <> 0 OR IFNULL( s.p01, 0 ) <> 0 OR IFNULL( s.v01, 0 ) <> 0 THEN 1 ELSE 0 END
      END = 1
             AND fObrSupKod( 1, k.kNaz, s.kCis, s.Cen ) <= @Key );
  RETURN IFNULL( @Poc, 0 ) + CASE WHEN @Sor = 1 THEN 0 ELSE 1 END;
END;

// brvn_3f_ico-rok_create view
CREATE VIEW wPoh_KP AS
  SELECT 'K' AS KPV, '0000' AS dCis, dPor, dDat, kCis, Cen, Poc FROM kar_poh
  UNION ALL
  SELECT 'P' AS KPV, dCis, dPor, dDat, kCis, Cen, Poc FROM pri_poh;

CREATE VIEW wPoh_KPV AS
  SELECT 'K' AS KPV, '0000' AS dCis, dPor, dDat, kCis, Cen, Poc, Poc AS Zos FROM kar_poh
  UNION ALL
  SELECT 'P' AS KPV, dCis, dPor, dDat, kCis, Cen, Poc, Poc AS Zos FROM pri_poh
  UNION ALL
  SELECT 'V' AS KPV, dCis, dPor, dDat, kCis, Cen, Poc, 0 - Poc AS Zos FROM vyd_poh;

CREATE VIEW wPoh_PV AS
  SELECT 'P' AS KPV, dCis, dPor, dDat, kCis, Cen, Poc, Poc AS Zos FROM pri_poh
  UNION ALL
  SELECT 'V' AS KPV, dCis, dPor, dDat, kCis, Cen, Poc, 0 - Poc AS Zos FROM vyd_poh;

// brvn_3g_ico-rok_create ri objects
EXECUTE PROCEDURE sp_CreateReferentialIntegrity( 'rCisRec_CisRee', 'cis_rec', 'cis_ree', '[RCIS_RDAS]', 1, 1, NULL,
  'Neexistuje záznam v nadriadenom súbore cis_rec (RI cis_ree<=cis_rec) !',
  'Kaskádna chyba (RI cis_ree<=cis_rec) !' );
EXECUTE PROCEDURE sp_CreateReferentialIntegrity( 'rCisRec_CisRet', 'cis_rec', 'cis_ret', '[RCIS_RDAS]', 1, 1, NULL,
  'Neexistuje záznam v nadriadenom súbore cis_rec (RI cis_ret<=cis_rec) !',
  'Kaskádna chyba (RI cis_ret<=cis_rec) !' );

// brvn_3h_ico-rok_create user public
EXECUTE PROCEDURE sp_CreateUser( 'public', :PublicPassword, '' );
GRANT SELECT ON cis_rok TO [PUBLIC];
GRANT SELECT ( Ini ) ON cis_rok TO [PUBLIC];
GRANT UPDATE ( Ini ) ON cis_rok TO [PUBLIC];
GRANT SELECT ON cis_poh TO [PUBLIC];
GRANT SELECT ON cis_dod TO [PUBLIC];
GRANT SELECT ON cis_odo TO [PUBLIC];
GRANT SELECT ON cis_nor TO [PUBLIC];
GRANT SELECT ON cis_kat TO [PUBLIC];
GRANT SELECT ON cis_kav TO [PUBLIC];
GRANT SELECT ON cis_rec TO [PUBLIC];
GRANT SELECT ON cis_ree TO [PUBLIC];
GRANT SELECT ON cis_ret TO [PUBLIC];
GRANT SELECT ON cis_ale TO [PUBLIC];
GRANT SELECT ON kar_evi TO [PUBLIC];
GRANT SELECT ON kar_evs TO [PUBLIC];
GRANT SELECT ON kar_poh TO [PUBLIC];
GRANT SELECT ON pri_evi TO [PUBLIC];
GRANT SELECT ON pri_poh TO [PUBLIC];
GRANT SELECT ON jed_evi TO [PUBLIC];
GRANT SELECT ON nor_evi TO [PUBLIC];
GRANT SELECT ON nor_poh TO [PUBLIC];
GRANT SELECT ON vyd_evi TO [PUBLIC];
GRANT SELECT ON vyd_poh TO [PUBLIC];
