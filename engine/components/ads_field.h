// Fields of a table or query: a field's value as a variant (engine::Value) and as text, and the
// field definitions from which CreateTable builds a table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/schema.h"
#include "engine/base/value.h"

// Where a field's value lives: the table or query that owns the field.
class TFieldOwner {
 public:
  virtual ~TFieldOwner() = default;
  virtual engine::Value fieldValue(int index) const = 0;
  // Takes the value over: a text the caller built is not copied again on its way to the
  // pending record.
  virtual void setFieldValue(int index, engine::Value v) = 0;
};

class TField {
 public:
  TField(TFieldOwner& owner, int index, engine::FieldDef def)
      : owner_(&owner), index_(index), def_(std::move(def)) {}

  const std::string& FieldName() const { return def_.name; }
  // Position in the field list, from 0; FieldNo counts from 1.
  int Index() const { return index_; }
  int FieldNo() const { return index_ + 1; }
  engine::FieldType DataType() const { return def_.type; }
  int Size() const { return def_.length; }
  const engine::FieldDef& Def() const { return def_; }

  engine::Value Value() const { return owner_->fieldValue(index_); }
  void SetValue(engine::Value v) { owner_->setFieldValue(index_, std::move(v)); }
  bool IsNull() const { return engine::isNull(Value()); }
  void Clear() { SetValue(engine::Value{}); }

  // Text by the field's type: numbers with their decimals, dates in the settings' date
  // format, logical values as "True"/"False", null as "".
  std::string AsString() const;
  void SetAsString(const std::string& text);
  std::int64_t AsInteger() const;
  void SetAsInteger(std::int64_t v) { SetValue(engine::Value{v}); }
  double AsFloat() const;
  void SetAsFloat(double v) { SetValue(engine::Value{v}); }
  bool AsBoolean() const;
  void SetAsBoolean(bool v) { SetValue(engine::Value{std::int64_t{v ? 1 : 0}}); }

 private:
  TFieldOwner* owner_;
  int index_;
  engine::FieldDef def_;
};

using TFieldDef = engine::FieldDef;

class TFieldDefs {
 public:
  void Clear() { defs_.clear(); }
  // size: characters of text, width of a Numeric; precision: its decimals.
  void Add(const std::string& name, engine::FieldType type, int size = 0, bool required = false,
           int precision = 0) {
    defs_.push_back({name, type, size, precision, !required, {}});
  }
  void Assign(const std::vector<engine::FieldDef>& defs) { defs_ = defs; }
  int Count() const { return static_cast<int>(defs_.size()); }
  const TFieldDef& Items(int i) const { return defs_.at(static_cast<std::size_t>(i)); }
  const std::vector<engine::FieldDef>& All() const { return defs_; }

 private:
  std::vector<engine::FieldDef> defs_;
};

// The fields of an open data set, by position and by name.
class TFields {
 public:
  void Reset(TFieldOwner& owner, const std::vector<engine::FieldDef>& defs);
  void Clear() { fields_.clear(); }
  int Count() const { return static_cast<int>(fields_.size()); }
  TField& operator[](int i);
  // nullptr when there is none (names compared without regard to case).
  TField* Find(const std::string& name);
  // Throws engine::Error naming the field when there is none.
  TField& ByName(const std::string& name, const std::string& owner);

 private:
  std::vector<std::unique_ptr<TField>> fields_;
};
