// panelsim: a virtual Korvant panel on a pseudo-terminal, started by hand.
// Prints the device path on its first line, then runs until Ctrl+C or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include "virtual_panel.h"

namespace {

// Help text, printed to stdout by --help and, after the error line, to stderr by Usage; each
// option listed here has a branch in the argument loop of main.
const char* kHelp =
    "usage: panelsim [options]\n"
    "Plays a Korvant panel (and optionally a GSM modem) on a pseudo-terminal.\n"
    "Prints the device path to connect to, then runs until Ctrl+C or SIGTERM.\n"
    "\n"
    "  --version TEXT        firmware version text (default \"REV 07.502.146\")\n"
    "  --boot                start in the boot loader\n"
    "  --boot-version TEXT   boot loader version text (default \"BootLdr 01.02\")\n"
    "  --family N            history family code (default: from the version)\n"
    "  --history N           fill the history with N generated records\n"
    "                        (N above the ring size leaves a wrapped ring)\n"
    "  --imei TEXT           IMEI (default 356938035643809)\n"
    "  --typepan HH          model and memory chip code (default 3A)\n"
    "  --rtvfunc HH          RTV function (default 00)\n"
    "  --set WORD=VALUE      any stored value, e.g. --set object=0123\n"
    "  --pgps-void           answer \"+PGPS\" with a void fix\n"
    "  --readiness MS[,REP]  send \"AT+CMGDA\" MS after start (every REP ms until a line comes)\n"
    "  --modem               a GSM modem in front of the panel (dial with ATD)\n"
    "  --registration R      home, roaming or none (default home)\n"
    "  --dial-result TEXT    the modem's answer to ATD (default \"CONNECT 9600\")\n"
    "  --silent-after-dial   the modem answers nothing from ATD on (not even the hang-up)\n"
    "  --echo                echo every command line before the reply\n"
    "  --line-end lf|cr|crlf|none reply line ends (default crlf)\n"
    "  --ok-same-line        put \"OK\" right after the value\n"
    "  --pace                emulate 19200 bit/s (1920 characters a second)\n"
    "  --turnaround MS       delay before each reply\n"
    "  --quiet               do not print the received lines\n"
    "  --help                this text\n";

// Exits with status 2 for a bad command line after naming the problem and printing the help;
// --help itself returns 0.
[[noreturn]] void Usage(const char* error) {
  std::fprintf(stderr, "panelsim: %s\n\n%s", error, kHelp);
  std::exit(2);
}

// Makes received bytes showable on a terminal: control bytes and DEL become <HH> in upper-case
// hex, so a CR LF ending shows as <0D><0A>, while bytes from 128 up pass through unchanged.
std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c != 127) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Block the stop signals before any thread exists; the main thread waits for
  // them. A shell may have started us with them ignored: take them back.
  struct sigaction act {};
  // An empty handler, not SIG_IGN: an ignored signal is discarded even while blocked and would
  // never reach sigtimedwait below.
  act.sa_handler = [](int) {};
  sigaction(SIGINT, &act, nullptr);
  sigaction(SIGTERM, &act, nullptr);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads the panel starts later inherit this mask, so neither signal runs the handler in any
  // thread; each stays pending until sigtimedwait in the main loop takes it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  VirtualPanel panel;
  VirtualPanel::ReplyLayout layout;
  VirtualPanel::Pacing pacing;
  bool quiet = false;
  // history and family are only recorded during the loop and applied after it; -1 leaves the
  // family as the version gives it.
  int history = 0;
  int family = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the option and moves i past it; an option standing last without its
    // value is a usage error.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) Usage(("missing value after " + a).c_str());
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--version") {
      panel.SetVersion(next());
    } else if (a == "--boot") {
      panel.SetBootLoaderMode(true);
    } else if (a == "--boot-version") {
      panel.SetBootVersion(next());
    } else if (a == "--family") {
      // atoi gives 0 for text that is not a number, so --family abc sets family 0 rather than
      // failing.
      family = std::atoi(next().c_str());
    } else if (a == "--history") {
      history = std::atoi(next().c_str());
    } else if (a == "--imei") {
      panel.SetImei(next());
    } else if (a == "--typepan") {
      panel.SetTypePan(next());
    } else if (a == "--rtvfunc") {
      panel.SetRtvFunc(next());
    } else if (a == "--set") {
      std::string v = next();
      size_t eq = v.find('=');
      // The word must not be empty; the value may be, so --set word= stores an empty value.
      if (eq == std::string::npos || eq == 0) Usage("--set wants WORD=VALUE");
      panel.SetValue(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--pgps-void") {
      panel.SetPgpsValid(false);
    } else if (a == "--readiness") {
      std::string v = next();
      size_t comma = v.find(',');
      int delay = std::atoi(v.substr(0, comma).c_str());
      // "500" gives a 500 ms delay and repeat 0; "500,200" also repeats every 200 ms until a line
      // comes. Without a comma, substr(0, npos) is the whole text.
      int repeat = comma == std::string::npos ? 0 : std::atoi(v.substr(comma + 1).c_str());
      panel.SetReadinessText(true, delay, repeat);
    } else if (a == "--modem") {
      panel.SetModemMode(true);
    } else if (a == "--registration") {
      std::string v = next();
      if (v == "home") panel.SetRegistration(VirtualPanel::Registration::kHome);
      else if (v == "roaming") panel.SetRegistration(VirtualPanel::Registration::kRoaming);
      else if (v == "none") panel.SetRegistration(VirtualPanel::Registration::kNotRegistered);
      else Usage("--registration wants home, roaming or none");
    } else if (a == "--dial-result") {
      panel.SetDialResult(next());
    } else if (a == "--silent-after-dial") {
      panel.SetSilentAfterDial(true);
    } else if (a == "--echo") {
      layout.echo = true;
    } else if (a == "--line-end") {
      std::string v = next();
      if (v == "lf") layout.lineEnd = "\n";
      else if (v == "cr") layout.lineEnd = "\r";
      else if (v == "crlf") layout.lineEnd = "\r\n";
      else if (v == "none") layout.lineEnd = "";
      else Usage("--line-end wants lf, cr, crlf or none");
    } else if (a == "--ok-same-line") {
      layout.okOnValueLine = true;
    } else if (a == "--pace") {
      pacing.emulateLine = true;
    } else if (a == "--turnaround") {
      pacing.turnaroundMs = std::atoi(next().c_str());
    } else if (a == "--quiet") {
      quiet = true;
    } else {
      Usage(("unknown option " + a).c_str());
    }
  }
  // Applied after the loop, so --family overrides the family derived from --version wherever
  // either stands on the command line, and the history is generated only after the family is set.
  if (family >= 0) panel.SetHistoryFamily(static_cast<uint16_t>(family));
  if (history > 0) panel.FillHistory(history);
  panel.SetLayout(layout);
  panel.SetPacing(pacing);
  // Layout and pacing are set before Start, so the very first reply already uses them.
  panel.Start();

  // The device path is the only output on stdout and comes first, so a script can read one line to
  // learn where to connect; status and received lines go to stderr.
  std::cout << panel.DevicePath() << std::endl;
  if (!quiet)
    std::cerr << "panelsim: " << panel.Version() << ", history family " << panel.HistoryFamily()
              << ", write pointer " << panel.WritePointer() << (panel.Wrapped() ? " (wrapped)" : "")
              << (panel.ModemMode() ? ", GSM modem in front" : ", cable") << "; Ctrl+C stops"
              << std::endl;

  // Count of received lines already printed; Received() returns all lines so far, and each round
  // prints only those past this count.
  size_t shown = 0;
  for (;;) {
    // Waiting at most 100 ms lets the loop print new lines and notice a stopped panel about ten
    // times a second even when no signal comes.
    timespec wait{0, 100 * 1000 * 1000};
    // sigtimedwait returns the signal number when one is pending, or -1 when the wait times out.
    int sig = sigtimedwait(&stopSignals, nullptr, &wait);
    if (!quiet) {
      auto lines = panel.Received();
      for (; shown < lines.size(); ++shown)
        std::cerr << lines[shown].ms << " ms <- " << Printable(lines[shown].text)
                  << Printable(lines[shown].ending) << std::endl;
    }
    // The loop also ends when the panel stops on its own, for example after its line was closed.
    if (sig == SIGINT || sig == SIGTERM || !panel.Running()) break;
  }
  // Stop is reached from every exit of the loop, including the one where the panel had already
  // stopped.
  panel.Stop();
  return 0;
}
