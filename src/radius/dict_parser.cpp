#include "radius/dict_parser.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "util/open_file.hpp"
#include "util/system_error.hpp"
#include "util/text.hpp"
#include "util/unique_fd.hpp"

namespace vexlon::radius {
namespace {

// White space as Unicode defines it (the ASCII blanks, NEL, NBSP and the Z
// space separators): dictionaries written on other systems sometimes carry a
// no-break space between fields.
bool IsUnicodeSpace(int32_t cp) {
  switch (cp) {
    case 0x85:
    case 0xa0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200a;
  }
}

// Whether a white-space character starts at s[i]; `len` receives its length in bytes.
bool SpaceAt(std::string_view s, size_t i, size_t& len) {
  auto b = static_cast<uint8_t>(s[i]);
  if (b < 0x80) {
    len = 1;
    return b == ' ' || (b >= '\t' && b <= '\r');
  }
  size_t j = i;
  int32_t cp = util::DecodeUTF8(s, j);
  len = j - i;
  return cp >= 0 && IsUnicodeSpace(cp);
}

// Splits at runs of white space, dropping it at both ends.
void SplitFields(std::string_view line, std::vector<std::string_view>& out) {
  out.clear();
  size_t start = std::string_view::npos;
  size_t i = 0;
  while (i < line.size()) {
    size_t len = 1;
    if (SpaceAt(line, i, len)) {
      if (start != std::string_view::npos) {
        out.push_back(line.substr(start, i - start));
        start = std::string_view::npos;
      }
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += len;
  }
  if (start != std::string_view::npos) out.push_back(line.substr(start));
}

// Compares a keyword field with an upper-case keyword the way Unicode
// upper-casing would: besides a-z, dotless i and long s upper-case to I and S.
bool KeywordIs(std::string_view field, std::string_view keyword) {
  size_t i = 0;
  size_t k = 0;
  while (i < field.size()) {
    if (k == keyword.size()) return false;
    int32_t cp = util::DecodeUTF8(field, i);
    if (cp >= 'a' && cp <= 'z') {
      cp -= 'a' - 'A';
    } else if (cp == 0x131) {
      cp = 'I';
    } else if (cp == 0x17f) {
      cp = 'S';
    }
    if (cp != static_cast<unsigned char>(keyword[k])) return false;
    ++k;
  }
  return k == keyword.size();
}

// Lexical path clean-up: repeated and trailing slashes, "." and ".." go.
std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(i, slash - i);
    i = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t p = 0; p < parts.size(); ++p) {
    if (p > 0) out += '/';
    out.append(parts[p]);
  }
  if (out.empty()) return std::string(".");
  return out;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return CleanPath(name);
  std::string joined(dir);
  joined += '/';
  joined.append(name);
  return CleanPath(joined);
}

std::string DirOf(const std::string& clean_abs_path) {
  size_t slash = clean_abs_path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return clean_abs_path.substr(0, slash);
}

util::Result<std::string> AbsolutePath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return CleanPath(path);
  std::string cwd(PATH_MAX, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return util::Fail(util::SystemError(errno));
    cwd.resize(cwd.size() * 2);
  }
  cwd.resize(std::strlen(cwd.c_str()));
  return JoinPath(cwd, path);
}

// A decimal integer with an optional sign, as the VENDOR format field writes
// its widths; nothing when it does not read.
std::optional<int> ParseDecimalInt(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (negative) v = -v;
  // Widths beyond int only ever mean "no sub-attribute fits".
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Bits of a vendor's sub-attribute type field; widths other than 2 and 4 are
// read as one octet, as the decoder reads them.
int TypeBits(const VendorFormat& format) {
  if (format.TypeLen == 2 || format.TypeLen == 4) return format.TypeLen * 8;
  return 8;
}

}  // namespace

util::Result<uint32_t> ParseDictNumber(std::string_view text, int bits) {
  std::string_view digits = text;
  unsigned base = 10;
  if (text.size() >= 2 && text[0] == '0') {
    const char p = text[1];
    if (p == 'x' || p == 'X') {
      base = 16;
      digits.remove_prefix(2);
    } else if (p == 'o' || p == 'O') {
      base = 8;
      digits.remove_prefix(2);
    } else if (p == 'b' || p == 'B') {
      base = 2;
      digits.remove_prefix(2);
    } else {
      base = 8;
      digits.remove_prefix(1);
    }
  }
  if (digits.empty()) return util::Fail("invalid syntax");
  const uint64_t max = (uint64_t{1} << bits) - 1;
  uint64_t value = 0;
  bool overflow = false;
  for (char c : digits) {
    const int digit = util::HexDigitValue(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= base) return util::Fail("invalid syntax");
    const auto d = static_cast<unsigned>(digit);
    if (!overflow) {
      value = value * base + d;
      if (value > max) overflow = true;
    }
  }
  if (overflow) return util::Fail("value out of range");
  return static_cast<uint32_t>(value);
}

// Splits a byte source into lines with a fixed 64 KiB window, so one line can
// never make the parser hold more than that.
class DictLineReader {
 public:
  DictLineReader() : buf_(new char[kMaxDictLineBytes]) {}
  virtual ~DictLineReader() = default;
  DictLineReader(const DictLineReader&) = delete;
  DictLineReader& operator=(const DictLineReader&) = delete;

  enum class Outcome { Line, End, TooLong, ReadError };

  // The next line without its line feed (valid until the next call).
  Outcome Next(std::string_view& line) {
    for (;;) {
      if (const void* lf = std::memchr(buf_.get() + start_, '\n', end_ - start_)) {
        const size_t at = static_cast<size_t>(static_cast<const char*>(lf) - buf_.get());
        line = std::string_view(buf_.get() + start_, at - start_);
        start_ = at + 1;
        return Outcome::Line;
      }
      if (eof_) {
        if (start_ == end_) return Outcome::End;
        line = std::string_view(buf_.get() + start_, end_ - start_);
        start_ = end_;
        return Outcome::Line;
      }
      if (end_ - start_ == kMaxDictLineBytes) return Outcome::TooLong;
      std::memmove(buf_.get(), buf_.get() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
      auto got = Read(buf_.get() + end_, kMaxDictLineBytes - end_);
      if (!got) {
        error_ = got.error().Message();
        return Outcome::ReadError;
      }
      if (*got == 0) {
        eof_ = true;
      } else {
        end_ += *got;
      }
    }
  }

  const std::string& ReadErrorText() const { return error_; }

 protected:
  // Reads up to n bytes; 0 at the end of the source.
  virtual util::Result<size_t> Read(char* dst, size_t n) = 0;

 private:
  std::unique_ptr<char[]> buf_;
  size_t start_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  std::string error_;
};

namespace {

class FileLines final : public DictLineReader {
 public:
  explicit FileLines(util::UniqueFd fd) : fd_(std::move(fd)) {}

 protected:
  util::Result<size_t> Read(char* dst, size_t n) override {
    for (;;) {
      ssize_t got = ::read(fd_.Get(), dst, n);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) return util::Fail(util::SystemError(errno));
    }
  }

 private:
  util::UniqueFd fd_;
};

class StreamLines final : public DictLineReader {
 public:
  explicit StreamLines(std::istream& in) : in_(in) {}

 protected:
  util::Result<size_t> Read(char* dst, size_t n) override {
    in_.read(dst, static_cast<std::streamsize>(n));
    if (in_.bad()) return util::Fail("stream read failed");
    return static_cast<size_t>(in_.gcount());
  }

 private:
  std::istream& in_;
};

}  // namespace

util::Status DictParser::ParseFile(const std::string& path) {
  auto abs = AbsolutePath(path);
  if (!abs) return util::Wrap("resolving path " + path, abs.error());
  if (!included_.insert(*abs).second) return {};
  // A NUL would silently cut the name the system sees.
  if (abs->find('\0') != std::string::npos) {
    return util::Fail(util::SystemError("opening dictionary " + *abs, EINVAL));
  }
  auto fd = util::OpenFileForReading(*abs, "opening dictionary " + *abs);
  if (!fd) return util::Fail(fd.error());
  FileLines lines(std::move(*fd));
  base_dir_ = DirOf(*abs);
  return Parse(lines, *abs);
}

util::Status DictParser::ParseStream(std::istream& in, std::string_view source) {
  base_dir_.clear();
  StreamLines lines(in);
  return Parse(lines, source);
}

util::Status DictParser::Parse(DictLineReader& lines, std::string_view source) {
  std::vector<std::string_view> fields;
  int line_no = 0;
  for (;;) {
    std::string_view line;
    switch (lines.Next(line)) {
      case DictLineReader::Outcome::Line:
        break;
      case DictLineReader::Outcome::End:
        return {};
      case DictLineReader::Outcome::TooLong:
        return util::Fail(fmt::format("{}:{}: line too long (a line may hold at most {} bytes with its line feed)",
                                      source, line_no + 1, kMaxDictLineBytes));
      case DictLineReader::Outcome::ReadError:
        return util::Fail(fmt::format("{}:{}: reading: {}", source, line_no + 1, lines.ReadErrorText()));
    }
    ++line_no;
    // A large file takes seconds; a run that is stopped meanwhile must not wait.
    if (line_no % kStopCheckLines == 0 && stop_.stop_requested()) {
      return util::Fail(fmt::format("{}:{}: interrupted", source, line_no));
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    SplitFields(line, fields);
    if (fields.empty()) continue;
    if (auto st = ParseLine(source, line_no, fields); !st) return st;
  }
}

util::Status DictParser::ParseLine(std::string_view source, int line_no, std::span<const std::string_view> fields) {
  const std::string_view keyword = fields.front();
  const auto args = fields.subspan(1);
  util::Status st;
  if (KeywordIs(keyword, "ATTRIBUTE")) {
    st = Attribute(args);
  } else if (KeywordIs(keyword, "VALUE")) {
    st = Value(args);
  } else if (KeywordIs(keyword, "VENDOR")) {
    st = Vendor(args);
  } else if (KeywordIs(keyword, "BEGIN-VENDOR")) {
    if (args.empty()) return util::Fail(fmt::format("{}:{}: BEGIN-VENDOR requires vendor name", source, line_no));
    const DictVendor* v = dict_.LookupVendorByName(args[0]);
    if (v == nullptr) {
      return util::Fail(fmt::format("{}:{}: unknown vendor {}", source, line_no, util::Quote(args[0])));
    }
    vendor_ = *v;
    return {};
  } else if (KeywordIs(keyword, "END-VENDOR")) {
    vendor_.reset();
    return {};
  } else if (KeywordIs(keyword, "$INCLUDE")) {
    if (args.empty()) return util::Fail(fmt::format("{}:{}: $INCLUDE requires filename", source, line_no));
    return Include(source, line_no, args[0]);
  } else {
    // ALIAS, BEGIN/END, MEMBER, FLAGS, PROTOCOL, BEGIN-TLV and anything newer:
    // constructs this reader does not model. BEGIN/END open no scope.
    return {};
  }
  if (!st) return util::Wrap(fmt::format("{}:{}", source, line_no), st.error());
  return {};
}

util::Status DictParser::Include(std::string_view source, int line_no, std::string_view path) {
  std::string target = !path.empty() && path.front() == '/' ? std::string(path) : JoinPath(base_dir_, path);
  // The included file starts inside the includer's vendor block; both are
  // restored whatever happens inside it.
  std::optional<DictVendor> saved_vendor = vendor_;
  std::string saved_dir = base_dir_;
  util::Status st = ParseFile(target);
  vendor_ = std::move(saved_vendor);
  base_dir_ = std::move(saved_dir);
  if (!st) return util::Wrap(fmt::format("{}:{}: including {}", source, line_no, path), st.error());
  return {};
}

util::Status DictParser::Attribute(std::span<const std::string_view> args) {
  if (args.size() < 3) return util::Fail("ATTRIBUTE requires at least name, number, type");
  // An attribute number is as wide as the type field that carries it: one octet
  // for standard attributes, the vendor's type width inside a vendor block.
  // Numbers that do not fit (TLV members such as 1.2, internal attributes above
  // 255) belong to constructs this reader does not model: the line is left out.
  auto number = ParseDictNumber(args[1], vendor_ ? TypeBits(vendor_->Format) : 8);
  if (!number) return {};
  std::string_view word = args[2].substr(0, args[2].find('['));
  DictAttr attr;
  if (vendor_) {
    attr.Name = vendor_->Name;
    attr.Name += '-';
    attr.Name.append(args[0]);
    attr.VendorID = vendor_->ID;
  } else {
    attr.Name = std::string(args[0]);
  }
  attr.Type = *number;
  attr.DataType = ParseAttrType(word);
  // One flag per field: a comma-joined list is not split.
  for (std::string_view flag : args.subspan(3)) {
    if (flag.starts_with("encrypt=")) {
      attr.Flags.Encrypt = std::string(flag.substr(8));
    } else if (flag == "has_tag") {
      attr.Flags.HasTag = true;
    } else if (flag == "concat") {
      attr.Flags.Concat = true;
    } else if (flag == "array") {
      attr.Flags.Array = true;
    } else if (flag == "virtual") {
      attr.Flags.Virtual = true;
    }
  }
  dict_.AddAttr(std::move(attr));
  return {};
}

util::Status DictParser::Value(std::span<const std::string_view> args) {
  if (args.size() < 3) return util::Fail("VALUE requires attr-name, value-name, number");
  auto number = ParseDictNumber(args[2], 32);
  if (!number) return util::Wrap("invalid value number " + util::Quote(args[2]), number.error());
  DictValue value;
  value.AttrName = std::string(args[0]);
  // Inside a vendor block the value belongs to the vendor's attribute, if that
  // is already defined; otherwise it stays with the name as written.
  if (vendor_) {
    std::string prefixed = vendor_->Name;
    prefixed += '-';
    prefixed.append(args[0]);
    if (dict_.LookupAttrByName(prefixed) != nullptr) value.AttrName = std::move(prefixed);
  }
  value.ValueName = std::string(args[1]);
  value.Value = *number;
  dict_.AddValue(std::move(value));
  return {};
}

util::Status DictParser::Vendor(std::span<const std::string_view> args) {
  if (args.size() < 2) return util::Fail("VENDOR requires name and number");
  auto number = ParseDictNumber(args[1], 32);
  if (!number) return util::Wrap("invalid vendor number " + util::Quote(args[1]), number.error());
  DictVendor vendor;
  vendor.Name = std::string(args[0]);
  vendor.ID = *number;
  if (args.size() >= 3 && args[2].starts_with("format=")) {
    std::string_view format = args[2].substr(7);
    const size_t comma = format.find(',');
    // A single part (format=4) changes nothing; parts after the second
    // (format=1,0,c) are not ours to read.
    if (comma != std::string_view::npos) {
      std::string_view second = format.substr(comma + 1);
      second = second.substr(0, second.find(','));
      if (auto t = ParseDecimalInt(format.substr(0, comma))) vendor.Format.TypeLen = *t;
      if (auto l = ParseDecimalInt(second)) vendor.Format.LenLen = *l;
    }
  }
  dict_.AddVendor(std::move(vendor));
  return {};
}

util::Status Dictionary::ParseFile(const std::string& path, std::stop_token stop) {
  DictParser parser(*this, std::move(stop));
  return parser.ParseFile(path);
}

util::Status Dictionary::ParseReader(std::istream& in) {
  DictParser parser(*this);
  return parser.ParseStream(in, "<reader>");
}

}  // namespace vexlon::radius
