// The table component: a dictionary table (through a dictionary connection) or a free table
// (by directory and file name, through a directory connection or DatabaseName), opened as an
// engine cursor. Navigation follows the current index; IndexName "ADS_DEFAULT" selects the
// table's default index, "" natural order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/cursor.h"
#include "engine/components/ads_connection.h"
#include "engine/components/ads_field.h"
#include "engine/components/ads_types.h"

namespace engine {
struct FreeTableRef;  // engine/dbf/free_tables.h
}  // namespace engine

class TAdsTable : public TAdsDataSet, private TFieldOwner {
 public:
  explicit TAdsTable(TAdsConnection* connection = nullptr) : AdsConnection(connection) {}
  ~TAdsTable() override;
  TAdsTable(const TAdsTable&) = delete;
  TAdsTable& operator=(const TAdsTable&) = delete;

  // --- settings, read when the table opens
  TAdsConnection* AdsConnection = nullptr;
  std::string DatabaseName;  // directory of a free table when there is no connection
  std::string TableName;     // "cis_obd", or a free table's file name ("k118cale.dbf")
  TAdsTableTypes TableType = ttAdsADT;
  TAdsTableOptions AdsTableOptions;
  bool Exclusive = false;
  TAdsIndexCollationMismatchOption IndexCollationMismatch = icmError;
  // The fields CreateTable creates; filled with the table's own fields when it opens.
  TFieldDefs FieldDefs;

  // --- opening
  void Open();
  void Close() override;
  bool Active() const { return cursor_ != nullptr; }
  void SetActive(bool on) { on ? Open() : Close(); }
  TDataSetState State() const;
  // The directory that holds the table, without a trailing "/".
  std::string DatabasePath() const;

  // --- navigation
  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const;
  bool Bof() const;
  int RecordCount();

  // --- fields
  int FieldCount() const { return fields_.Count(); }
  TField& Fields(int i) { return fields_[i]; }
  TField& FieldByName(const std::string& name);
  TField* FindField(const std::string& name) { return fields_.Find(name); }

  // --- changes
  void Append();
  void Insert() { Append(); }
  void Edit();
  void Post();
  void Cancel();
  void Delete();

  // --- indexes
  std::string IndexName() const { return indexName_; }
  void SetIndexName(const std::string& name);
  int IndexFieldCount() const;
  TField& IndexFields(int i);
  bool AdsIsIndexUnique() const;
  bool FindKey(const std::vector<engine::Value>& key);
  // SetKey starts a key search: values assigned to index fields until GotoKey form the key.
  void SetKey();
  bool GotoKey();
  // Rebuilds every index of the table (open it exclusively first).
  void AdsReindex();

  // --- structure
  // Creates the table from FieldDefs (in the dictionary, or as a free table file).
  void CreateTable();
  // Deletes the table (closed) with its files.
  void DeleteTable();

  // The engine cursor; nullptr when closed.
  engine::Cursor* Handle() const { return cursor_.get(); }

 private:
  engine::Value fieldValue(int index) const override;
  void setFieldValue(int index, engine::Value v) override;
  engine::Cursor& require() const;
  bool isDictionaryTable() const;
  engine::FreeTableRef freeRef() const;
  std::string baseName() const;
  void applyIndex();

  std::unique_ptr<engine::Cursor> cursor_;
  TAdsConnection* openedOn_ = nullptr;
  TFields fields_;
  std::string indexName_;
  bool settingKey_ = false;
  std::vector<engine::Value> keyBuffer_;
  std::vector<bool> keyAssigned_;
};
