// The dictionary store through its C++ API: creation and login, properties, tables with their
// write rules, indexes, table files following transactions, opening checks, collations.
#include <gtest/gtest.h>

#include <sodium.h>
#include <sys/stat.h>

#include "engine/store/dictionary.h"
#include "engine/store/passwords.h"
#include "engine/store/sqlite.h"
#include "engine/tests/test_support.h"

namespace engine {
namespace {

using store::Dictionary;
using testing::errorCode;

// Fixture for tests that work on one dictionary file in the test's own directory. Many of them
// close the dictionary and open it again to see what the file itself kept.
class DictionaryTest : public testing::EngineTest {
 protected:
  // Neither `org` nor `ROK-2018` is made by the fixture here, so creating the dictionary has to
  // make both.
  std::filesystem::path file() const { return dir.path() / "org" / "ROK-2018" / "bvicorok.add"; }

  // Returns the dictionary opened as its administrator. Creating and opening are separate steps,
  // so this also passes through a real login.
  std::unique_ptr<Dictionary> createAndOpen() {
    Dictionary::create(file(), "Heslo-9062", false);
    return Dictionary::open(file(), "AdsSys", "Heslo-9062");
  }

  // The order of the fields matters: tests insert rows by position and read KatCis as value 0. Cen
  // is Numeric(6, 2), whose width limits the values used in the row check test.
  static TableDef sample() {
    TableDef t;
    t.name = "cis_kat";
    t.fields = {{"KatCis", FieldType::Char, 5, 0, true, {}},
                {"KatNaz", FieldType::CIChar, 10, 0, true, {}},
                {"Poc", FieldType::Short, 0, 0, true, {}},
                {"Cen", FieldType::Numeric, 6, 2, true, {}}};
    return t;
  }

  // The table name is joined into the SQL as it stands, so pass only plain names.
  static std::int64_t count(Dictionary& d, const std::string& table) {
    store::Statement s(d.db(), "SELECT count(*) FROM " + table);
    s.step();
    return s.columnInt(0);
  }

  // Gives the first column of the first row, or a null Value when there is no row, so a null
  // result alone does not prove that a row exists.
  static Value single(Dictionary& d, const std::string& sql) {
    store::Statement s(d.db(), sql);
    return s.step() ? s.column(0) : Value{};
  }
};

TEST_F(DictionaryTest, CreatesMissingDirectoriesAndRefusesAnExistingFile) {
  Dictionary::create(file(), "Heslo-9062", false);
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_EQ(code::DictionaryExists,
            errorCode([&] { Dictionary::create(file(), "Heslo-9062", false); }));
  // Asking for encryption is refused before anything is left on disk, as the check for the missing
  // file shows.
  EXPECT_EQ(code::Unsupported,
            errorCode([&] { Dictionary::create(dir.path() / "enc.add", "x", true); }));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "enc.add"));
}

// Covers wrong password, unknown user, the rights of an ordinary user and, last, a search of the
// raw bytes of the files for both passwords.
TEST_F(DictionaryTest, LoginNeedsTheRightUserAndPasswordWhichNoFileHoldsInTheClear) {
  auto d = createAndOpen();
  d->createUser("public", "tamrok-secret", "");
  d.reset();
  EXPECT_EQ(code::LoginFailed, errorCode([&] { Dictionary::open(file(), "AdsSys", "9063"); }));
  EXPECT_EQ(code::LoginFailed, errorCode([&] { Dictionary::open(file(), "nobody", "Heslo-9062"); }));
  // The user name is matched without regard to case; the dictionary was opened as AdsSys before.
  EXPECT_NO_THROW(Dictionary::open(file(), "adssys", "Heslo-9062"));
  auto pub = Dictionary::open(file(), "public", "tamrok-secret");
  EXPECT_FALSE(pub->isAdministrator());
  // A login that succeeds is not enough to create tables: that is kept for the administrator.
  EXPECT_EQ(code::AccessDenied, errorCode([&] { pub->createTable(sample()); }));
  pub.reset();
  // Walks the whole test directory rather than the dictionary file alone, so a password left in a
  // side file would be found too.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = testing::readFile(entry.path());
    EXPECT_EQ(std::string::npos, bytes.find("Heslo-9062")) << entry.path();
    EXPECT_EQ(std::string::npos, bytes.find("tamrok-secret")) << entry.path();
  }
}

// With the limit at 2, walks one user into the lock and compares the complete answers with the one
// an unknown name gets.
TEST_F(DictionaryTest, UserIsLockedAfterMaxFailedAttempts) {
  auto d = createAndOpen();
  d->modifyDatabase("Max_Failed_Attempts", "2");
  d->createUser("public", "tamrok", "");
  d.reset();
  // Until the right password is given, a locked user is answered as an unknown name is: the
  // code and message must not tell anyone which names exist.
  auto answer = [&](const char* user, const char* password) {
    // Code and message are joined into one text, so a single comparison covers everything a caller
    // could see.
    std::string message;
    int code = errorCode([&] { Dictionary::open(file(), user, password); }, &message);
    return std::to_string(code) + " " + message;
  };
  // Taken first as the yardstick. The later answers for "public" must equal it exactly, which also
  // means the message cannot repeat the name that was tried.
  const std::string unknown = answer("nikto", "bad");
  // The codes have four digits, so the first four characters are the code.
  EXPECT_EQ(std::to_string(code::LoginFailed), unknown.substr(0, 4)) << unknown;
  EXPECT_EQ(unknown, answer("public", "bad"));
  EXPECT_EQ(unknown, answer("public", "bad"));  // the second failure locks the user
  EXPECT_EQ(unknown, answer("public", "bad"));
  // Locked: the right password is told of the lock, and still refused for now.
  EXPECT_EQ(code::UserLocked, errorCode([&] { Dictionary::open(file(), "public", "tamrok"); }));
  // Other users are not affected, and a good login resets the count.
  EXPECT_EQ(code::LoginFailed, errorCode([&] { Dictionary::open(file(), "AdsSys", "bad"); }));
  // The failures just before and just after this login would add up to the limit of 2 if the login
  // did not reset the count.
  EXPECT_NO_THROW(Dictionary::open(file(), "AdsSys", "Heslo-9062"));
  EXPECT_EQ(code::LoginFailed, errorCode([&] { Dictionary::open(file(), "AdsSys", "bad"); }));
  EXPECT_NO_THROW(Dictionary::open(file(), "AdsSys", "Heslo-9062"));
}

// The text set as Logins_Disabled_Msg must reach the refused user inside the error message, while
// the administrator can still get in to enable logins again.
TEST_F(DictionaryTest, DisabledLoginsKeepOutEveryoneButTheAdministrator) {
  auto d = createAndOpen();
  d->createUser("public", "tamrok", "");
  d->modifyDatabase("Logins_Disabled", "True");
  d->modifyDatabase("Logins_Disabled_Msg", "Reindexacia");
  d.reset();
  std::string message;
  EXPECT_EQ(code::LoginsDisabled,
            errorCode([&] { Dictionary::open(file(), "public", "tamrok"); }, &message));
  EXPECT_NE(std::string::npos, message.find("Reindexacia")) << message;
  EXPECT_NO_THROW(Dictionary::open(file(), "AdsSys", "Heslo-9062"));
}

// Checks a new dictionary's defaults, then unknown names and unusable values, then the one
// property that changes a login instead of storing a readable value.
TEST_F(DictionaryTest, PropertiesAreCheckedAndTheAdminPasswordChangesTheLogin) {
  auto d = createAndOpen();
  EXPECT_EQ("5", d->property("Max_Failed_Attempts"));
  EXPECT_EQ(".\\", d->property("Default_Table_Path"));
  // Set as "comment" and read as "Comment": property names ignore case.
  d->modifyDatabase("comment", "Rok 2018");
  EXPECT_EQ("Rok 2018", d->property("Comment"));
  struct Case {
    const char* name;
    const char* value;
    int code;
  } cases[] = {{"No_Such_Property", "1", code::InvalidProperty},
               {"Log_In_Required", "maybe", code::InvalidProperty},
               {"Max_Failed_Attempts", "five", code::InvalidProperty},
               {"Encrypt_New_Table", "True", code::Unsupported},
               {"ADMIN_PASSWORD", "", code::InvalidProperty}};
  for (const Case& c : cases)
    EXPECT_EQ(c.code, errorCode([&] { d->modifyDatabase(c.name, c.value); })) << c.name;
  d->modifyDatabase("ADMIN_PASSWORD", "nove-heslo");
  // The password cannot be read back as a property; it shows as empty even right after it was set.
  EXPECT_EQ("", d->property("ADMIN_PASSWORD"));
  d.reset();
  EXPECT_EQ(code::LoginFailed, errorCode([&] { Dictionary::open(file(), "AdsSys", "Heslo-9062"); }));
  EXPECT_NO_THROW(Dictionary::open(file(), "AdsSys", "nove-heslo"));
}

// A pair of hash and password proven once is not run through Argon2id again; a wrong password
// never counts as proven, and a hash made elsewhere is proven only by a real verification.
TEST_F(DictionaryTest, PasswordPairsProvenOnceAreKnownAndWrongOnesNever) {
  // Hashing a password already proves the pair, so no verification is needed before it counts as
  // known.
  const std::string own = store::hashPassword("Heslo-1");
  EXPECT_TRUE(store::passwordKnownToMatch(own, "Heslo-1"));
  EXPECT_FALSE(store::passwordKnownToMatch(own, "Heslo-2"));
  EXPECT_FALSE(store::verifyPassword(own, "Heslo-2"));
  // Asked again after the failed verification, to show that a failure is not remembered as a
  // match.
  EXPECT_FALSE(store::passwordKnownToMatch(own, "Heslo-2"));

  // Made by calling libsodium directly, so the store has never seen this pair. The array size
  // includes the terminating zero.
  char foreign[crypto_pwhash_STRBYTES];
  // The length 7 is that of the password without its terminator. The smallest cost limits keep the
  // test quick.
  ASSERT_EQ(0, crypto_pwhash_str(foreign, "Heslo-3", 7, crypto_pwhash_OPSLIMIT_MIN,
                                 crypto_pwhash_MEMLIMIT_MIN));
  EXPECT_FALSE(store::passwordKnownToMatch(foreign, "Heslo-3"));
  // Tries the password without its last character, so a comparison that stopped at the shorter
  // text would be caught.
  EXPECT_FALSE(store::verifyPassword(foreign, "Heslo-"));
  EXPECT_TRUE(store::verifyPassword(foreign, "Heslo-3"));
  // Only the successful verification on the line before turned this pair from unknown to known.
  EXPECT_TRUE(store::passwordKnownToMatch(foreign, "Heslo-3"));
}

// An unknown user name spends a verification against the administrator's hash, and that
// verification learns nothing: had it remembered a match, the next unknown name tried with
// the administrator's password would be answered without Argon2id, faster than any other
// refusal, and tell that password without counting toward anyone's lockout.
TEST_F(DictionaryTest, AnUnknownNameProvesNoPasswordOfTheAdministrator) {
  // Only the file is wanted: the dictionary is closed at once so that plain SQLite can edit it
  // below.
  createAndOpen().reset();
  char foreign[crypto_pwhash_STRBYTES];
  ASSERT_EQ(0, crypto_pwhash_str(foreign, "Heslo-F", 7, crypto_pwhash_OPSLIMIT_MIN,
                                 crypto_pwhash_MEMLIMIT_MIN));
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(file().c_str(), &db));
    {
      // Finalized before the close: a connection with a live statement is not closed.
      store::Statement set(db, "UPDATE _dd_users SET password_hash = ?1 WHERE is_admin = 1");
      // Replaces the administrator's hash with one made outside the store. A hash made by the
      // store would already be known to match and the test could show nothing.
      set.bind(1, Value{std::string(foreign)});
      set.run();
    }
    ASSERT_EQ(SQLITE_OK, sqlite3_close(db));
  }
  EXPECT_EQ(code::LoginFailed, errorCode([&] { Dictionary::open(file(), "nikto", "Heslo-F"); }));
  // Has to come before the good login below, because a successful verification may make the pair
  // known and hide what the unknown name did.
  EXPECT_FALSE(store::passwordKnownToMatch(foreign, "Heslo-F"));
  // Shows that the planted hash really fits the password, so the refusal above was due to the name
  // alone.
  EXPECT_NO_THROW(Dictionary::open(file(), "AdsSys", "Heslo-F"));
}

// A hash made ahead serves the next request for its password, with a salt of its own, and
// only at the cost the settings ask for when it is taken.
TEST_F(DictionaryTest, HashesMadeAheadServeTheirPasswordAtTheCurrentCost) {
  // Cuts the memory part out of the encoded hash: from "$m=65536,t=2,p=1$" it returns "m=65536".
  // This relies on the first comma being the one that ends the memory part.
  const auto memoryOf = [](const std::string& hash) {
    return hash.substr(hash.find("m="), hash.find(',') - hash.find("m="));
  };
  // Two asked for at once, and once more: the hashes under way count.
  store::hashPasswordAhead("Heslo-A", 2);
  store::hashPasswordAhead("Heslo-A", 2);
  // Three hashes are taken one after another. Whether each was ready, under way or made on the
  // spot, the caller gets a valid one, and neighbours must differ because of their salts.
  const std::string first = store::hashPassword("Heslo-A");
  const std::string second = store::hashPassword("Heslo-A");
  const std::string third = store::hashPassword("Heslo-A");
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  for (const std::string& h : {first, second, third}) {
    EXPECT_TRUE(store::passwordKnownToMatch(h, "Heslo-A"));
    // Zero-filled and one byte larger than what is copied, since std::string::copy writes no
    // terminator and libsodium expects one.
    char copy[crypto_pwhash_STRBYTES] = {};
    h.copy(copy, sizeof copy - 1);
    // Checked by libsodium itself as well, so the result does not depend on the store's memory of
    // known pairs.
    EXPECT_EQ(0, crypto_pwhash_str_verify(copy, "Heslo-A", 7));
  }
  EXPECT_FALSE(store::verifyPassword(first, "Heslo-B"));

  // The cost is shared by the whole process, so it is kept here and put back as soon as the
  // costlier hash has been taken.
  const PasswordHashCost cheap = passwordHashCost();
  store::hashPasswordAhead("Heslo-C");
  // From here on the hash made ahead for this password has the wrong cost, and the next request
  // must not be served with it.
  setPasswordHashCost({cheap.opsLimit, cheap.memLimit * 2});
  const std::string costlier = store::hashPassword("Heslo-C");
  setPasswordHashCost(cheap);
  // The limit is in bytes but the hash states KiB, hence the division by 1024: a limit of 8192
  // bytes, doubled, reads as m=16.
  EXPECT_EQ("m=" + std::to_string(cheap.memLimit * 2 / 1024), memoryOf(costlier));
  EXPECT_EQ("m=" + std::to_string(cheap.memLimit / 1024), memoryOf(store::hashPassword("Heslo-C")));
}

// Setting the administrator's password to the one it has keeps the stored hash; another
// password replaces it.
TEST_F(DictionaryTest, TheAdminPasswordSetAgainKeepsItsHash) {
  auto d = createAndOpen();
  // Reads the stored hash anew at each call, so the comparisons see the catalog and not a copy
  // kept by the dictionary.
  const auto hashNow = [&] { return single(*d, "SELECT password_hash FROM _dd_users WHERE is_admin = 1"); };
  const Value created = hashNow();
  d->modifyDatabase("ADMIN_PASSWORD", "Heslo-9062");
  // Equality proves that nothing was hashed again: a new hash of the same password would have a
  // new salt and differ.
  EXPECT_EQ(created, hashNow());
  d->modifyDatabase("ADMIN_PASSWORD", "ine-heslo");
  EXPECT_NE(created, hashNow());
  d.reset();
  EXPECT_NO_THROW(Dictionary::open(file(), "AdsSys", "ine-heslo"));
}

// Below the dialect (which normalises what statements write, normalised_writes_test.cpp) the
// row check takes values only as the fields store them, and names the field of any other.
TEST_F(DictionaryTest, RowCheckTakesValuesAsTheFieldsStoreThemAndRefusesOthersByField) {
  // First come rows that must be accepted, then refusals with their codes and fields, and finally
  // values at the very edge of what fits.
  auto d = createAndOpen();
  d->createTable(sample());
  store::exec(d->db(),
              "INSERT INTO cis_kat VALUES ('abc', 'Xy', 13, 1.01);"
              "INSERT INTO cis_kat VALUES ('b', NULL, -3, 2.68);"
              "INSERT INTO cis_kat VALUES ('c', NULL, 7.0, -1);");
  // The row was written with 7.0 and reads back as the integer 7: a real without a fraction is
  // accepted for a Short field.
  EXPECT_EQ(Value{std::int64_t{7}}, single(*d, "SELECT Poc FROM cis_kat WHERE rowid = 3"));
  // Trailing blanks carry no meaning in comparisons.
  EXPECT_EQ(Value{std::int64_t{1}}, single(*d, "SELECT count(*) FROM cis_kat WHERE KatCis = 'abc  '"));
  store::exec(d->db(), "UPDATE cis_kat SET Cen = 3.14 WHERE KatCis = 'b'");
  EXPECT_EQ(Value{3.14}, single(*d, "SELECT Cen FROM cis_kat WHERE KatCis = 'b'"));

  // The width 6 of Cen counts sign and point: 1000.00 and -100.00 need seven characters and are
  // refused. 1.005 has a third decimal, which is refused here rather than rounded.
  struct Case {
    const char* sql;
    int code;
    const char* field;
  } cases[] = {
      {"INSERT INTO cis_kat (KatCis) VALUES ('abcdef')", code::ValueTooLong, "cis_kat.KatCis"},
      {"INSERT INTO cis_kat (KatNaz) VALUES ('čačačačačač')", code::ValueTooLong, "cis_kat.KatNaz"},
      {"INSERT INTO cis_kat (Poc) VALUES (32768)", code::ValueOutOfRange, "cis_kat.Poc"},
      {"INSERT INTO cis_kat (Poc) VALUES ('x')", code::WrongValueType, "cis_kat.Poc"},
      {"INSERT INTO cis_kat (Cen) VALUES (1000)", code::ValueOutOfRange, "cis_kat.Cen"},
      {"INSERT INTO cis_kat (Cen) VALUES (-100)", code::ValueOutOfRange, "cis_kat.Cen"},
      {"INSERT INTO cis_kat (Cen) VALUES (999.996)", code::ValueOutOfRange, "cis_kat.Cen"},
      {"UPDATE cis_kat SET KatCis = 'toolong'", code::ValueTooLong, "cis_kat.KatCis"},
      // Not as the field stores it: the dialect would have normalised these.
      {"INSERT INTO cis_kat (KatCis) VALUES ('abc   ')", code::WrongValueType, "cis_kat.KatCis"},
      {"UPDATE cis_kat SET KatNaz = 'Xy  '", code::WrongValueType, "cis_kat.KatNaz"},
      {"INSERT INTO cis_kat (Poc) VALUES (12.5)", code::ValueOutOfRange, "cis_kat.Poc"},
      {"UPDATE cis_kat SET Cen = 1.005", code::ValueOutOfRange, "cis_kat.Cen"},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(c.code, errorCode([&] { store::exec(d->db(), c.sql); }, &message)) << c.sql;
    // The message must name table and field together, so that the caller can tell which value of
    // the row was refused.
    EXPECT_NE(std::string::npos, message.find(c.field)) << message;
  }
  // The refused updates had no WHERE clause and so aimed at every row; the first row still has its
  // old name.
  EXPECT_EQ(Value{std::string("Xy")}, single(*d, "SELECT KatNaz FROM cis_kat WHERE rowid = 1"));
  // Text of exactly the width (in characters, not bytes) and edge numbers fit.
  store::exec(d->db(), "INSERT INTO cis_kat VALUES ('abcde', 'čačačačača', 32767, 999.99)");
  // The lower edges: -32768 is the least Short, and -99.99 fills the six characters of Cen with
  // its sign.
  store::exec(d->db(), "INSERT INTO cis_kat VALUES ('x', NULL, -32768, -99.99)");
  // Three rows from the start and the two edge rows; none of the refused inserts left anything
  // behind.
  EXPECT_EQ(5, count(*d, "cis_kat"));
  EXPECT_EQ(Value{999.99}, single(*d, "SELECT Cen FROM cis_kat WHERE KatCis = 'abcde'"));
}

// Index options decide uniqueness: the index made with 2051 is unique and the one made with 2 is
// not, as the definitions read back below confirm.
TEST_F(DictionaryTest, UniqueIndexRefusesEqualKeysWith7057AndChangesNothing) {
  auto d = createAndOpen();
  d->createTable(sample());
  d->createIndex("cis_kat", "cis_kat.adi", "[KATCIS]", "KatCis", "", 2051, 512, "");
  // A key of two fields is written with a semicolon between their names and is kept in that form.
  d->createIndex("cis_kat", "cis_kat.adi", "[KATNAZ_POC]", "KatNaz;Poc", "", 2, 512, "");
  store::exec(d->db(), "INSERT INTO cis_kat VALUES ('abc', 'n', 1, 1)");
  // (that 'abc   ' written through the dialect is the same key: normalised_writes_test.cpp)
  EXPECT_EQ(code::KeyViolation, errorCode([&] {
              store::exec(d->db(), "INSERT INTO cis_kat VALUES ('abc', 'm', 2, 2)");
            }));
  EXPECT_EQ(1, count(*d, "cis_kat"));
  // The surviving row is the first one, with 'n', so the refused insert did not replace it.
  EXPECT_EQ(Value{std::string("n")}, single(*d, "SELECT KatNaz FROM cis_kat"));
  // Non-unique index: equal keys are fine.
  store::exec(d->db(), "INSERT INTO cis_kat VALUES ('x', 'n', 1, 1)");
  // The table is found under a name in other case. Its indexes come in the order of their
  // creation, and their tags have lost the brackets they were declared with.
  TableDef def = d->tableDef("CIS_KAT");
  ASSERT_EQ(2u, def.indexes.size());
  EXPECT_EQ("KATNAZ_POC", def.indexes[1].tag);
  EXPECT_EQ("KatNaz;Poc", def.indexes[1].expression);
  EXPECT_TRUE(def.indexes[0].unique());
  EXPECT_FALSE(def.indexes[1].unique());
  // Refused declarations name what is wrong.
  EXPECT_EQ(code::ObjectNotFound, errorCode([&] {
              d->createIndex("cis_kat", "cis_kat.adi", "[X]", "Nope", "", 2, 512, "");
            }));
  EXPECT_EQ(code::UnusableArgument, errorCode([&] {
              d->createIndex("cis_kat", "other.adi", "[X]", "KatCis", "", 2, 512, "");
            }));
  // Both rows hold 'n' in KatNaz, so a unique index over that field cannot be built on the
  // existing data.
  EXPECT_EQ(code::KeyViolation, errorCode([&] {
              d->createIndex("cis_kat", "cis_kat.adi", "[NAZ]", "KatNaz", "", 2051, 512, "");
            }));
  // None of the three refused declarations left an entry in the catalog.
  EXPECT_EQ(2u, d->tableDef("cis_kat").indexes.size());
}

// The rule is checked on insert, on update and when it is declared over rows that already exist.
TEST_F(DictionaryTest, FieldThatCannotBeNullRefusesNull) {
  auto d = createAndOpen();
  d->createTable(sample());
  // The field is given in lower case and still found. The change takes effect for the statements
  // that follow, without reopening the dictionary.
  d->modifyFieldProperty("cis_kat", "katcis", "Field_Can_Be_Null", "False", "APPEND_FAIL",
                         "cis_katfail");
  // The insert leaves KatCis out, and a field left out counts as null.
  EXPECT_EQ(code::NullNotAllowed,
            errorCode([&] { store::exec(d->db(), "INSERT INTO cis_kat (Poc) VALUES (1)"); }));
  // Besides being accepted, this row leaves KatNaz null, which the last refusal in this test
  // depends on.
  store::exec(d->db(), "INSERT INTO cis_kat (KatCis) VALUES ('a')");
  std::string message;
  EXPECT_EQ(code::NullNotAllowed,
            errorCode([&] { store::exec(d->db(), "UPDATE cis_kat SET KatCis = NULL"); }, &message));
  EXPECT_NE(std::string::npos, message.find("cis_kat.KatCis")) << message;
  EXPECT_FALSE(d->tableDef("cis_kat").fields[0].canBeNull);
  EXPECT_EQ(code::InvalidProperty, errorCode([&] {
              d->modifyFieldProperty("cis_kat", "KatCis", "Field_Default_Value", "x", "", "");
            }));
  // A field holding nulls cannot be made not null; nothing changes.
  EXPECT_EQ(code::NullNotAllowed, errorCode([&] {
              d->modifyFieldProperty("cis_kat", "KatNaz", "Field_Can_Be_Null", "False", "", "");
            }));
  EXPECT_TRUE(d->tableDef("cis_kat").fields[1].canBeNull);
}

// Properties that name an index are checked against the table's own indexes, others against the
// values they allow.
TEST_F(DictionaryTest, TablePropertiesAreCheckedAgainstTheTable) {
  auto d = createAndOpen();
  d->createTable(sample());
  d->createIndex("cis_kat", "cis_kat.adi", "[KATCIS]", "KatCis", "", 2051, 512, "");
  d->createIndex("cis_kat", "cis_kat.adi", "[POC]", "Poc", "", 2, 512, "");
  d->modifyTableProperty("cis_kat", "Table_Primary_Key", "KATCIS", "APPEND_FAIL", "cis_katfail");
  // The index may be named with or without brackets, and the property in any case; the value reads
  // back as the bare tag.
  d->modifyTableProperty("cis_kat", "table_default_index", "[KATCIS]", "APPEND_FAIL", "cis_katfail");
  d->modifyTableProperty("cis_kat", "Table_Memo_Block_Size", "8", "APPEND_FAIL", "cis_katfail");
  EXPECT_EQ("KATCIS", d->tableProperty("cis_kat", "Table_Default_Index"));
  // POC exists but was created as a non-unique index, and a primary key needs a unique one.
  EXPECT_EQ(code::InvalidProperty, errorCode([&] {
              d->modifyTableProperty("cis_kat", "Table_Primary_Key", "POC", "", "");
            }));
  // Here the index does not exist at all, unlike POC above.
  EXPECT_EQ(code::InvalidProperty, errorCode([&] {
              d->modifyTableProperty("cis_kat", "Table_Default_Index", "NOPE", "", "");
            }));
  EXPECT_EQ(code::InvalidProperty, errorCode([&] {
              d->modifyTableProperty("cis_kat", "Table_Auto_Create", "perhaps", "", "");
            }));
  EXPECT_EQ(code::TableNotFound, errorCode([&] {
              d->modifyTableProperty("nope", "Table_Auto_Create", "False", "", "");
            }));
}

// Follows the .adt and .adi files through rollback, commit, a failed index creation and a
// deletion, since SQLite's own rollback does not cover files beside its database.
TEST_F(DictionaryTest, TableFilesFollowTheTransaction) {
  auto d = createAndOpen();
  // The paths can be asked for before the table exists, because they follow from its name.
  auto adt = d->adtPath("cis_kat");
  auto adi = d->adiPath("cis_kat");
  d->beginTransaction();
  d->createTable(sample());
  d->createIndex("cis_kat", "cis_kat.adi", "[KATCIS]", "KatCis", "", 2051, 512, "");
  store::exec(d->db(), "INSERT INTO cis_kat (KatCis) VALUES ('a')");
  // The file is already there before the commit, so a rollback has to remove it again.
  EXPECT_TRUE(std::filesystem::exists(adt));
  // Transactions do not nest: a second begin is refused and the first one stays open for the
  // rollback below.
  EXPECT_EQ(code::TransactionError, errorCode([&] { d->beginTransaction(); }));
  d->rollback();
  EXPECT_FALSE(std::filesystem::exists(adt));
  EXPECT_FALSE(std::filesystem::exists(adi));
  EXPECT_FALSE(d->hasTable("cis_kat"));
  // The rollback ended the transaction, so there is nothing left to commit.
  EXPECT_EQ(code::TransactionError, errorCode([&] { d->commit(); }));

  d->beginTransaction();
  d->createTable(sample());
  d->commit();
  // The content of the .adi while the table has no index, kept for comparison after the failed
  // creation.
  std::string before = testing::readFile(adi);
  // A failing index creation inside a transaction leaves the earlier .adi as it was.
  store::exec(d->db(), "INSERT INTO cis_kat (KatCis) VALUES ('a'); INSERT INTO cis_kat (KatCis) VALUES ('a')");
  d->beginTransaction();
  // The two rows with 'a' written above make the unique index impossible.
  EXPECT_EQ(code::KeyViolation, errorCode([&] {
              d->createIndex("cis_kat", "cis_kat.adi", "[KATCIS]", "KatCis", "", 2051, 512, "");
            }));
  // The failure did not end the transaction: it can still be committed.
  d->commit();
  EXPECT_EQ(before, testing::readFile(adi));
  // Deleting the table removes its files only when that commits.
  d->beginTransaction();
  d->deleteTable("cis_kat");
  // Within the transaction the file has left its place as soon as the table is deleted; the
  // rollback that follows must bring it back.
  EXPECT_FALSE(std::filesystem::exists(adt));
  d->rollback();
  EXPECT_TRUE(std::filesystem::exists(adt));
  EXPECT_TRUE(d->hasTable("cis_kat"));
  // Without an open transaction the deletion is final at once, and both files go with it.
  d->deleteTable("cis_kat");
  EXPECT_FALSE(std::filesystem::exists(adt));
  EXPECT_FALSE(std::filesystem::exists(adi));
}

// Damages the files one way at a time. A missing file and a file that contradicts the catalog have
// different codes.
TEST_F(DictionaryTest, OpeningChecksTheTableFiles) {
  auto d = createAndOpen();
  d->createTable(sample());
  d->createIndex("cis_kat", "cis_kat.adi", "[KATCIS]", "KatCis", "", 2051, 512, "");
  EXPECT_NO_THROW(d->openTable("cis_kat", OpenMode::Shared, CollationMismatch::Error));
  EXPECT_EQ(code::TableNotFound, errorCode([&] {
              d->openTable("cis_nope", OpenMode::Shared, CollationMismatch::Error);
            }));
  // The good content is kept so that the .adi can be put back before the .adt is damaged.
  std::string adiText = testing::readFile(d->adiPath("cis_kat"));
  std::filesystem::remove(d->adiPath("cis_kat"));
  std::string message;
  EXPECT_EQ(code::FileCannotBeOpened, errorCode([&] {
              d->openTable("cis_kat", OpenMode::Shared, CollationMismatch::Error);
            }, &message));
  EXPECT_NE(std::string::npos, message.find("cis_kat.adi")) << message;
  // An .adi that lost a tag disagrees with the catalog.
  std::string noTag = adiText.substr(0, adiText.find("tag\t")) + "end\n";
  // The stream is a temporary, closed at the end of the statement, so the text is on file before
  // the table is opened.
  std::ofstream(d->adiPath("cis_kat")) << noTag;
  EXPECT_EQ(code::TableFilesDisagree, errorCode([&] {
              d->openTable("cis_kat", OpenMode::Shared, CollationMismatch::Error);
            }));
  // With the .adi sound again, only the .adt can cause the next refusal.
  std::ofstream(d->adiPath("cis_kat")) << adiText;
  std::ofstream(d->adtPath("cis_kat")) << "garbage";
  EXPECT_EQ(code::TableFilesDisagree, errorCode([&] {
              d->openTable("cis_kat", OpenMode::Shared, CollationMismatch::Error);
            }));
}

TEST_F(DictionaryTest, ExclusiveOpenWaitsForEveryOtherOpenToClose) {
  auto d = createAndOpen();
  d->createTable(sample());
  // The returned object holds the table open for as long as it lives, so it must be kept in a
  // variable.
  auto shared = d->openTable("cis_kat", OpenMode::Shared, CollationMismatch::Error);
  EXPECT_EQ(code::TableInUse, errorCode([&] {
              d->openTable("cis_kat", OpenMode::Exclusive, CollationMismatch::Error);
            }));
  // Destroying the object is what closes the table; the exclusive open below would be refused
  // without it.
  shared.reset();
  auto exclusive = d->openTable("cis_kat", OpenMode::Exclusive, CollationMismatch::Error);
  EXPECT_EQ(code::TableInUse, errorCode([&] {
              d->openTable("cis_kat", OpenMode::Shared, CollationMismatch::Error);
            }));
  // Deleting is refused too, even though the exclusive open was made through this same dictionary.
  EXPECT_EQ(code::TableInUse, errorCode([&] { d->deleteTable("cis_kat"); }));
}

// Stands in for an upgrade of the collation library: the index is built under one version and
// opened under another.
TEST_F(DictionaryTest, CollationVersionMismatchIsRefusedOrRepaired) {
  // Set before the index is created, because its version is stamped into the .adi at that moment.
  setCollationVersionOverride("test-1");
  auto d = createAndOpen();
  d->createTable(sample());
  d->createIndex("cis_kat", "cis_kat.adi", "[KATCIS]", "KatCis", "", 2051, 512, "");
  EXPECT_NE(std::string::npos, testing::readFile(d->adiPath("cis_kat")).find("test-1"));
  setCollationVersionOverride("test-2");
  std::string message;
  EXPECT_EQ(code::IndexCollationMismatch, errorCode([&] {
              d->openTable("cis_kat", OpenMode::Exclusive, CollationMismatch::Error);
            }, &message));
  // The message names the version found in the file, which tells what the index was built with.
  EXPECT_NE(std::string::npos, message.find("test-1")) << message;
  EXPECT_NO_THROW(d->openTable("cis_kat", OpenMode::Exclusive, CollationMismatch::Reindex));
  EXPECT_NE(std::string::npos, testing::readFile(d->adiPath("cis_kat")).find("test-2"));
  // Opened in the strict mode again: the repair was written to the file, not just applied to that
  // one opening.
  EXPECT_NO_THROW(d->openTable("cis_kat", OpenMode::Exclusive, CollationMismatch::Error));
}

TEST_F(DictionaryTest, ReindexAllRestampsEveryTable) {
  setCollationVersionOverride("test-1");
  auto d = createAndOpen();
  for (const char* name : {"cis_a", "cis_b"}) {
    TableDef t = sample();
    t.name = name;
    // Indexes may come with the table definition and are created together with the table.
    t.indexes = {{"KATCIS", "KatCis", 2051}};
    d->createTable(t);
  }
  store::exec(d->db(), "INSERT INTO cis_a (KatCis) VALUES ('x'); INSERT INTO cis_b (KatCis) VALUES ('y')");
  setCollationVersionOverride("test-2");
  d->reindexAll();
  for (const char* name : {"cis_a", "cis_b"}) {
    // Each table's file must carry the new stamp, not only the first one's.
    EXPECT_NE(std::string::npos, testing::readFile(d->adiPath(name)).find("test-2")) << name;
    EXPECT_NO_THROW(d->openTable(name, OpenMode::Shared, CollationMismatch::Error));
  }
  EXPECT_EQ(1, count(*d, "cis_a"));
  // A second reindex under the same version finds the stamps right: the files are not written
  // again (same inode, where an atomic rewrite would put a new one).
  const auto inode = [&](const char* name) {
    // Zeroed first, so that the fields are defined even if stat fails.
    struct stat st{};
    ::stat(d->adiPath(name).c_str(), &st);
    return st.st_ino;
  };
  const auto before = inode("cis_a");
  d->reindexAll();
  EXPECT_EQ(before, inode("cis_a"));
  // A new version makes the stamps wrong again, so skipping the write depends on the version and
  // not on having reindexed once.
  setCollationVersionOverride("test-3");
  d->reindexAll();
  EXPECT_NE(std::string::npos, testing::readFile(d->adiPath("cis_a")).find("test-3"));
}

// Walks an index in Slovak order, where "ch" is a letter of its own after "h", and then checks
// that keys of a CIChar field ignore case.
TEST_F(DictionaryTest, SlovakOrderAndCaseInsensitiveKeys) {
  auto d = createAndOpen();
  d->createTable(sample());
  // Options 2 make this index non-unique; it serves only for ordering. The one on KatNaz is
  // unique, which the last check needs.
  d->createIndex("cis_kat", "cis_kat.adi", "[KATCIS]", "KatCis", "", 2, 512, "");
  d->createIndex("cis_kat", "cis_kat.adi", "[KATNAZ]", "KatNaz", "", 2051, 512, "");
  const char* words[] = {"d", "ch", "č", "i", "c", "h"};
  int n = 0;
  for (const char* w : words) {
    store::Statement s(d->db(), "INSERT INTO cis_kat (KatCis, KatNaz) VALUES (?, ?)");
    // The names are numbered in order of insertion, n0 for "d" up to n5 for "h", so they do not
    // collide in the unique index.
    s.bindAll({std::string(w), std::string("n") + std::to_string(n++)});
    s.run();
  }
  auto t = d->openTable("cis_kat", OpenMode::Shared, CollationMismatch::Error);
  // Chooses the order before the walk; the rows were inserted in a different one, so the result
  // comes from the index.
  t->setIndex("KATCIS");
  std::string order;
  // Value 0 is KatCis, the first field. Each key is followed by a blank, hence the one at the end
  // of the expected text.
  for (t->first(); !t->eof(); t->next()) order += std::get<std::string>(t->value(0)) + " ";
  EXPECT_EQ("c č d h ch i ", order);
  EXPECT_EQ(code::KeyViolation, errorCode([&] {
              // 'N0' differs from the stored 'n0' only in case and is therefore the same key.
              store::exec(d->db(), "INSERT INTO cis_kat (KatNaz) VALUES ('N0')");
            }));
}

}  // namespace
}  // namespace engine
