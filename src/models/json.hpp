#pragma once

// JSON exactly as records need it: a document that keeps every member of an
// object in written order (duplicates included, so readers can refuse them),
// integers apart from floats, and a compact writer with fixed escaping and
// shortest float form.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.hpp"

namespace models::json {

struct Member;

struct Value {
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;  // written order, duplicates kept
  // Non-negative integers are held as uint64_t, negative ones as int64_t.
  using Data = std::variant<std::nullptr_t, bool, int64_t, uint64_t, double, std::string, Array, Object>;
  Data data;

  // Defined below Member: clang instantiates the variant's members where the
  // constructors are defined, and Member must be complete by then.
  Value();
  Value(std::nullptr_t);
  Value(bool b);
  Value(int64_t i);
  Value(int i);
  Value(uint64_t u);
  Value(uint32_t u);
  Value(double d);
  Value(std::string s);
  Value(const char* s);
  Value(Array a);
  Value(Object o);

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(data); }
  bool is_bool() const { return std::holds_alternative<bool>(data); }
  bool is_integer() const { return std::holds_alternative<int64_t>(data) || std::holds_alternative<uint64_t>(data); }
  bool is_float() const { return std::holds_alternative<double>(data); }
  bool is_number() const { return is_integer() || is_float(); }
  bool is_string() const { return std::holds_alternative<std::string>(data); }
  bool is_array() const { return std::holds_alternative<Array>(data); }
  bool is_object() const { return std::holds_alternative<Object>(data); }

  const Array* array() const { return std::get_if<Array>(&data); }
  const Object* object() const { return std::get_if<Object>(&data); }
  const std::string* string() const { return std::get_if<std::string>(&data); }
  // The last member with this key (how a parsed argument object reads), or null.
  const Value* find(std::string_view key) const;
};

struct Member {
  std::string key;
  Value value;
};

inline Value::Value() : data(nullptr) {}
inline Value::Value(std::nullptr_t) : data(nullptr) {}
inline Value::Value(bool b) : data(b) {}
inline Value::Value(int64_t i) : data(i < 0 ? Data(i) : Data(static_cast<uint64_t>(i))) {}
inline Value::Value(int i) : Value(static_cast<int64_t>(i)) {}
inline Value::Value(uint64_t u) : data(u) {}
inline Value::Value(uint32_t u) : data(static_cast<uint64_t>(u)) {}
inline Value::Value(double d) : data(d) {}
inline Value::Value(std::string s) : data(std::move(s)) {}
inline Value::Value(const char* s) : data(std::string(s)) {}
inline Value::Value(Array a) : data(std::move(a)) {}
inline Value::Value(Object o) : data(std::move(o)) {}

// Deepest nesting of arrays and objects a document may have.
inline constexpr std::size_t kMaxDepth = 128;

// Strict JSON text (RFC 8259, UTF-8) to a document; nothing but white space
// may follow the value. Non-finite numbers and nesting beyond kMaxDepth are
// refused. The error text describes the fault.
base::Result<Value> parse(std::string_view text);
// A value already parsed by nlohmann (objects come in its key order there).
base::Result<Value> from_nlohmann(const nlohmann::json& value);
base::Result<Value> from_nlohmann(const nlohmann::ordered_json& value);

// ---- Error texts of the record readers ----
// How every error text names a found value: its kind, with the value as shown
// ("null", "boolean `true`", "integer `5`", "floating point `1.5`",
// "string \"abc\"", "sequence", "map", "byte array"). The record readers and the
// argument readers show values their own way (see describe_json_value), the
// words around them are these.
enum class Found { null, boolean, integer, floating_point, string, sequence, map, byte_array };
std::string name_found(Found kind, std::string_view shown = {});

// A document value as the messages name it; strings shown whole, as JSON.
std::string describe(const Value& value);
std::string invalid_type(const Value& found, std::string_view expected);    // "invalid type: {}, expected {}"
std::string invalid_value(const Value& found, std::string_view expected);   // "invalid value: {}, expected {}"
std::string invalid_length(std::size_t length, std::string_view expected);  // "invalid length {}, expected {}"
std::string missing_field(std::string_view field);                          // "missing field `{}`"
std::string duplicate_field(std::string_view field);                        // "duplicate field `{}`"

// ---- Scalar readers (expected parts: "a string", "a boolean", "f64", "i64", "i32", "u32", "u64") ----
base::Result<std::string> read_string(const Value& value);
base::Result<std::optional<std::string>> read_optional_string(const Value& value);  // null -> nullopt
base::Result<bool> read_bool(const Value& value);
base::Result<double> read_f64(const Value& value);  // any number; integers as the equal float
base::Result<std::optional<double>> read_optional_f64(const Value& value);
base::Result<int64_t> read_i64(const Value& value);
base::Result<int32_t> read_i32(const Value& value);
base::Result<uint32_t> read_u32(const Value& value);
base::Result<std::optional<uint32_t>> read_optional_u32(const Value& value);
base::Result<uint64_t> read_u64(const Value& value);
base::Result<std::vector<std::string>> read_string_list(const Value& value);  // "a sequence" of strings

// ---- Record reading ----
struct FieldReader {
  std::string_view key;
  bool required = true;
  // Reads the value into the record under construction; error text on failure.
  std::function<base::Status(const Value&)> read;
};

// A FieldReader::read that stores what `reader` parses into `target`.
template <class T, class Reader>
std::function<base::Status(const Value&)> into(T& target, Reader reader) {
  return [&target, reader](const Value& v) -> base::Status {
    auto r = TRY(reader(v));
    target = std::move(r);
    return {};
  };
}

template <class T, class Reader>
FieldReader field(std::string_view key, bool required, T& target, Reader reader) {
  return FieldReader{key, required, into(target, reader)};
}

enum class KeyOrder {
  // Members in written order; a repeated field key fails with duplicate_field.
  as_written,
  // As an argument object parsed into a map holds them: the last value of a
  // repeated key wins, keys visited in byte order.
  sorted_last_wins,
};

// Reads a record named `struct_name` (e.g. "AppConfig") from an object or from
// an array holding every field by position:
// - other values: invalid type, expected "struct {name}";
// - object: unknown keys skipped with their values; each known key's value read
//   as it is met (first error wins); then the first missing required field in
//   field order fails; absent optional fields are left as the record had them;
// - array: element i is field i; fewer than fields.size() elements fail with
//   "invalid length {n}, expected struct {name} with {count} elements" and more
//   with "invalid length {n}, expected fewer elements in array".
base::Status read_struct(const Value& value, std::string_view struct_name, std::span<const FieldReader> fields,
                         KeyOrder order = KeyOrder::as_written);

// ---- Writing: compact, no spaces ----
// JSON string: \" and \\ escaped, control bytes as \b \t \n \f \r or \u00xx
// (lower-case hex), everything else unchanged; ill-formed UTF-8 becomes U+FFFD.
void write_string(std::string& out, std::string_view s);
void write_bool(std::string& out, bool b);
void write_null(std::string& out);
void write_i64(std::string& out, int64_t i);
void write_u64(std::string& out, uint64_t u);
// Shortest text that reads back to the same double, with a fraction where the
// plain form is used ("1.0", "0.35", "1e21", "1.5e-7"); NaN and infinities as null.
void write_f64(std::string& out, double d);
std::string format_f64(double d);
// Any document (members in their order), compact.
void write_value(std::string& out, const Value& value);
std::string dump(const Value& value);

// Writes one object member by member: `{"a":1,"b":"x"}`.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  // Writes the separator and `"key":`; the caller then writes the value into out().
  std::string& key(std::string_view k);
  ObjectWriter& string(std::string_view k, std::string_view v);
  ObjectWriter& optional_string(std::string_view k, const std::optional<std::string>& v);
  ObjectWriter& boolean(std::string_view k, bool v);
  ObjectWriter& i64(std::string_view k, int64_t v);
  ObjectWriter& u64(std::string_view k, uint64_t v);
  ObjectWriter& f64(std::string_view k, double v);
  ObjectWriter& null(std::string_view k);
  std::string& out() { return out_; }
  void close() { out_ += '}'; }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace models::json
