#include "db/backup_content.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "models/json.hpp"
#include "models/record_fields.hpp"
#include "text/text.hpp"

namespace db {

namespace {

// A reader over the content that gives up (returns false) at the first byte
// it does not expect. It accepts nothing the general reader would refuse and
// decodes every text as that reader does (strict UTF-8, the JSON escapes,
// surrogate pairs), so whatever it reads, the general reader reads the same.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}

  const char* at() const { return p_; }
  bool done() const { return p_ == end_; }

  // The exact bytes `s` next.
  bool literal(std::string_view s) {
    if (static_cast<size_t>(end_ - p_) < s.size() || std::memcmp(p_, s.data(), s.size()) != 0) return false;
    p_ += s.size();
    return true;
  }
  bool peek(char c) const { return p_ < end_ && *p_ == c; }

  // A JSON string into `out`.
  bool string(std::string& out) {
    if (!peek('"')) return false;
    const char* start = ++p_;
    // Most texts are plain ASCII: find their end and copy them whole.
    const char* q = start;
    while (q < end_ && plain(*q)) ++q;
    if (q < end_ && *q == '"') {
      out.assign(start, q);
      p_ = q + 1;
      return true;
    }
    out.assign(start, q);
    p_ = q;
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (plain(*p_)) {
        const char* run = p_;
        while (p_ < end_ && plain(*p_)) ++p_;
        out.append(run, p_);
      } else if (c >= 0x80) {
        const size_t n = utf8_length();
        if (n == 0) return false;
        out.append(p_, n);
        p_ += n;
      } else if (c == '\\') {
        if (!escape(out)) return false;
      } else {
        return false;  // a raw control character
      }
    }
    return false;
  }

  // An integer in the plain form the general reader holds as a 64-bit integer:
  // at most 18 digits, no leading zero, no fraction or exponent.
  bool integer(int64_t& out) {
    const bool negative = peek('-');
    if (negative) ++p_;
    const char* digits = p_;
    if (p_ < end_ && *p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    const size_t n = static_cast<size_t>(p_ - digits);
    if (n == 0 || n > 18) return false;
    int64_t v = 0;
    for (const char* d = digits; d < p_; ++d) v = v * 10 + (*d - '0');
    out = negative ? -v : v;
    return true;
  }

  // A number with a fraction or an exponent (the general reader holds it as a
  // double, parsed to the nearest value as here); integers and numbers out of
  // range are left to that reader.
  bool floating(double& out) {
    const char* start = p_;
    if (peek('-')) ++p_;
    if (peek('0')) {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    bool fraction_or_exponent = false;
    if (peek('.')) {
      ++p_;
      if (!digits()) return false;
      fraction_or_exponent = true;
    }
    if (peek('e') || peek('E')) {
      ++p_;
      if (peek('+') || peek('-')) ++p_;
      if (!digits()) return false;
      fraction_or_exponent = true;
    }
    if (!fraction_or_exponent) return false;
    const auto r = std::from_chars(start, p_, out);
    return r.ec == std::errc() && r.ptr == p_;
  }

  // A field's value by its type.
  bool value(std::string& out) { return string(out); }
  bool value(int64_t& out) { return integer(out); }
  bool value(double& out) { return floating(out); }

  // Past one JSON value (or key) without reading it: strings with their
  // escapes, nested brackets, any other token up to the next delimiter. The
  // general reader reads what it passed over later and judges it.
  bool skip_value() {
    const char* start = p_;
    size_t depth = 0;
    while (p_ < end_) {
      const char ch = *p_;
      if (ch == '"') {
        ++p_;
        while (p_ < end_ && *p_ != '"') p_ += (*p_ == '\\' && end_ - p_ > 1) ? 2 : 1;
        if (p_ == end_) return false;
        ++p_;
      } else if (ch == '{' || ch == '[') {
        ++depth;
        ++p_;
      } else if (ch == '}' || ch == ']') {
        if (depth == 0) break;
        --depth;
        ++p_;
      } else if (ch == ',' || ch == ':') {
        if (depth == 0) break;
        ++p_;
      } else {
        ++p_;
      }
      if (depth == 0 && (ch == '"' || ch == '}' || ch == ']')) break;
    }
    return p_ != start && depth == 0;
  }

 private:
  static bool plain(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
  }

  bool digits() {
    const char* start = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != start;
  }

  // The length of the well-formed UTF-8 sequence at p_, or 0.
  size_t utf8_length() const {
    const auto b = [this](size_t i) -> unsigned { return p_ + i < end_ ? static_cast<unsigned char>(p_[i]) : 0u; };
    const auto in = [](unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; };
    const unsigned c = b(0);
    if (in(c, 0xC2, 0xDF)) return in(b(1), 0x80, 0xBF) ? 2 : 0;
    if (in(c, 0xE0, 0xEF)) {
      const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
      const unsigned hi = c == 0xED ? 0x9F : 0xBF;
      return in(b(1), lo, hi) && in(b(2), 0x80, 0xBF) ? 3 : 0;
    }
    if (in(c, 0xF0, 0xF4)) {
      const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
      const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
      return in(b(1), lo, hi) && in(b(2), 0x80, 0xBF) && in(b(3), 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
  }

  bool hex4(uint32_t& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = *p_++;
      uint32_t v;
      if (h >= '0' && h <= '9') {
        v = static_cast<uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        v = static_cast<uint32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        v = static_cast<uint32_t>(h - 'A' + 10);
      } else {
        return false;
      }
      out = out << 4 | v;
    }
    return true;
  }

  // After a backslash: one escape, decoded into `out`.
  bool escape(std::string& out) {
    ++p_;
    if (p_ == end_) return false;
    const char e = *p_++;
    switch (e) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    uint32_t cp = 0;
    if (!hex4(cp)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      uint32_t low = 0;
      if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return false;
    }
    text::append_utf8(out, cp);
    return true;
  }

  const char* p_;
  const char* end_;
};

// One record of a list in the export's form: `{"key":value,...}`, its keys
// those of the record's field list in order.
template <class Record>
bool read_record(Cursor& c, Record& record) {
  bool ok = c.literal("{");
  bool first = true;
  models::visit_fields(record, [&](std::string_view key, auto& member, models::FieldUse) {
    ok = ok && (first || c.literal(",")) && c.literal("\"") && c.literal(key) && c.literal("\":") && c.value(member);
    first = false;
  });
  return ok && c.literal("}");
}

// The openings of the blob's two lists, `"messages":[` and `,"memories":[`:
// the last two keys of its field list.
struct ListOpenings {
  std::string messages, memories;
};

const ListOpenings& list_openings() {
  static const ListOpenings openings = [] {
    std::vector<std::string_view> keys;
    const BackupBlob blob;
    visit_fields(blob, [&keys](std::string_view key, const auto&, models::FieldUse) { keys.push_back(key); });
    const auto messages = keys.end()[-2];
    const auto memories = keys.end()[-1];
    return ListOpenings{"\"" + std::string(messages) + "\":[", ",\"" + std::string(memories) + "\":["};
  }();
  return openings;
}

// A list `[item,item,...]`, the opening bracket already read.
template <class T, class F>
bool read_items(Cursor& c, std::vector<T>& out, F&& read_one) {
  if (c.literal("]")) return true;
  for (;;) {
    T item;
    if (!read_one(c, item)) return false;
    out.push_back(std::move(item));
    if (c.literal("]")) return true;
    if (!c.literal(",")) return false;
  }
}

}  // namespace

std::optional<BackupBlob> read_canonical_backup_content(std::string_view plain) {
  const std::string_view messages_opening = list_openings().messages;
  const std::string_view memories_opening = list_openings().memories;
  Cursor c(plain);
  // The head (format, created_at, config, settings, profile: small) is left to
  // the general reader; only find where the top-level "messages" member begins.
  if (!c.literal("{")) return std::nullopt;
  while (!c.literal(messages_opening)) {
    if (!c.peek('"') || !c.skip_value() || !c.literal(":") || !c.skip_value() || !c.literal(",")) {
      return std::nullopt;
    }
  }
  const size_t head_end = static_cast<size_t>(c.at() - plain.data()) - messages_opening.size();

  std::vector<models::ChatMessage> messages;
  std::vector<BackupMemoryRow> memories;
  if (!read_items(c, messages, read_record<models::ChatMessage>) || !c.literal(memories_opening) ||
      !read_items(c, memories, read_record<BackupMemoryRow>) || !c.literal("}") || !c.done()) {
    return std::nullopt;
  }

  // The head with empty lists, through the general reader: the blob it gives is
  // the whole content's but for the two lists, read above.
  std::string head(plain.substr(0, head_end));
  head += messages_opening;
  head += ']';
  head += memories_opening;
  head += "]}";
  auto blob = read_backup_content_generally(head);
  if (!blob) return std::nullopt;
  blob->messages = std::move(messages);
  blob->memories = std::move(memories);
  return std::move(*blob);
}

base::Result<BackupBlob> read_backup_content_generally(std::string_view plain) {
  return read_backup_blob(TRY(models::json::parse(plain)));
}

base::Result<BackupBlob> read_backup_content(std::string_view plain) {
  if (auto blob = read_canonical_backup_content(plain)) return std::move(*blob);
  return read_backup_content_generally(plain);
}

}  // namespace db
