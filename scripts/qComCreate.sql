BEGIN TRANSACTION;
TRY

// brvn_1b_com_set database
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

// brvn_1c_com_create table & user public
  CREATE TABLE bvcom_sor (
    Sub Char(10),
    Sup Short,
    Fie Char(255),
    Pop Char(50)) IN DATABASE;

  CREATE TABLE bvcom_rec (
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

  CREATE TABLE bvcom_ree (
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

  CREATE TABLE bvcom_ret (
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

  CREATE TABLE bvcom_upd (
    UpdateSor Char(13),
    UpdateRec Char(13)) IN DATABASE;

  INSERT INTO bvcom_upd ( UpdateSor, UpdateRec ) VALUES ( '', '' );

  EXECUTE PROCEDURE sp_CreateUser( 'public', :PublicPassword, '' );

  COMMIT WORK;
CATCH ALL
  ROLLBACK WORK;
  RAISE;
END;
