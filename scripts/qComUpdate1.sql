// brvn_1d_com_update1 sor
BEGIN TRANSACTION;
TRY
  DELETE FROM bvcom_sor;
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'com_use', 1, 'Aut', 'Používatelia / Por' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'com_use', 2, 'Usn', 'Používatelia / Meno' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_vyz', 1, 'Vek,Str', 'Dávky / Vs,Str' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_vyz', 2, 'Str,Vek', 'Dávky / Str,Vs' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_obd', 1, 'Obd', 'Obdobie' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_poh', 1, 'PohCis', 'Pohyby / Kód' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_poh', 2, 'PohNaz', 'Pohyby / Názov' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_dod', 1, 'DodIco', 'Dodávatelia / IČO' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_dod', 2, 'DodNaz', 'Dodávatelia / Názov' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_odo', 1, 'OdoCis', 'Odoberatelia / Kód' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_odo', 2, 'OdoNaz', 'Odoberatelia / Názov' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_nor', 1, 'nObd,nVek,nSku', 'Skupiny / Obd,VS,PS' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_kat', 1, 'KatCis', 'Kategórie / Kód' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_kat', 2, 'KatNaz', 'Kategórie / Názov' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_rec', 1, 'rCis,rDas', 'Receptúry / rČíslo,D' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_rec', 2, 'rNaz', 'Receptúry / Názov' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_ree', 1, 'rCis,rDas,Vek', 'Energie / Vs' );  // rČíslo,D na zac. !
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_ret', 1, 'rCis,rDas,Por', 'Potravciny / Por' );  // rČíslo,D na zac. !
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'cis_ale', 1, 'rCis,rDas', 'Recepty / rČíslo,D' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'kar_eviB', 1, 'kCis', 'Karty / kČíslo' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'kar_eviB', 2, 'kNaz', 'Karty / Názov' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'kar_eviB', 3, 'KatCis', 'Karty / Kat' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'kar_eviC', 1, 'kCis,kCen', 'Karty / kČíslo,Cena' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'kar_eviC', 2, 'kNaz,kCen', 'Karty / Názov,Cena' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'kar_eviC', 3, 'KatCis', 'Karty / Kat' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'pri_evi', 1, 'dCis', 'Príjemky / pČíslo' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'pri_evi', 2, 'DodIco', 'Príjemky / IčoDod' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'pri_evi', 3, 'DodNaz', 'Príjemky / NázDod' );  // DodNaz - vyp.udaj!
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'pri_evi', 4, 'VyhDat', 'Príjemky / DátVyh' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'pri_evi', 5, 'DodCis', 'Príjemky / ČísDL' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'pri_poh', 1, 'dCis,kCis,Cen', 'Pohyby / kČíslo,Cena' );  // pČíslo, na zac. !
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'pri_poh', 2, 'dCis,dPor', 'Pohyby / Por' );  // pČíslo, na zac. !
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'jed_evi', 1, 'jDat,jRoz,jStr,jOrd', 'Lístky / Dát,R,Str,P' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'jed_evi', 2, 'jDat,jRoz,jStr,rCis,rDas', 'Lístky / Dát,R,Str,rČíslo,D' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'jed_eviB', 1, 'jDat,jRoz', 'Lístky / Dát,R' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'jed_eviC', 1, 'jStr,jOrd', 'Lístky / Str,P' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'jed_eviC', 2, 'jStr,rCis,rDas', 'Lístky / Str,rČíslo,D' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'jed_poh', 1, 'jDat,jRoz,jStr,rCis,rDas,nSku', 'Rozpis / Dát,R,Str,rČíslo,D,PS' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'nor_evi', 1, 'nDat,nRoz', 'Hárky / Dát,R' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'nor_poh', 1, 'nDat,nRoz,nStr,rCis,rDas', 'Potraviny / Dát,R,Str,rČíslo,D' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'vyd_evi', 1, 'dCis', 'Výdajky / vČíslo' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'vyd_evi', 2, 'dDat,dRoz', 'Výdajky / Dát,P' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'vyd_evi', 3, 'OdoCis', 'Výdajky / ČísOdb' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'vyd_evi', 4, 'OdoNaz', 'Výdajky / NázOdb' );  // OdoNaz - vyp.udaj!
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'vyd_evi', 5, 'Ucel', 'Výdajky / Účel' );
  INSERT INTO bvcom_sor ( Sub, Sup, Fie, Pop ) VALUES ( 'vyd_poh', 1, 'dCis,kCis,Cen', 'kČíslo,Cena' );  // vČíslo, - na zac.
  UPDATE bvcom_upd SET UpdateSor = :UpdateSor;
  COMMIT WORK;
CATCH ALL
  ROLLBACK WORK;
  RAISE;
END;
