BEGIN TRANSACTION;
TRY
  // The recipes of the year are replaced by the current edition of the common catalogue. The newest
  // older edition the year holds (the greatest letter of cis_rec, read before its rows change)
  // hands its allergen rows on to the new edition (the smallest letter of the catalogue) for the
  // recipes the catalogue still has.
  INSERT INTO cis_ale ( rCis, rDas, Ale )
    SELECT a.rCis, ( SELECT MIN( rDas ) FROM LinkCom.bvcom_rec ), a.Ale
    FROM cis_ale a
    WHERE a.rDas < ( SELECT MIN( rDas ) FROM LinkCom.bvcom_rec )
      AND a.rDas = ( SELECT MAX( rDas ) FROM cis_rec )
      AND a.rCis IN ( SELECT rCis FROM LinkCom.bvcom_rec );

  // Older editions stay only where the menu uses them.
  DELETE FROM cis_ale
    WHERE rDas < ( SELECT MIN( rDas ) FROM LinkCom.bvcom_rec )
      AND NOT EXISTS ( SELECT 1 FROM jed_evi j WHERE j.rDas = cis_ale.rDas AND j.rCis = cis_ale.rCis );

  // The integrity rules delete the nutritional values and items with their recipes.
  DELETE FROM cis_rec
    WHERE rDas >= ( SELECT MIN( rDas ) FROM LinkCom.bvcom_rec )
       OR NOT EXISTS ( SELECT 1 FROM jed_evi j WHERE j.rDas = cis_rec.rDas AND j.rCis = cis_rec.rCis );

  INSERT INTO cis_rec ( rCis, rDas, rNaz, Hma, Hmb, Hmc, Hmd, Mer, War, Vyr )
    SELECT rCis, rDas, rNaz, Hma, Hmb, Hmc, Hmd, Mer, War, Vyr FROM LinkCom.bvcom_rec;
  INSERT INTO cis_ree ( rCis, rDas, Vek, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 )
    SELECT rCis, rDas, Vek, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 FROM LinkCom.bvcom_ree;
  INSERT INTO cis_ret ( rCis, rDas, Por, Dop, Alt, Pot, Hra, Hrb, Hrc, Hrd, Cia, Cib, Cic, Cid, Wap )
    SELECT rCis, rDas, Por, Dop, Alt, Pot, Hra, Hrb, Hrc, Hrd, Cia, Cib, Cic, Cid, Wap FROM LinkCom.bvcom_ret;

  UPDATE cis_rok SET UpdateRec = :UpdateRec;
  COMMIT WORK;
CATCH ALL
  ROLLBACK WORK;
  RAISE;
END;
