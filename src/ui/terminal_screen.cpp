#include "ui/terminal_screen.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/terminal_keys.hpp"
#include "ui/terminal_restore.hpp"
#include "util/system_error.hpp"

// Last: curses.h defines macros (clear, move, refresh...) that would clash with
// the standard headers.
#include <curses.h>

namespace vexlon::ui {
namespace {

const WakePipe* g_winch_pipe = nullptr;
struct sigaction g_previous_winch;

void OnWinch(int) {
  if (g_winch_pipe != nullptr) g_winch_pipe->Wake();
}

// ncursesw writes UTF-8 only when the locale's character set is UTF-8; fall back
// to C.UTF-8 when the environment names none, since every terminal we serve is.
void EnsureUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string Capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// A stream over a duplicate of fd, which the stream owns.
util::UniqueFile StreamOver(int fd, const char* mode) {
  util::UniqueFd dup(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!dup) return nullptr;
  return util::StreamFromFd(std::move(dup), mode);
}

attr_t CursesAttrs(uint8_t attrs) {
  attr_t a = A_NORMAL;
  if (attrs & AttrBold) a |= A_BOLD;
  if (attrs & AttrDim) a |= A_DIM;
  if (attrs & AttrItalic) a |= A_ITALIC;
  if (attrs & AttrUnderline) a |= A_UNDERLINE;
  if (attrs & AttrReverse) a |= A_REVERSE;
  return a;
}

}  // namespace

void TerminalScreen::ScreenCloser::operator()(::screen* s) const {
  set_term(s);
  endwin();
  delscreen(s);
}

TerminalScreen::~TerminalScreen() { Stop(); }

util::Status TerminalScreen::Start() {
  if (started_) return {};
  if (!winch_.Ok()) return util::Fail("creating the signal pipe failed");
  EnsureUtf8Locale();
  util::UniqueFd tty(::open(device_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!tty) return util::Fail(util::SystemError("opening the terminal", errno));
  tty_ = std::move(tty);
  ::tcgetattr(tty_.Get(), &saved_modes_);
  in_ = StreamOver(tty_.Get(), "r");
  if (in_) out_ = StreamOver(tty_.Get(), "w");
  if (!in_ || !out_) {
    Stop();
    return util::Fail("opening the terminal: cannot open streams");
  }

  // Our handlers go in before ncurses starts, so it installs none of its own.
  terminal_restore::Install(tty_.Get(), saved_modes_);
  g_winch_pipe = &winch_;
  struct sigaction winch {};
  winch.sa_handler = OnWinch;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  ::sigaction(SIGWINCH, &winch, &g_previous_winch);
  started_ = true;

  screen_.reset(newterm(nullptr, out_.get(), in_.get()));
  if (!screen_) {
    const char* term = std::getenv("TERM");
    Stop();
    return util::Fail(std::string("cannot use the terminal type \"") + (term ? term : "") + "\"");
  }
  set_term(screen_.get());
  // A terminal that cannot put the cursor anywhere (TERM=dumb, a printing
  // terminal) has no full screen to give, and no function keys to quit with.
  if (Capability("cup").empty()) {
    const char* term = std::getenv("TERM");
    Stop();
    return util::Fail(std::string("cannot use the terminal type \"") + (term ? term : "") +
                      "\": it cannot move the cursor");
  }
  terminal_restore::SetResetSequence(Capability("sgr0") + Capability("cnorm") + Capability("rmkx") +
                                     Capability("rmcup"));
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  // Escape must act at once: wait only as long as an escape sequence takes to
  // arrive, not the default second.
  set_escdelay(25);
  curs_set(0);
  cursor_visible_ = false;
  terminal_keys::DefineExtraKeys();
  if (has_colors()) {
    start_color();
    default_colors_ = use_default_colors() == OK;
    colors_ = COLORS;
    direct_color_ = tigetflag("RGB") > 0 || COLORS >= 0x1000000;
  }
  last_ = Canvas();
  pairs_.clear();
  return {};
}

void TerminalScreen::Stop() {
  screen_.reset();
  if (started_) {
    ::sigaction(SIGWINCH, &g_previous_winch, nullptr);
    g_winch_pipe = nullptr;
    terminal_restore::Uninstall();
    ::tcsetattr(tty_.Get(), TCSANOW, &saved_modes_);
    started_ = false;
  }
  out_.reset();
  in_.reset();
  tty_.Reset();
}

Size TerminalScreen::GetSize() const {
  if (!screen_) return {};
  int h = 0, w = 0;
  getmaxyx(stdscr, h, w);
  return {w, h};
}

std::vector<int> TerminalScreen::EventFds() const { return {tty_.Get(), winch_.ReadFd()}; }

util::Status TerminalScreen::ReadEvents(std::vector<ScreenEvent>& out) {
  if (!screen_) return util::Fail("the terminal is not in use");
  pollfd p{tty_.Get(), POLLIN, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    return util::Fail("the terminal was closed");
  }
  bool resized = false;
  if (winch_.Drain()) {
    winsize ws{};
    if (::ioctl(tty_.Get(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      resizeterm(ws.ws_row, ws.ws_col);
    }
    resized = true;
  }
  std::vector<ScreenEvent> keys;
  ReadKeys(keys);
  // ncurses reports a resize it learnt of as a key too; one event is enough.
  for (const ScreenEvent& e : keys) {
    if (e.kind == ScreenEvent::Kind::Resize) {
      resized = true;
    } else {
      out.push_back(e);
    }
  }
  if (resized) out.push_back({ScreenEvent::Kind::Resize, {}});
  return {};
}

void TerminalScreen::ReadKeys(std::vector<ScreenEvent>& out) {
  bool escape_pending = false;
  auto flush_escape = [&] {
    if (escape_pending) out.push_back({ScreenEvent::Kind::Key, Key(KeyCode::Escape)});
    escape_pending = false;
  };
  for (;;) {
    wint_t ch = 0;
    int r = wget_wch(stdscr, &ch);
    if (r == ERR) break;
    if (r == KEY_CODE_YES) {
      flush_escape();
      if (ch == KEY_RESIZE) {
        out.push_back({ScreenEvent::Kind::Resize, {}});
      } else if (auto key = terminal_keys::FromCurses(static_cast<int>(ch))) {
        out.push_back({ScreenEvent::Kind::Key, *key});
      }
      continue;
    }
    Key key = KeyFromChar(static_cast<char32_t>(ch));
    // Escape directly followed by a character (in the same read) is Alt with it.
    if (escape_pending && key.code == KeyCode::Rune) {
      key.alt = true;
      escape_pending = false;
      out.push_back({ScreenEvent::Kind::Key, key});
      continue;
    }
    flush_escape();
    if (key.code == KeyCode::Escape) {
      escape_pending = true;
      continue;
    }
    out.push_back({ScreenEvent::Kind::Key, key});
  }
  flush_escape();
}

int TerminalScreen::CursesColor(Color c) const {
  switch (c.GetKind()) {
    case Color::Kind::Default:
      return -1;
    case Color::Kind::Palette:
      if (direct_color_) return c.Value() < 8 ? static_cast<int>(c.Value()) : static_cast<int>(*c.ToRgb());
      if (static_cast<int>(c.Value()) < colors_) return static_cast<int>(c.Value());
      return NearestPaletteIndex(c, colors_ >= 16 ? 16 : 8);
    case Color::Kind::Rgb:
      if (direct_color_) return static_cast<int>(c.Value());
      return NearestPaletteIndex(c, colors_ >= 256 ? 256 : colors_ >= 16 ? 16 : 8);
  }
  return -1;
}

int TerminalScreen::ColorPair(Color fg, Color bg) {
  if (colors_ <= 0) return 0;
  auto bits = [](Color c) { return (uint64_t{static_cast<uint8_t>(c.GetKind())} << 24) | c.Value(); };
  uint64_t key = (bits(fg) << 32) | bits(bg);
  if (auto it = pairs_.find(key); it != pairs_.end()) return it->second;
  int f = CursesColor(fg);
  int b = CursesColor(bg);
  if (!default_colors_) {
    if (f < 0) f = COLOR_WHITE;
    if (b < 0) b = COLOR_BLACK;
  }
  int pair = alloc_pair(f, b);
  if (pair < 0) pair = 0;
  pairs_.emplace(key, pair);
  return pair;
}

void TerminalScreen::Show(const Canvas& canvas, bool full_repaint) {
  if (!screen_) return;
  Size s = GetSize();
  int w = std::min(s.width, canvas.Width());
  int h = std::min(s.height, canvas.Height());
  bool everything = full_repaint || last_.Width() != canvas.Width() || last_.Height() != canvas.Height();
  // Neighbouring cells mostly share their colours: look the pair up once per change.
  Color pair_fg;
  Color pair_bg;
  int pair = ColorPair(pair_fg, pair_bg);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Cell& cell = canvas.At(x, y);
      if (cell.width == 0) continue;
      if (!everything && cell == last_.At(x, y)) continue;
      wchar_t text[4] = {static_cast<wchar_t>(cell.ch), 0, 0, 0};
      // Nothing drawn may act on the terminal: a control character put on the
      // canvas directly goes out as a replacement. So does a character whose
      // width the C library sees otherwise than our tables (another locale),
      // which would shift the rest of the line.
      if (cell.ch < 0x20 || (cell.ch >= 0x7f && cell.ch < 0xa0)) {
        text[0] = L'\uFFFD';
      } else if (cell.ch >= 0x7f && ::wcwidth(text[0]) != cell.width) {
        text[0] = cell.width == 2 ? L'\uFF1F' : L'?';
      } else {
        // Marks go out with their character, as long as the C library too
        // sees them take no column.
        size_t n = 1;
        for (char32_t m : cell.marks) {
          if (m != 0 && ::wcwidth(static_cast<wchar_t>(m)) == 0) text[n++] = static_cast<wchar_t>(m);
        }
      }
      if (cell.style.fg != pair_fg || cell.style.bg != pair_bg) {
        pair = ColorPair(cell.style.fg, cell.style.bg);
        pair_fg = cell.style.fg;
        pair_bg = cell.style.bg;
      }
      cchar_t cc;
      setcchar(&cc, text, CursesAttrs(cell.style.attrs), 0, &pair);
      mvwadd_wch(stdscr, y, x, &cc);
    }
  }
  last_ = canvas;
  if (full_repaint) clearok(curscr, TRUE);
  auto cursor = canvas.Cursor();
  bool want_cursor = cursor && cursor->x < w && cursor->y < h;
  if (want_cursor != cursor_visible_) {
    curs_set(want_cursor ? 1 : 0);
    cursor_visible_ = want_cursor;
  }
  if (want_cursor) wmove(stdscr, cursor->y, cursor->x);
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace vexlon::ui
