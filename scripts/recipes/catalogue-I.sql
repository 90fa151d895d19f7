// Recipe catalogue, edition "I" (sample). Grouped by recipe: one statement with the row of the
// recipe, one with its energy rows in the order of the age groups A to D (none for a group whose
// portion is "-"), one with its ingredient lines in the order of Por. Each statement inserts
// literals only, one row per line in parentheses: texts quoted with apostrophes doubled,
// numbers written with a point, NULL. A loader can bind each row to one prepared insert per
// table; run as a script, three statements per recipe keep the statement count low.
//
// This sample holds four recipes. Where the description of the catalogue gives values (01.002
// whole except e03 to e15, the egg line of 16.054, the unit and portion of 23.001, the water flag
// of 01.025) they are used; every other value (names of 16.054 and 23.001, their other lines and
// portions, e03 to e15, the preparation texts) is a placeholder: 0, empty, or marked "ukážka".
INSERT INTO bvcom_rec ( rCis, rDas, rNaz, Hma, Hmb, Hmc, Hmd, Mer, War, Vyr ) VALUES
  ( '01.002', 'I', 'Citronáda', '200', '200', '200', '250', 'g', 0, '' );
INSERT INTO bvcom_ree ( rCis, rDas, Vek, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES
  ( '01.002', 'I', 'A', 289, 69, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ),
  ( '01.002', 'I', 'B', 289, 69, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ),
  ( '01.002', 'I', 'C', 289, 69, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ),
  ( '01.002', 'I', 'D', 325, 78, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 );
INSERT INTO bvcom_ret ( rCis, rDas, Por, Dop, Alt, Pot, Hra, Hrb, Hrc, Hrd, Cia, Cib, Cic, Cid, Wap ) VALUES
  ( '01.002', 'I', 1, '', 0, 'voda', 19, 19, 19, 23, 19, 19, 19, 23, 1 ),
  ( '01.002', 'I', 2, '', 0, 'citróny', 1.8, 1.8, 1.8, 2, 0.7, 0.7, 0.7, 0.8, 0 ),
  ( '01.002', 'I', 3, '', 0, 'cukor kryštálový', 1.6, 1.6, 1.6, 1.8, 1.6, 1.6, 1.6, 1.8, 0 );
INSERT INTO bvcom_rec ( rCis, rDas, rNaz, Hma, Hmb, Hmc, Hmd, Mer, War, Vyr ) VALUES
  ( '01.025', 'I', 'Stolová voda', '200', '200', '200', '250', 'g', 1, '' );
INSERT INTO bvcom_ree ( rCis, rDas, Vek, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES
  ( '01.025', 'I', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ),
  ( '01.025', 'I', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ),
  ( '01.025', 'I', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ),
  ( '01.025', 'I', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 );
INSERT INTO bvcom_ret ( rCis, rDas, Por, Dop, Alt, Pot, Hra, Hrb, Hrc, Hrd, Cia, Cib, Cic, Cid, Wap ) VALUES
  ( '01.025', 'I', 1, '', 0, 'voda', 20, 20, 20, 25, 20, 20, 20, 25, 1 );
INSERT INTO bvcom_rec ( rCis, rDas, rNaz, Hma, Hmb, Hmc, Hmd, Mer, War, Vyr ) VALUES
  ( '16.054', 'I', 'Receptúra 16.054 (ukážka)', '150', '180', '200', '250', 'g', 0, '' );
INSERT INTO bvcom_ree ( rCis, rDas, Vek, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES
  ( '16.054', 'I', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ),
  ( '16.054', 'I', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ),
  ( '16.054', 'I', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ),
  ( '16.054', 'I', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 );
INSERT INTO bvcom_ret ( rCis, rDas, Por, Dop, Alt, Pot, Hra, Hrb, Hrc, Hrd, Cia, Cib, Cic, Cid, Wap ) VALUES
  ( '16.054', 'I', 1, '', 0, 'vajcia', 8, 10, 12, 14, 0.4, 0.5, 0.6, 0.7, 0 );
INSERT INTO bvcom_rec ( rCis, rDas, rNaz, Hma, Hmb, Hmc, Hmd, Mer, War, Vyr ) VALUES
  ( '23.001', 'I', 'Receptúra 23.001 (ukážka)', '1', '1', '1', '-', 'ks', 0, '' );
INSERT INTO bvcom_ree ( rCis, rDas, Vek, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15 ) VALUES
  ( '23.001', 'I', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ),
  ( '23.001', 'I', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 ),
  ( '23.001', 'I', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 );
INSERT INTO bvcom_ret ( rCis, rDas, Por, Dop, Alt, Pot, Hra, Hrb, Hrc, Hrd, Cia, Cib, Cic, Cid, Wap ) VALUES
  ( '23.001', 'I', 1, '', 0, 'pečivo (ukážka)', 100, 100, 100, 0, 100, 100, 100, 0, 0 );
