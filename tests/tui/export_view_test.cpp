// The export dialog writing real files: every format read back, the default
// path, every status message, and the ways an export fails (missing directory,
// a planted symbolic link, a full disk).
#include "tui/export_view.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "config/scoped_env.hpp"
#include "support/radius_message.hpp"
#include "support/scoped_time_zone.hpp"
#include "support/test_support.hpp"
#include "tui/export_file.hpp"
#include "tui/export_format.hpp"
#include "ui/ui_test_util.hpp"

namespace vexlon::tui {
namespace {

namespace code = radius::code;
namespace fs = std::filesystem;
using testing::Message;
using ui::test::ColourOf;
using ui::test::find;
using ui::test::PlainText;
using ui::test::render;

// 2024-03-05 14:03:09 UTC.
constexpr std::time_t kMarchFifth = 1709647389;

// Reads in binary so the bytes compare as written; a file that cannot be opened gives an empty
// string, which the callers' line counts then reject.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Splits at each '\n'; a final newline adds no empty entry, but an empty line inside the text
// does, e.g. "a\n\nb\n" gives {"a", "", "b"}, which is how the Detail test counts records.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// One CSV record (RFC 4180 quoting).
std::vector<std::string> CSVFields(const std::string& line) {
  // Starts with one empty field, so a line without commas yields one field and an empty line
  // yields {""}.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one quote; ++i skips its second half, e.g. "b
      // ""c""" reads as b "c".
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        // A single quote ends the quoted part; any characters after it still join the same field
        // until the next comma.
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      // Only a comma outside quotes starts a field, so the quoted comma in bob's name stays inside
      // his field.
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// A status message as the status line shows it: its text, and the one colour
// all of it is drawn in (none when it has several).
struct Shown {
  std::string text;
  std::optional<ui::Color> colour;
  // Defaulted equality compares text and colour together, so one EXPECT_EQ checks both.
  friend bool operator==(const Shown&, const Shown&) = default;
};
// Found by gtest through argument-dependent lookup, so a failed comparison prints the text and its
// colour rather than raw bytes.
void PrintTo(const Shown& shown, std::ostream* os) {
  *os << "\"" << shown.text << "\" in ";
  if (shown.colour) {
    ui::PrintTo(*shown.colour, os);
  } else {
    *os << "several colours";
  }
}
// Strips the markup, then asks for the single colour that whole plain text is drawn in within the
// markup.
Shown ShownAs(const std::string& markup) { return {PlainText(markup), ColourOf(markup, PlainText(markup))}; }

// Users of the packets listed, in order; one with a comma and quotes for CSV.
const std::vector<std::string> kUsers = {"alice", "bob, \"jr\"", "carol"};

// Three Access-Requests with ids 1 to 3 for the kUsers entries, then an Accounting-Request for
// carol, so each export reports 4 packets and the fourth row belongs to carol.
std::vector<radius::PacketRef> Listed() {
  std::vector<radius::PacketRef> out;
  // Post-increment leaves id at 4 after the loop, which the accounting packet takes.
  uint8_t id = 1;
  for (const auto& u : kUsers) {
    out.push_back(Message(code::kAccessRequest, id++).User(u).NAS("10.0.0.1").From("10.0.0.1").To("10.0.0.2").Build());
  }
  out.push_back(Message(code::kAccountingRequest, id).User("carol").SessionId("S-1").Status(testing::kStart).Build());
  return out;
}

class ExportViewTest : public ::testing::Test {
 protected:
  // view_ is built before listed_, done_ and messages_ are initialised. This works because the
  // lambdas read those members only when called. The list callback returns listed_ at call time,
  // so a test can change listed_ before pressing Export.
  std::shared_ptr<ExportView> view_ = ExportView::NewExportView(
      [this] { return listed_; }, [this] { ++done_; }, [this](const std::string& m) { messages_.push_back(m); });

  void Choose(const char* option) {
    // An option text not among the options changes nothing and leaves the format as it was, JSON
    // by default.
    auto drop = view_->Form()->DropDownNamed("Format");
    for (int i = 0; i < static_cast<int>(drop->Options().size()); ++i) {
      if (drop->Options()[static_cast<size_t>(i)] == option) drop->SetCurrentOption(i);
    }
  }
  void SetPath(const std::string& path) { view_->Form()->InputFieldNamed("Path")->SetText(path); }
  // Presses the Export button as a user does: focus on it, Enter.
  void PressExport() {
    // Index 2 is Export and index 3 is Cancel (see CancelOnlyCloses); a form item added before the
    // buttons shifts both.
    view_->Form()->SetFocusedIndex(2);
    view_->Form()->HandleKey(ui::KeyCode::Enter);
  }
  // The single status message of one export, which also closed the dialog.
  Shown Outcome() {
    EXPECT_EQ(done_, 1) << "the dialog closes after every export";
    EXPECT_EQ(messages_.size(), 1u);
    // With no message this compares an empty Shown instead of calling back() on an empty vector.
    return ShownAs(messages_.empty() ? "" : messages_.back());
  }

  testing::TempDir dir_;
  std::vector<radius::PacketRef> listed_ = Listed();
  int done_ = 0;
  std::vector<std::string> messages_;
};

// ExportPathIn joins the directory and the local time without doubling a trailing slash, and falls
// back to /tmp for an empty directory. CET-1 is the POSIX form for one hour ahead of UTC, so
// 14:03:09 becomes 15:03:09.
TEST(ExportPath, DefaultsToTheTemporaryDirectoryStampedWithTheLocalTime) {
  testing::ScopedTimeZone utc("UTC");
  EXPECT_EQ(ExportPathIn("/var/tmp", kMarchFifth), "/var/tmp/vexlon-export-20240305-140309");
  EXPECT_EQ(ExportPathIn("/var/tmp/", kMarchFifth), "/var/tmp/vexlon-export-20240305-140309");
  EXPECT_EQ(ExportPathIn("", kMarchFifth), "/tmp/vexlon-export-20240305-140309");
  {
    testing::ScopedTimeZone cet("CET-1");
    EXPECT_EQ(ExportPathIn("/tmp", kMarchFifth), "/tmp/vexlon-export-20240305-150309");
  }
  {
    testing::ScopedEnv tmpdir("TMPDIR", "/var/tmp");
    EXPECT_TRUE(DefaultExportPath().starts_with("/var/tmp/vexlon-export-")) << DefaultExportPath();
    // Empty callbacks suffice here because only the Path field's initial text is read.
    auto view = ExportView::NewExportView({}, {}, {});
    EXPECT_TRUE(view->Form()->InputFieldNamed("Path")->Text().starts_with("/var/tmp/vexlon-export-"));
  }
  // An unset TMPDIR and an empty one both fall back to /tmp.
  for (const auto& unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
    testing::ScopedEnv tmpdir("TMPDIR", unset);
    EXPECT_TRUE(DefaultExportPath().starts_with("/tmp/vexlon-export-")) << DefaultExportPath();
  }
}

TEST_F(ExportViewTest, FormItemsAndFrame) {
  ui::Canvas c = render(*view_->Primitive(), 90, 14);
  EXPECT_NE(find(c, " Export Filtered Packets (F5) "), std::nullopt);
  auto title = find(c, "Export Filtered");
  ASSERT_TRUE(title);
  // The title text is white while the frame, seen at the corner cell, is aqua.
  EXPECT_EQ(c.At(title->x, title->y).style.fg, ui::colors::kWhite);
  EXPECT_EQ(c.At(0, 0).style.fg, ui::colors::kAqua);
  EXPECT_NE(find(c, "Format"), std::nullopt);
  EXPECT_NE(find(c, "JSON"), std::nullopt);
  EXPECT_NE(find(c, "Path"), std::nullopt);
  auto exp = find(c, "Export ");
  auto cancel = find(c, "Cancel");
  ASSERT_TRUE(exp && cancel);
  // The buttons sit in the middle: about as much room left of Export as right of Cancel.
  const int left = exp->x;
  // cancel->x + 6 is the first column after the six letters of "Cancel". For example, Export at
  // column 30 and Cancel at 50 give left 30, right 34, a difference of 4.
  const int right = 90 - (cancel->x + 6);
  EXPECT_LE(std::abs(left - right), 6) << left << " " << right;

  auto drop = view_->Form()->DropDownNamed("Format");
  EXPECT_EQ(drop->Options(), (std::vector<std::string>{"JSON", "CSV", "Text", "Detail"}));
  EXPECT_EQ(drop->CurrentOption().second, "JSON");
}

TEST_F(ExportViewTest, JSONLinesParseBackInOrder) {
  SetPath((dir_.path() / "out").string());
  PressExport();
  // The extension for the format is appended to the typed path "out".
  const fs::path file = dir_.path() / "out.json";
  EXPECT_EQ(Outcome(), (Shown{"Exported 4 packets to " + file.string(), ui::colors::kGreen}));
  const auto lines = Lines(ReadFile(file));
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < kUsers.size(); ++i) {
    auto j = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(j["code"], "Access-Request");
    EXPECT_EQ(j["attributes"]["User-Name"], kUsers[i]);
    EXPECT_EQ(j["src_ip"], "10.0.0.1");
  }
  EXPECT_EQ(nlohmann::json::parse(lines[3])["attributes"]["Acct-Status-Type"], "Start");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // umask can only be read by setting it, so it is set to 0 and restored at once. With umask 022
  // the file must be 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(ExportViewTest, CSVHasItsHeaderAndOneRowPerPacket) {
  Choose("CSV");
  SetPath((dir_.path() / "out").string());
  PressExport();
  EXPECT_EQ(Outcome(), (Shown{"Exported 4 packets to " + (dir_.path() / "out.csv").string(), ui::colors::kGreen}));
  const auto lines = Lines(ReadFile(dir_.path() / "out.csv"));
  ASSERT_EQ(lines.size(), 5u);
  const auto header = CSVFields(lines[0]);
  // Columns are located by header name, not fixed positions. A missing name gives header.size(),
  // which the ASSERT_LT below rejects.
  const auto user = std::find(header.begin(), header.end(), "User-Name") - header.begin();
  const auto status = std::find(header.begin(), header.end(), "Acct-Status-Type") - header.begin();
  ASSERT_LT(static_cast<size_t>(user), header.size());
  ASSERT_LT(static_cast<size_t>(status), header.size());
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto row = CSVFields(lines[i]);
    // Equal field counts show the comma and quotes in bob's name were quoted rather than splitting
    // the row.
    ASSERT_EQ(row.size(), header.size()) << lines[i];
    // Rows 1 to 3 are the Access-Requests in kUsers order; row 4 is carol's accounting packet.
    EXPECT_EQ(row[static_cast<size_t>(user)], i <= kUsers.size() ? kUsers[i - 1] : "carol");
  }
  EXPECT_EQ(CSVFields(lines[4])[static_cast<size_t>(status)], "Start");
}

TEST_F(ExportViewTest, DetailWritesOneRecordPerPacketEachFollowedByAnEmptyLine) {
  Choose("Detail");
  SetPath((dir_.path() / "out").string());
  PressExport();
  EXPECT_EQ(Outcome(), (Shown{"Exported 4 packets to " + (dir_.path() / "out.detail").string(), ui::colors::kGreen}));
  const std::string text = ReadFile(dir_.path() / "out.detail");
  size_t records = 0;
  std::vector<std::string> types;
  for (const auto& line : Lines(text)) {
    if (line.empty()) ++records;
    // 15 is the length of "\tPacket-Type = ", so the substring is the type name alone.
    if (line.starts_with("\tPacket-Type = ")) types.push_back(line.substr(15));
  }
  EXPECT_EQ(records, 4u);
  EXPECT_EQ(types,
            (std::vector<std::string>{"Access-Request", "Access-Request", "Access-Request", "Accounting-Request"}));
  EXPECT_TRUE(text.ends_with("\n\n"));
  // In a Detail value the name's quotes are backslash-escaped inside the double-quoted string.
  EXPECT_NE(text.find("\tUser-Name = \"bob, \\\"jr\\\"\"\n"), std::string::npos) << text;
}

TEST_F(ExportViewTest, TextWritesAHeaderLinePerPacket) {
  Choose("Text");
  SetPath((dir_.path() / "out").string());
  PressExport();
  EXPECT_EQ(Outcome(), (Shown{"Exported 4 packets to " + (dir_.path() / "out.txt").string(), ui::colors::kGreen}));
  std::vector<std::string> heads;
  for (const auto& line : Lines(ReadFile(dir_.path() / "out.txt"))) {
    // Header lines start in the first column; each packet's other lines are indented or empty.
    if (!line.empty() && line[0] != ' ') heads.push_back(line);
  }
  ASSERT_EQ(heads.size(), 4u);
  EXPECT_NE(heads[1].find("bob, \"jr\""), std::string::npos) << heads[1];
  EXPECT_NE(heads[3].find("Accounting-Request"), std::string::npos) << heads[3];
}

// The extension is added even when the typed path ends with it; a relative
// path is taken from the working directory.
TEST_F(ExportViewTest, ExtensionIsAlwaysAppended) {
  // The relative path resolves against dir_, and the message shows it as typed, not made absolute.
  testing::ScopedCwd cwd(dir_.path());
  Choose("CSV");
  SetPath("out.csv");
  PressExport();
  EXPECT_EQ(Outcome(), (Shown{"Exported 4 packets to out.csv.csv", ui::colors::kGreen}));
  EXPECT_TRUE(fs::exists(dir_.path() / "out.csv.csv"));
  EXPECT_FALSE(fs::exists(dir_.path() / "out.csv"));
}

TEST_F(ExportViewTest, NothingListedCreatesNoFile) {
  listed_.clear();
  SetPath((dir_.path() / "out").string());
  PressExport();
  // An empty list is a yellow warning, not an error, and the dialog still closes.
  EXPECT_EQ(Outcome(), (Shown{"Export: no packets to export", ui::colors::kYellow}));
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(ExportViewTest, CancelOnlyCloses) {
  SetPath((dir_.path() / "out").string());
  // Focus index 3 is the Cancel button.
  view_->Form()->SetFocusedIndex(3);
  view_->Form()->HandleKey(ui::KeyCode::Enter);
  EXPECT_EQ(done_, 1);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(ExportViewTest, MissingDirectory) {
  const std::string path = (dir_.path() / "missing" / "out").string();
  SetPath(path);
  PressExport();
  // The message names the full path with its extension and the lower-case system error text, in
  // red.
  EXPECT_EQ(Outcome(), (Shown{"Export error: open " + path + ".json: no such file or directory", ui::colors::kRed}));
}

TEST_F(ExportViewTest, ExistingFileIsEmptiedFirst) {
  // The 100000 x's are far longer than the one JSON line written. Without truncation they would
  // remain after it as a second line.
  const fs::path file = dir_.Write("out.json", std::string(100000, 'x'));
  SetPath((dir_.path() / "out").string());
  // Keeps only alice's packet.
  listed_.resize(1);
  PressExport();
  const Shown outcome = Outcome();
  EXPECT_TRUE(outcome.text.starts_with("Exported 1 packets to ")) << outcome.text;
  EXPECT_EQ(outcome.colour, ui::colors::kGreen);
  const auto lines = Lines(ReadFile(file));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["attributes"]["User-Name"], "alice");
}

// Another user can plant a link at the default path in the shared temporary
// directory: the export must neither write through it nor create its target.
TEST_F(ExportViewTest, PlantedSymbolicLinkIsRefused) {
  const fs::path victim = dir_.Write("victim", "precious\n");
  const fs::path dangling = dir_.path() / "created-by-link";
  // Covers a link to an existing file and a dangling link, whose target must not be created.
  for (const fs::path& target : {victim, dangling}) {
    fs::remove(dir_.path() / "out.json");
    fs::create_symlink(target, dir_.path() / "out.json");
    SetPath((dir_.path() / "out").string());
    // Reset each round, since Outcome expects exactly one close and one message.
    done_ = 0;
    messages_.clear();
    PressExport();
    EXPECT_EQ(Outcome(), (Shown{"Export error: open " + (dir_.path() / "out.json").string() +
                                    ": refusing to follow a symbolic link",
                                ui::colors::kRed}));
  }
  EXPECT_EQ(ReadFile(victim), "precious\n");
  EXPECT_FALSE(fs::exists(dangling));
}

TEST_F(ExportViewTest, FIFOWithoutReaderFailsAtOnce) {
  const fs::path fifo = dir_.path() / "out.json";
  // With no process reading the FIFO, the export must fail at once with this error instead of
  // waiting for a reader.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  SetPath((dir_.path() / "out").string());
  PressExport();
  EXPECT_EQ(Outcome(),
            (Shown{"Export error: open " + fifo.string() + ": no such device or address", ui::colors::kRed}));
}

// The path typed is the user's: in the status line's markup it shows as
// written, its brackets no colour tag.
TEST_F(ExportViewTest, PathInMessagesIsNotMarkup) {
  // "[red]" in a directory name would be taken as a colour tag if the path went into the markup
  // unescaped. The plain text must keep it and the whole message stay green.
  const fs::path sub = dir_.path() / "[red]x";
  fs::create_directory(sub);
  SetPath((sub / "out").string());
  PressExport();
  EXPECT_EQ(Outcome(), (Shown{"Exported 4 packets to " + (sub / "out.json").string(), ui::colors::kGreen}));
}

// Writing to a full device: a small export fails when the buffer is written
// out at the end, a large one while packets are written.
TEST(ExportFile, FullDiskIsReportedAtWriteOrFlush) {
  // /dev/full opens for writing, but every write to it fails with "no space left on device".
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const auto few = Listed();
  // WriteExport writes to an already open descriptor and uses the path only in messages. Four
  // packets fit in the buffer, so the failure comes at Flush.
  auto small = WriteExport(fd, "/dev/full", "json", few);
  ASSERT_FALSE(small);
  EXPECT_EQ(small.error().step, ExportStep::Flush);
  EXPECT_EQ(small.error().error.Message(), "write /dev/full: no space left on device");

  std::vector<radius::PacketRef> many;
  // Cycles through the four packets; 20000 of them overflow the buffer, so the failure comes
  // during Write.
  for (int i = 0; i < 20000; ++i) many.push_back(few[static_cast<size_t>(i) % few.size()]);
  auto large = WriteExport(fd, "/dev/full", "json", many);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().step, ExportStep::Write);
  EXPECT_EQ(large.error().error.Message(), "write /dev/full: no space left on device");
  ::close(fd);
}

TEST(ExportFile, UnknownFormatterIsAnExportError) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "out").string();
  // The file is created before the unknown format "yaml" is rejected, and it is left empty.
  auto r = ExportToFile(path, "yaml", Listed());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().step, ExportStep::Formatter);
  EXPECT_TRUE(fs::exists(path)) << "created, empty";
  EXPECT_EQ(fs::file_size(path), 0u);
}

// A small file system filled up by the dialog itself: the error messages a
// user sees. Needs the right to mount; skipped without it.
class FullDiskTest : public ExportViewTest {
 protected:
  void SetUp() override {
    mount_ = dir_.path() / "small";
    fs::create_directory(mount_);
    // A 64 KiB tmpfs that both full-disk tests fill. Skipping inside SetUp also skips the test
    // body.
    if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    mounted_ = true;
  }
  void TearDown() override {
    // Detaching unmounts even while something still holds the mount, so dir_ can be removed
    // afterwards. mounted_ keeps a skipped test from unmounting.
    if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
  }
  void ListCopies(size_t n) {
    const auto few = Listed();
    listed_.clear();
    // n packets cycling through the four of Listed().
    for (size_t i = 0; i < n; ++i) listed_.push_back(few[i % few.size()]);
  }
  fs::path mount_;
  bool mounted_ = false;
};

TEST_F(FullDiskTest, WriteError) {
  ListCopies(20000);  // several megabytes: the buffer fills while writing
  SetPath((mount_ / "out").string());
  PressExport();
  // The failing step appears in the message: "write error" here, "flush error" below.
  EXPECT_EQ(Outcome(),
            (Shown{"Export write error: write " + (mount_ / "out.json").string() + ": no space left on device",
                   ui::colors::kRed}));
}

TEST_F(FullDiskTest, FlushError) {
  ListCopies(1000);  // a few hundred kilobytes: all in the buffer until the end
  SetPath((mount_ / "out").string());
  PressExport();
  EXPECT_EQ(Outcome(),
            (Shown{"Export flush error: write " + (mount_ / "out.json").string() + ": no space left on device",
                   ui::colors::kRed}));
}

// A million listed packets arrive in the file complete and in order.
TEST_F(ExportViewTest, MillionPacketsNoneLostNoneReordered) {
  constexpr size_t kDistinct = 1000;
  constexpr size_t kTotal = 1000000;
  std::vector<radius::PacketRef> distinct;
  for (size_t k = 0; k < kDistinct; ++k) {
    // The uint8_t cast makes ids repeat after 256, but the user names u0 to u999 stay distinct and
    // are what the check reads.
    distinct.push_back(Message(code::kAccessRequest, static_cast<uint8_t>(k)).User("u" + std::to_string(k)).Build());
  }
  // Position i holds packet (i * 7) mod 1000: neighbours always differ, so a
  // dropped, doubled or swapped packet shows.
  listed_.clear();
  listed_.reserve(kTotal);
  // 7 shares no factor with 1000, so each distinct packet appears exactly 1000 times. For example,
  // i = 0, 1, 143 give packets 0, 7, 1.
  for (size_t i = 0; i < kTotal; ++i) listed_.push_back(distinct[(i * 7) % kDistinct]);
  SetPath((dir_.path() / "big").string());
  PressExport();
  const fs::path file = dir_.path() / "big.json";
  EXPECT_EQ(Outcome(), (Shown{"Exported 1000000 packets to " + file.string(), ui::colors::kGreen}));

  std::ifstream in(file);
  size_t i = 0;
  size_t wrong = 0;
  for (std::string line; std::getline(in, line); ++i) {
    const std::string want = "\"User-Name\":\"u" + std::to_string((i * 7) % kDistinct) + "\"";
    // Counts every bad line but reports only the first three, so one fault does not flood the
    // output.
    if (line.find(want) == std::string::npos && wrong++ < 3) ADD_FAILURE() << "line " << i << ": " << line;
  }
  // The count also catches missing or extra lines at the end of the file.
  EXPECT_EQ(i, kTotal);
  EXPECT_EQ(wrong, 0u);
  // Frees the million references and the large file as soon as the checks are done.
  listed_.clear();
  fs::remove(file);
}

}  // namespace
}  // namespace vexlon::tui
