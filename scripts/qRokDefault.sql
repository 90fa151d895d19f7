// IMPLICITY
// brvn_3i_ico-rok_implicit
IF ( SELECT COUNT(*) FROM LinkIco.cis_obd WHERE Obd = :nObd ) <= 0 THEN
  INSERT INTO LinkIco.cis_obd ( Obd, Zod, Ku1, Ku2, PocZia, PocDos ) VALUES ( :nObd, '''', '''', '''', 0, 0 );
END IF;

IF ( SELECT COUNT(*) FROM cis_rok ) <= 0 THEN
  INSERT INTO cis_rok ( Rok, Roz, UpdateRec, Ini ) VALUES ( :nRok, :Roz, '', '[OPTIONS]' );
END IF;

IF ( SELECT COUNT(*) FROM cis_kat ) <= 0 AND ( SELECT COUNT(*) FROM cis_kav ) <= 0 THEN
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '01', 'Vajcia', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '02', 'Zemiaky', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '03', 'Čerstvá zelenina', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '04', 'Ovocie', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '05', 'Tropické ovocie', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '06', 'Spracované ovocie', 'konzervy, kompóty, lekváry, ...' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '07', 'Strukoviny', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '08', 'Mäsové výrobky', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '09', 'Bravčové mäso', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '10', 'Hovädzie mäso', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '11', 'Hydina', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '12', 'Mrazené ryby', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '13', 'Konzervy ryby', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '14', 'Mrazená a konzervovaná zelen.', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '15', 'Oleje, tuky rastlinné, živoč.', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '16', 'Mlieko', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '17', 'Mliečne výrobky', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '18', 'Suché potraviny', 'múka, ryža, pudingy, škrob, ...' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '19', 'Pekárenský tovar, cukrár.výr.', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '20', 'Rôzne potravinárske výrobky', 'cukor, med, kakao, cestoviny, čaj, koreniny a pochutiny, ocot, ...' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '21', 'Minerálne vody', '' );
  INSERT INTO cis_kat ( KatCis, KatNaz, KatPop ) VALUES ( '22', 'Ovocné šťavy', '' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '01', '03142500-3', 'Vajcia' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '02', '03212100-1', 'Zemiaky' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '03', '03221000-6', 'Zelenina' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '04', '03222000-3', 'Ovocie a orechy' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '05', '03222110-7', 'Tropické ovocie' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '06', '15330000-0', 'Spracované ovocie a zelenina' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '07', '03212220-8', 'Strukoviny' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '08', '15130000-8', 'Mäsové výrobky' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '09', '15113000-3', 'Bravčové mäso' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '10', '15111100-0', 'Hovädzie mäso' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '11', '15112000-6', 'Hydina' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '12', '15220000-6', 'Mrazené ryby, rybie filé a ostatné rybie mäso' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '13', '15200000-0', 'Spracované a konzervované ryby' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '14', '15331000-7', 'Spracovaná zelenina' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '15', '15400000-2', 'Živočíšne, alebo rastlinné oleje a tuky' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '16', '15510000-6', 'Mlieko a smotana' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '17', '15500000-3', 'Mliečne výrobky' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '18', '03211300-6', 'Ryža' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '18', '15612000-1', 'Obilná, alebo rastlinná múka a príbuzné výrobky' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '19', '15810000-9', 'Pekársky tovar, čerstvé pečivo a cukrárske výrobky' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '20', '15612000-1', 'Obilná, alebo rastlinná múka a príbuzné výrobky' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '20', '15830000-5', 'Cukor a jemu príbuzné výrobky' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '20', '15840000-8', 'Kakao, čokoláda a cukrovinky' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '20', '15870000-7', 'Koreniny a chuťové prísady' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '21', '15981000-8', 'Minerálne vody' );
  INSERT INTO cis_kav ( KatCis, CpvCis, CpvNaz ) VALUES ( '22', '15321000-4', 'Ovocné šťavy' );
END IF;

IF ( SELECT COUNT(*) FROM cis_poh ) <= 0 THEN
  INSERT INTO cis_poh ( PohCis, PohNaz ) VALUES ( '01', 'Príjemka' );
  INSERT INTO cis_poh ( PohCis, PohNaz ) VALUES ( '51', 'Výdajka' );
END IF;

IF ( SELECT COUNT(*) FROM cis_odo ) <= 0 THEN
  INSERT INTO cis_odo ( OdoCis, OdoNaz ) VALUES ( '01', 'Kuchyňa' );
END IF;
