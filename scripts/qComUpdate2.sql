// brvn_1e_com_update2 rec
BEGIN TRANSACTION;
TRY
  DELETE FROM bvcom_ret;
  DELETE FROM bvcom_ree;
  DELETE FROM bvcom_rec;
// @catalogue
  UPDATE bvcom_upd SET UpdateRec = :UpdateRec;
  COMMIT WORK;
CATCH ALL
  ROLLBACK WORK;
  RAISE;
END;
