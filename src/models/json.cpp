/*
 * Turns JSON text or nlohmann values into a Value tree, reads typed scalars and records out of it,
 * and writes Values and objects back as compact text. Text parsing goes through a SAX builder that
 * keeps every object key, repeats included. Both parse paths refuse non-finite numbers and nesting
 * beyond kMaxDepth. The scalar readers and read_struct build their messages from describe and the
 * invalid_* helpers, so a found value is named the same way everywhere. The writers share
 * write_string's escaping and format_f64's number form, and ObjectWriter appends members to a
 * caller-owned string between its constructor and close().
 */
#include "models/json.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "text/text.hpp"

namespace models::json {

const Value* Value::find(std::string_view key) const {
  const Object* members = object();
  if (!members) return nullptr;
  // Scanning from the end makes a repeated key resolve to its last value: in {"a":1,"a":2},
  // find("a") gives 2.
  for (auto it = members->rbegin(); it != members->rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

// ---------------------------------------------------------------- parsing

namespace {

constexpr std::string_view kTooDeep = "recursion limit exceeded";

// Builds a Value through nlohmann's SAX interface, which reports every object
// key separately, so that repeated keys survive for the readers to refuse.
class DomBuilder {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  bool null() { return place(Value(nullptr)); }
  bool boolean(bool b) { return place(Value(b)); }
  bool number_integer(number_integer_t i) { return place(Value(static_cast<int64_t>(i))); }
  bool number_unsigned(number_unsigned_t u) { return place(Value(static_cast<uint64_t>(u))); }
  // The unused string is the number's source text. A non-finite float is refused here, so a parsed
  // Value never holds infinity or NaN.
  bool number_float(number_float_t d, const string_t&) {
    if (!std::isfinite(d)) return fail("number out of range");
    return place(Value(static_cast<double>(d)));
  }
  bool string(string_t& s) { return place(Value(std::move(s))); }
  bool binary(binary_t&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return open(Value(Value::Object{})); }
  // Each key becomes its own member holding a null placeholder, which the following value event
  // overwrites through slot(). A repeated key therefore yields two members instead of replacing
  // the first.
  bool key(string_t& k) {
    auto& members = std::get<Value::Object>(stack_.back()->data);
    members.push_back(Member{std::move(k), Value()});
    return true;
  }
  bool end_object() {
    // The container already sits in its parent's slot, placed there by open(), so closing only
    // drops the pointer.
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(Value(Value::Array{})); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    std::string_view what = ex.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (!what.empty() && what.front() == '[') {
      if (const auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
    }
    return fail(std::string(what));
  }

  // The finished document; it is complete only when sax_parse returned true.
  Value root;
  // First failure message; empty means the parser failed without one of these callbacks recording
  // a reason.
  std::string error;

 private:
  bool fail(std::string message) {
    // Only the first message is kept, so a later callback cannot replace the reason that stopped
    // the parse.
    if (error.empty()) error = std::move(message);
    return false;
  }
  // Where the next value goes. The ancestors on the stack stay in place: their
  // parent containers grow only after they are closed.
  Value* slot() {
    if (stack_.empty()) return &root;
    Value* top = stack_.back();
    // Inside an array the slot is a new element. Inside an object it is the placeholder that the
    // preceding key() appended.
    if (auto* items = std::get_if<Value::Array>(&top->data)) return &items->emplace_back();
    return &std::get<Value::Object>(top->data).back().value;
  }
  bool place(Value v) {
    *slot() = std::move(v);
    return true;
  }
  bool open(Value container) {
    // The stack counts the containers still open. With kMaxDepth 128, a 129th nested `[` or `{`
    // fails, so 128 levels are accepted.
    if (stack_.size() >= kMaxDepth) return fail(std::string(kTooDeep));
    Value* at = slot();
    *at = std::move(container);
    // The pointer is taken after the container is moved into its slot, so it refers to its final
    // place in the tree.
    stack_.push_back(at);
    return true;
  }
  // Pointers to the open containers, innermost last; each points into its parent's storage.
  std::vector<Value*> stack_;
};

template <class Json>
base::Result<Value> convert(const Json& j, std::size_t depth) {
  using T = nlohmann::detail::value_t;
  // Recursive copy in which `depth` counts the containers above `j`, giving the same 128-level
  // limit as the text parser.
  switch (j.type()) {
    case T::null:
      return Value(nullptr);
    case T::boolean:
      return Value(j.template get<bool>());
    case T::number_integer:
      // The Value int64_t constructor stores a non-negative value as uint64_t, so the rule that
      // only negatives are held as int64_t still holds here.
      return Value(static_cast<int64_t>(j.template get<typename Json::number_integer_t>()));
    case T::number_unsigned:
      return Value(static_cast<uint64_t>(j.template get<typename Json::number_unsigned_t>()));
    case T::number_float: {
      const double d = j.template get<double>();
      // Same finiteness rule as the text parser.
      if (!std::isfinite(d)) return std::unexpected("number out of range");
      return Value(d);
    }
    case T::string:
      return Value(j.template get<std::string>());
    case T::array: {
      if (depth >= kMaxDepth) return std::unexpected(std::string(kTooDeep));
      Value::Array items;
      items.reserve(j.size());
      for (const auto& element : j) {
        auto v = convert(element, depth + 1);
        if (!v) return v;
        items.push_back(std::move(*v));
      }
      return Value(std::move(items));
    }
    case T::object: {
      if (depth >= kMaxDepth) return std::unexpected(std::string(kTooDeep));
      Value::Object members;
      members.reserve(j.size());
      // Members come in the source type's own order. With nlohmann::json that is sorted with one
      // value per key; with ordered_json it is insertion order.
      for (auto it = j.begin(); it != j.end(); ++it) {
        auto v = convert(it.value(), depth + 1);
        if (!v) return v;
        members.push_back(Member{it.key(), std::move(*v)});
      }
      return Value(std::move(members));
    }
    default:
      // Reached for the binary and discarded kinds, which have no JSON form.
      return std::unexpected("value is not JSON");
  }
}

}  // namespace

base::Result<Value> parse(std::string_view text) {
  DomBuilder builder;
  // On failure the builder has already stopped the parse by returning false.
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  // Falls back to a generic text when the parser failed without passing through a callback that
  // records a message.
  if (!ok) return std::unexpected(builder.error.empty() ? std::string("invalid JSON") : builder.error);
  return std::move(builder.root);
}

base::Result<Value> from_nlohmann(const nlohmann::json& value) {
  return convert(value, 0);
}
base::Result<Value> from_nlohmann(const nlohmann::ordered_json& value) {
  return convert(value, 0);
}

// ---------------------------------------------------------------- errors

std::string name_found(Found kind, std::string_view shown) {
  // `shown` is inserted as given; describe passes strings already quoted and escaped, so the
  // result reads `string "abc"`.
  switch (kind) {
    case Found::null:
      return "null";
    case Found::boolean:
      return fmt::format("boolean `{}`", shown);
    case Found::integer:
      return fmt::format("integer `{}`", shown);
    case Found::floating_point:
      return fmt::format("floating point `{}`", shown);
    case Found::string:
      return fmt::format("string {}", shown);
    case Found::sequence:
      return "sequence";
    case Found::map:
      return "map";
    case Found::byte_array:
      return "byte array";
  }
  // Reached only for a value outside the listed enumerators.
  return "unknown value";
}

std::string describe(const Value& value) {
  struct Visitor {
    std::string operator()(std::nullptr_t) const { return name_found(Found::null); }
    std::string operator()(bool b) const { return name_found(Found::boolean, b ? "true" : "false"); }
    std::string operator()(int64_t i) const { return name_found(Found::integer, std::to_string(i)); }
    // Both integer forms are named "integer", so messages do not reveal how the number is stored.
    std::string operator()(uint64_t u) const { return name_found(Found::integer, std::to_string(u)); }
    // Uses the writer's number form: 2.0 shows as `floating point `2.0``, not `2`.
    std::string operator()(double d) const { return name_found(Found::floating_point, format_f64(d)); }
    std::string operator()(const std::string& s) const {
      std::string shown;
      // The string is shown as JSON: a"b appears as "a\"b", and ill-formed UTF-8 appears as
      // U+FFFD.
      write_string(shown, s);
      return name_found(Found::string, shown);
    }
    std::string operator()(const Value::Array&) const { return name_found(Found::sequence); }
    std::string operator()(const Value::Object&) const { return name_found(Found::map); }
  };
  return std::visit(Visitor{}, value.data);
}

std::string invalid_type(const Value& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(found), expected);
}
std::string invalid_value(const Value& found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe(found), expected);
}
std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}
std::string missing_field(std::string_view field) {
  return fmt::format("missing field `{}`", field);
}
std::string duplicate_field(std::string_view field) {
  return fmt::format("duplicate field `{}`", field);
}

// ---------------------------------------------------------------- scalar readers

base::Result<std::string> read_string(const Value& value) {
  if (const auto* s = value.string()) return *s;
  return std::unexpected(invalid_type(value, "a string"));
}

base::Result<std::optional<std::string>> read_optional_string(const Value& value) {
  // Only null counts as absent; any other non-string fails with "a string".
  if (value.is_null()) return std::optional<std::string>();
  auto s = TRY(read_string(value));
  return std::optional<std::string>(std::move(s));
}

base::Result<bool> read_bool(const Value& value) {
  if (const auto* b = std::get_if<bool>(&value.data)) return *b;
  return std::unexpected(invalid_type(value, "a boolean"));
}

base::Result<double> read_f64(const Value& value) {
  if (const auto* d = std::get_if<double>(&value.data)) return *d;
  // Integers are accepted as their nearest double, so 9007199254740993 reads as
  // 9007199254740992.0.
  if (const auto* i = std::get_if<int64_t>(&value.data)) return static_cast<double>(*i);
  if (const auto* u = std::get_if<uint64_t>(&value.data)) return static_cast<double>(*u);
  return std::unexpected(invalid_type(value, "f64"));
}

base::Result<std::optional<double>> read_optional_f64(const Value& value) {
  if (value.is_null()) return std::optional<double>();
  auto d = TRY(read_f64(value));
  return std::optional<double>(d);
}

namespace {

// An integer field: a JSON integer within [lo, hi]; other integers are
// out of range, other values of the wrong type.
template <class T>
base::Result<T> read_integer(const Value& value, std::string_view expected) {
  constexpr auto lo = std::numeric_limits<T>::min();
  constexpr auto hi = std::numeric_limits<T>::max();
  // By Value's invariant this alternative holds only negative numbers. For an unsigned T it always
  // fails, for example -1 read as u32 gives "invalid value: integer `-1`, expected u32".
  if (const auto* i = std::get_if<int64_t>(&value.data)) {
    if constexpr (std::is_signed_v<T>) {
      if (*i >= static_cast<int64_t>(lo) && *i <= static_cast<int64_t>(hi)) return static_cast<T>(*i);
    }
    return std::unexpected(invalid_value(value, expected));
  }
  if (const auto* u = std::get_if<uint64_t>(&value.data)) {
    // 4294967296 read as u32 fails with "invalid value". For int64_t, any value above its maximum
    // fails the same way.
    if (*u <= static_cast<uint64_t>(hi)) return static_cast<T>(*u);
    return std::unexpected(invalid_value(value, expected));
  }
  // Floats are the wrong type even when whole: 5.0 gives "invalid type: floating point `5.0`,
  // expected u32".
  return std::unexpected(invalid_type(value, expected));
}

}  // namespace

base::Result<int64_t> read_i64(const Value& value) {
  return read_integer<int64_t>(value, "i64");
}
base::Result<int32_t> read_i32(const Value& value) {
  return read_integer<int32_t>(value, "i32");
}
base::Result<uint32_t> read_u32(const Value& value) {
  return read_integer<uint32_t>(value, "u32");
}
base::Result<uint64_t> read_u64(const Value& value) {
  return read_integer<uint64_t>(value, "u64");
}

base::Result<std::optional<uint32_t>> read_optional_u32(const Value& value) {
  if (value.is_null()) return std::optional<uint32_t>();
  auto u = TRY(read_u32(value));
  return std::optional<uint32_t>(u);
}

base::Result<std::vector<std::string>> read_string_list(const Value& value) {
  const auto* items = value.array();
  if (!items) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<std::string> out;
  out.reserve(items->size());
  for (const Value& item : *items) {
    // The first non-string element ends the read with its own error.
    auto s = TRY(read_string(item));
    out.push_back(std::move(s));
  }
  return out;
}

// ---------------------------------------------------------------- records

base::Status read_struct(const Value& value, std::string_view struct_name, std::span<const FieldReader> fields,
                         KeyOrder order) {
  if (const auto* members = value.object()) {
    std::vector<const Member*> visit;
    if (order == KeyOrder::as_written) {
      visit.reserve(members->size());
      for (const Member& m : *members) visit.push_back(&m);
    } else {
      // The map's views point into `members`. A later assignment overwrites an earlier one, so the
      // last value wins, and iteration yields keys in byte order. For example, {"b":1,"a":2,"a":3}
      // visits a=3, then b=1.
      std::map<std::string_view, const Member*> last;
      for (const Member& m : *members) last[m.key] = &m;
      visit.reserve(last.size());
      for (const auto& [key, m] : last) visit.push_back(m);
    }
    std::vector<bool> seen(fields.size(), false);
    for (const Member* m : visit) {
      // Linear search over the fields; a key that matches none is skipped together with its value.
      std::size_t index = fields.size();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key == m->key) {
          index = i;
          break;
        }
      }
      if (index == fields.size()) continue;
      // With sorted_last_wins each key is visited once, so only as_written can reach this.
      if (seen[index]) return std::unexpected(duplicate_field(fields[index].key));
      seen[index] = true;
      // The first read error is returned as it is. Fields read before it have already been written
      // into the record.
      if (auto read = fields[index].read(m->value); !read) return read;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // Checked only after every member has been read, so a type error found earlier is reported
      // instead of a missing field.
      if (fields[i].required && !seen[i]) return std::unexpected(missing_field(fields[i].key));
    }
    return {};
  }
  if (const auto* items = value.array()) {
    // Elements are read before the length is checked, so a bad early element is reported first.
    // With 9 elements for 10 fields, all 9 are read, then "invalid length 9, expected struct
    // ChatAttachmentInput with 10 elements" is returned.
    const std::size_t n = std::min(items->size(), fields.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (auto read = fields[i].read((*items)[i]); !read) return read;
    }
    if (items->size() < fields.size()) {
      return std::unexpected(
          invalid_length(items->size(), fmt::format("struct {} with {} elements", struct_name, fields.size())));
    }
    if (items->size() > fields.size()) {
      return std::unexpected(invalid_length(items->size(), "fewer elements in array"));
    }
    return {};
  }
  // For example, a string gives "invalid type: string \"x\", expected struct ChatAttachmentInput".
  return std::unexpected(invalid_type(value, fmt::format("struct {}", struct_name)));
}

// ---------------------------------------------------------------- writing

void write_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Bytes that stand for themselves (printable ASCII, well-formed UTF-8) are
  // copied a run at a time; `run` is where the current run began.
  std::size_t pos = 0;
  std::size_t run = 0;
  const auto flush = [&] { out.append(s.data() + run, pos - run); };
  while (pos < s.size()) {
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++pos;
      continue;
    }
    if (c >= 0x80) {
      // A well-formed multibyte sequence is skipped whole and stays in the current run.
      const text::Decoded d = text::decode_at(s, pos);
      if (!d.valid) {
        flush();
        out += "\xEF\xBF\xBD";  // U+FFFD: the output stays well-formed UTF-8
        // The run restarts after the replaced bytes, so they are never copied.
        run = pos + d.length;
      }
      pos += d.length;
      continue;
    }
    // What is left here is a control byte below 0x20, a quote or a backslash.
    flush();
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    ++pos;
    // The escaped byte is excluded from the next run.
    run = pos;
  }
  // Copies the run still open at the end of the string.
  flush();
  out += '"';
}

void write_bool(std::string& out, bool b) {
  out += b ? "true" : "false";
}
void write_null(std::string& out) {
  out += "null";
}

void write_i64(std::string& out, int64_t i) {
  // 24 bytes hold the at most 20 characters, sign included, of any 64-bit integer.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, i);
  out.append(buf, r.ptr);
}

void write_u64(std::string& out, uint64_t u) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, u);
  out.append(buf, r.ptr);
}

std::string format_f64(double d) {
  if (!std::isfinite(d)) return "null";
  std::string out;
  // Testing signbit, not `< 0`, makes -0.0 print as "-0.0".
  if (std::signbit(d)) {
    out += '-';
    d = -d;
  }
  if (d == 0.0) return out + "0.0";
  // Shortest round-trip digits in scientific form: "D.DDDDe[+-]XX".
  char buf[40];
  // Scientific form without a precision gives the shortest digits that read back to the same
  // double, e.g. 1234.5 gives "1.2345e+03".
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exp10 = 0;
  {
    std::string_view ex = sci.substr(e + 1);
    const bool neg = ex.front() == '-';
    // from_chars does not accept a leading '+', so the sign is removed first and applied after.
    if (ex.front() == '+' || ex.front() == '-') ex.remove_prefix(1);
    std::from_chars(ex.data(), ex.data() + ex.size(), exp10);
    if (neg) exp10 = -exp10;
  }
  const int length = static_cast<int>(digits.size());
  const int kk = exp10 + 1;   // the value lies in [10^(kk-1), 10^kk)
  const int k = kk - length;  // value = digits x 10^k
  // Whole numbers below 10^16 are padded with zeros: 100 has digits "1", kk 3 and k 2, giving
  // "100.0".
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    // Everything else is in exponent form without a '+': 1e21 gives "1e21", and 1.5e-7 has digits
    // "15" and kk -6, giving "1.5e-7".
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

void write_f64(std::string& out, double d) {
  out += format_f64(d);
}

void write_value(std::string& out, const Value& value) {
  struct Visitor {
    std::string& out;
    void operator()(std::nullptr_t) const { write_null(out); }
    void operator()(bool b) const { write_bool(out, b); }
    void operator()(int64_t i) const { write_i64(out, i); }
    void operator()(uint64_t u) const { write_u64(out, u); }
    void operator()(double d) const { write_f64(out, d); }
    void operator()(const std::string& s) const { write_string(out, s); }
    void operator()(const Value::Array& items) const {
      out += '[';
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        write_value(out, items[i]);
      }
      out += ']';
    }
    // Members are written in stored order, repeated keys included, so a parsed document is written
    // back with its duplicates.
    void operator()(const Value::Object& members) const {
      out += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i) out += ',';
        write_string(out, members[i].key);
        out += ':';
        write_value(out, members[i].value);
      }
      out += '}';
    }
  };
  std::visit(Visitor{out}, value.data);
}

std::string dump(const Value& value) {
  std::string out;
  write_value(out, value);
  return out;
}

std::string& ObjectWriter::key(std::string_view k) {
  // The comma comes before every member but the first. The caller must write exactly one value
  // after key() and call close() after the last member.
  if (!first_) out_ += ',';
  first_ = false;
  write_string(out_, k);
  out_ += ':';
  return out_;
}

ObjectWriter& ObjectWriter::string(std::string_view k, std::string_view v) {
  write_string(key(k), v);
  return *this;
}

ObjectWriter& ObjectWriter::optional_string(std::string_view k, const std::optional<std::string>& v) {
  if (v) {
    write_string(key(k), *v);
  } else {
    // An empty optional is written as an explicit null rather than leaving the key out.
    write_null(key(k));
  }
  return *this;
}

ObjectWriter& ObjectWriter::boolean(std::string_view k, bool v) {
  write_bool(key(k), v);
  return *this;
}

ObjectWriter& ObjectWriter::i64(std::string_view k, int64_t v) {
  write_i64(key(k), v);
  return *this;
}

ObjectWriter& ObjectWriter::u64(std::string_view k, uint64_t v) {
  write_u64(key(k), v);
  return *this;
}

ObjectWriter& ObjectWriter::f64(std::string_view k, double v) {
  write_f64(key(k), v);
  return *this;
}

ObjectWriter& ObjectWriter::null(std::string_view k) {
  write_null(key(k));
  return *this;
}

}  // namespace models::json
