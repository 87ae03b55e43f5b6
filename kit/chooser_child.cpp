#include "kit/chooser_child.h"

#include <fcntl.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "core/warning_box.h"
#include "kit/bv_dialog.h"
#include "kit/toolkit_dialog_language.h"
#include "kit/window_thread_road.h"
#include "platform/child_process.h"
#include "platform/medium_probe.h"
#include "wlib/langstring.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTextNoChooser = 9644;

// What the child says, one byte each: its toolkit is up and the chooser is
// being made; the chooser shows; its event loop goes round (every
// kBeatEvery); the user chose (names follow); the user cancelled.
constexpr char kReady = 'R';
constexpr char kShown = 'S';
constexpr char kBeat = 'B';
constexpr char kChosen = 'A';
constexpr char kCancelled = 'C';

// How long the child may take to start its toolkit at all: a start on a
// busy machine, not a medium, is what this waits for.
constexpr std::chrono::seconds kChildStartLimit{30};

// A shown chooser whose event loop stops going round for this long hangs:
// its toolkit waits on a medium (the user chose a file on a stick that no
// longer answers, whose name the toolkit then looks at). A large folder
// listed on the machine's own disk holds it for less.
constexpr std::chrono::milliseconds kBeatEvery{250};
constexpr std::chrono::seconds kShownSilenceLimit{10};

bool& choosersHere() {
  static bool here = false;
  return here;
}

std::string& chooserProgram() {
  static std::string program;
  return program;
}

// Messages are lists of fields, each its length (4 bytes) and its bytes.
void putField(std::string& message, const std::string& field) {
  const auto length = static_cast<std::uint32_t>(field.size());
  message.append(reinterpret_cast<const char*>(&length), sizeof length);
  message += field;
}

// Takes one field from the front of `buffer`; false while it is not whole.
bool takeField(std::string& buffer, std::string* field) {
  std::uint32_t length = 0;
  if (buffer.size() < sizeof length) return false;
  std::memcpy(&length, buffer.data(), sizeof length);
  if (buffer.size() < sizeof length + length) return false;
  *field = buffer.substr(sizeof length, length);
  buffer.erase(0, sizeof length + length);
  return true;
}

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The X window of `owner`'s top-level window (else of the program's first
// one that shows); 0 when there is none.
unsigned long ownerWindowId(wxWindow* owner) {
  wxWindow* top = owner ? wxGetTopLevelParent(owner) : nullptr;
  if (!top) {
    for (wxWindow* window : wxTopLevelWindows)
      if (window->IsShown()) {
        top = window;
        break;
      }
  }
  GtkWidget* widget = top ? top->GetHandle() : nullptr;
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  return window && GDK_IS_X11_WINDOW(window) ? GDK_WINDOW_XID(window) : 0;
}

// Drops every key event while it exists.
class KeysHeld : public wxEventFilter {
 public:
  KeysHeld() { wxEvtHandler::AddFilter(this); }
  ~KeysHeld() override { wxEvtHandler::RemoveFilter(this); }
  KeysHeld(const KeysHeld&) = delete;
  KeysHeld& operator=(const KeysHeld&) = delete;
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    const bool key = type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP || type == wxEVT_CHAR || type == wxEVT_CHAR_HOOK;
    return key ? Event_Ignore : Event_Skip;
  }
};

// The program's side of one chooser: a modal run that shows nothing of its
// own. It disables the program's windows and runs an event loop until the
// child answers, fails to show its chooser in time, or an end of the
// program (or of a dialog below) cancels it through EndModal. The child's
// socket is watched by the event loop: nothing here waits on the child.
class ChooserWait : public wxDialog {
 public:
  ChooserWait(wxWindow* owner, int socket) : wxDialog(owner, wxID_ANY, wxString()), socket_(socket) {}

  int ShowModal() override {
    // The control that had the keys gets them back: a disabled window
    // loses its focus, and the window manager may give the keys back to
    // the owner while it is still disabled.
    const wxWeakRef<wxWindow> focused(wxWindow::FindFocus());
    {
      const wxWindowDisabler disabled(this);
      // A disabled window still gets its keys (no toolkit grab holds them
      // here, as a shown modal dialog's does): a key typed before the
      // chooser shows (an Escape meant for it) would act on the dialog below.
      const KeysHeld keysHeld;
      wxGUIEventLoop loop;
      loop_ = &loop;
      startedAt_ = Clock::now();
      const guint watch = g_unix_fd_add(socket_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                        &ChooserWait::onSocket, this);
      const guint tick = g_timeout_add(50, &ChooserWait::onTick, this);
      if (!ended_) loop.Run();
      g_source_remove(watch);
      g_source_remove(tick);
      loop_ = nullptr;
    }
    if (focused && !focused->IsBeingDeleted()) focused->SetFocus();
    return GetReturnCode();
  }
  void EndModal(int code) override {
    SetReturnCode(code);
    if (ended_) return;
    ended_ = true;
    if (loop_ && loop_->IsRunning()) loop_->Exit();
  }
  bool IsModal() const override { return loop_ != nullptr; }

  const std::vector<std::string>& names() const { return names_; }
  // The child was ready but showed no chooser in time.
  bool notAnswering() const { return notAnswering_; }
  // The child ended before it could show a chooser (no display, a crash).
  bool endedBeforeReady() const { return childGone_ && !readyAt_; }

 private:
  static gboolean onSocket(gint, GIOCondition, gpointer self) {
    static_cast<ChooserWait*>(self)->readChild();
    return G_SOURCE_CONTINUE;
  }
  static gboolean onTick(gpointer self) {
    static_cast<ChooserWait*>(self)->checkTime();
    return G_SOURCE_CONTINUE;
  }

  void readChild() {
    if (ended_) return;
    char chunk[4096];
    const ssize_t n = ::recv(socket_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      // The child ended without an answer (no display, a crash).
      childGone_ = true;
      EndModal(wxID_CANCEL);
      return;
    }
    heardAt_ = Clock::now();
    buffer_.append(chunk, static_cast<std::size_t>(n));
    takeMessages();
  }

  void takeMessages() {
    while (!ended_ && !buffer_.empty()) {
      const char what = buffer_.front();
      if (what == kReady) {
        readyAt_ = Clock::now();
        buffer_.erase(0, 1);
      } else if (what == kShown) {
        shown_ = true;
        buffer_.erase(0, 1);
      } else if (what == kBeat) {
        buffer_.erase(0, 1);
      } else if (what == kCancelled) {
        EndModal(wxID_CANCEL);
      } else if (what == kChosen) {
        std::string rest = buffer_.substr(1), count;
        if (!takeField(rest, &count)) return;
        std::size_t wanted = 0;
        std::from_chars(count.data(), count.data() + count.size(), wanted);
        std::vector<std::string> names;
        std::string name;
        while (names.size() < wanted && takeField(rest, &name)) names.push_back(name);
        if (names.size() < wanted) return;
        names_ = std::move(names);
        EndModal(wxID_OK);
      } else {
        EndModal(wxID_CANCEL);
      }
    }
  }

  void checkTime() {
    if (ended_) return;
    const Clock::time_point now = Clock::now();
    if (shown_) {
      // What the child said while this loop was busy counts.
      readChild();
      if (!ended_ && Clock::now() - heardAt_ > kShownSilenceLimit) {
        notAnswering_ = true;
        EndModal(wxID_CANCEL);
      }
      return;
    }
    if (readyAt_ && now - *readyAt_ > platform::kMediumAnswerLimit) {
      notAnswering_ = true;
      EndModal(wxID_CANCEL);
    } else if (!readyAt_ && now - startedAt_ > kChildStartLimit) {
      EndModal(wxID_CANCEL);
    }
  }

  int socket_;
  wxGUIEventLoop* loop_ = nullptr;
  bool ended_ = false;
  bool shown_ = false;
  bool notAnswering_ = false;
  bool childGone_ = false;
  Clock::time_point startedAt_;
  Clock::time_point heardAt_;
  std::optional<Clock::time_point> readyAt_;
  std::string buffer_;
  std::vector<std::string> names_;
};

// The chooser in a child process; none when the child could not be started
// or ended before it could show one (`*noChild` set then).
std::optional<std::vector<std::string>> chooseInChild(wxWindow* owner, const ChooserRequest& request,
                                                      bool* noChild) {
  *noChild = true;
  const std::string program = chooserProgram().empty() ? platform::runningExecutablePath() : chooserProgram();
  if (program.empty()) return std::nullopt;
  platform::ConnectedChild child = platform::startConnectedChild({program, "-chooser"});
  if (!child.running()) return std::nullopt;
  std::string message;
  putField(message, std::to_string(static_cast<std::uint32_t>(request.kind)));
  putField(message, request.title);
  putField(message, request.start);
  putField(message, request.fileName);
  putField(message, request.filters);
  putField(message, LangString::ModuleFolder());
  putField(message, LangString::DefaultName());
  putField(message, std::to_string(ownerWindowId(owner)));
  // The program's locale, which the chooser's texts and sorting follow.
  const char* locale = std::setlocale(LC_ALL, nullptr);
  putField(message, locale ? locale : "C");
  // The request is small: the socket's buffer takes it at once.
  if (!writeAll(child.socket, message)) {
    platform::abandonConnectedChild(child);
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> chosen;
  bool notAnswering = false;
  {
    ChooserWait wait(owner, child.socket);
    if (CBVDialog::RunToolkitDialog(wait) == wxID_OK) chosen = wait.names();
    notAnswering = wait.notAnswering();
    *noChild = wait.endedBeforeReady();
  }
  // Whatever the child does now (ends by itself, hangs on a medium), it is
  // not waited for.
  platform::abandonConnectedChild(child);
  if (notAnswering && !CBVDialog::anEndWaits()) {
    showWarningDlg(kTextNoChooser, kNoTextId, 3, nullptr, nullptr, nullptr, request.title.c_str(), nullptr);
  }
  return chosen;
}

// --- The child's side ---

class ChooserChildApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Reads the whole request from standard input: its fields, or nothing when
// the program went away first.
std::optional<std::vector<std::string>> readRequest(std::size_t fields) {
  std::string buffer;
  std::vector<std::string> read;
  char chunk[4096];
  while (read.size() < fields) {
    std::string field;
    if (takeField(buffer, &field)) {
      read.push_back(std::move(field));
      continue;
    }
    const ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  return read;
}

// The program's socket, which takes the child's answers: not the standard
// output, where the toolkit and its libraries write what they log (all of
// their debug messages under G_MESSAGES_DEBUG), which the program would
// read as answers.
int& answerSocket() {
  static int socket = -1;
  return socket;
}

void say(const std::string& what) { writeAll(answerSocket(), what); }

// Made: transient for the program's window (kept above it, centred on it
// by the window manager), and tells the program once it shows and its
// event loop has gone round (the sidebar's look at the media is behind it).
void holdOverOwner(wxDialog& dialog, unsigned long ownerId) {
  GtkWidget* widget = dialog.GetHandle();
  if (!widget) return;
  struct Owner {
    unsigned long id;
  };
  auto* owner = new Owner{ownerId};  // for the child's life
  const auto setTransient = +[](GtkWidget* realized, gpointer data) {
    const unsigned long id = static_cast<Owner*>(data)->id;
    GdkDisplay* display = gtk_widget_get_display(realized);
    if (id == 0 || !GDK_IS_X11_DISPLAY(display)) return;
    GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, id);
    GdkWindow* own = gtk_widget_get_window(realized);
    if (foreign && own) gdk_window_set_transient_for(own, foreign);
  };
  if (gtk_widget_get_realized(widget)) setTransient(widget, owner);
  g_signal_connect(widget, "realize", G_CALLBACK(setTransient), owner);
  const auto mapped = +[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
    static bool told = false;
    if (!told) {
      told = true;
      g_idle_add_full(
          G_PRIORITY_LOW, +[](gpointer) -> gboolean {
            say(std::string(1, kShown));
            return G_SOURCE_REMOVE;
          },
          nullptr, nullptr);
    }
    return FALSE;
  };
  g_signal_connect(widget, "map-event", G_CALLBACK(mapped), nullptr);
}

}  // namespace

std::optional<std::vector<std::string>> chooseOnDesktop(wxWindow* owner, const ChooserRequest& request) {
  if (choosersHere()) return runChooserHere(owner, request);
  bool noChild = false;
  std::optional<std::vector<std::string>> chosen = chooseInChild(owner, request, &noChild);
  // Without a child (it could not be started, or ended before it could
  // show the chooser) the user still gets one, shown here as before.
  if (noChild && !CBVDialog::anEndWaits()) return runChooserHere(owner, request);
  return chosen;
}

void runChoosersInThisProcess(bool here) { choosersHere() = here; }

void setChooserProgram(std::string program) { chooserProgram() = std::move(program); }

int runChooserChild() {
  // A chooser left on the screen by a program that was killed answers no
  // one: the child ends with it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) return 1;
  answerSocket() = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (answerSocket() < 0 || ::dup2(2, 1) < 0) return 1;
  const std::optional<std::vector<std::string>> fields = readRequest(9);
  if (!fields) return 1;
  const std::vector<std::string>& f = *fields;
  std::uint32_t kind = 0;
  unsigned long owner = 0;
  std::from_chars(f[0].data(), f[0].data() + f[0].size(), kind);
  std::from_chars(f[7].data(), f[7].data() + f[7].size(), owner);
  if (kind > static_cast<std::uint32_t>(ChooserRequest::Kind::Sound)) return 1;
  ChooserRequest request;
  request.kind = static_cast<ChooserRequest::Kind>(kind);
  request.title = f[1];
  request.start = f[2];
  request.fileName = f[3];
  request.filters = f[4];
  // The program's language module, for the texts of the sound preview and
  // the toolkit's own (ToolkitDialogLanguage).
  if (!f[5].empty()) LangString::SetModuleFolder(f[5]);
  if (!f[6].empty()) LangString::SetDefaultName(f[6]);

  ::setenv("GDK_BACKEND", "x11", 0);
  ToolkitDialogLanguage::prepareEnvironment();
  std::setlocale(LC_ALL, f[8].c_str());
  const char* current = std::setlocale(LC_ALL, nullptr);
  const std::string locale = current ? current : "C";
  wxApp::SetInstance(new ChooserChildApp);
  int argc = 1;
  char name[] = "brisvane";
  char* argv[] = {name, nullptr};
  const bool started = wxEntryStart(argc, argv);
  std::setlocale(LC_ALL, locale.c_str());
  if (!started) return 1;
  wxTheApp->CallOnInit();
  // The sound preview's worker hands the file it opened to this thread.
  openWindowThreadRoad();
  wxLog::SetLogLevel(wxLOG_Info);
  say(std::string(1, kReady));
  g_timeout_add(
      static_cast<guint>(kBeatEvery.count()),
      +[](gpointer) -> gboolean {
        say(std::string(1, kBeat));
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  const std::optional<std::vector<std::string>> chosen =
      runChooserHere(nullptr, request, [owner](wxDialog& dialog) { holdOverOwner(dialog, owner); });
  std::string answer;
  if (chosen) {
    answer += kChosen;
    putField(answer, std::to_string(chosen->size()));
    for (const std::string& chosenName : *chosen) putField(answer, chosenName);
  } else {
    answer += kCancelled;
  }
  say(answer);
  // The answer is given: nothing of the toolkit's end matters to the
  // program, which ends this process anyway.
  std::fflush(nullptr);
  ::_exit(0);
}
