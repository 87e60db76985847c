#pragma once
// Where a panel reply ends and where its value stands: one set of rules for
// both programs, whatever the panel's layout (value and "OK" on lines of their
// own, "OK" right after the value, an echo of the command first, CR LF, LF or
// CR line ends, or no line ends at all).
//
// The terminator (as a rule "OK") ends a reply only
//  - as a line of its own, once that line has ended: the reply is complete; or
//  - at the end of the last line received (the panel put it right after the
//    value, or sent no line end): then more may still follow ("servpswd>BOOK"
//    may go on with "1234", "FACEBOOK" may be followed by an "OK" line), so the
//    reply counts as complete only once the line has stayed quiet for a while.
// A terminator inside a line ("BOOKS") never ends a reply, and neither does the
// panel's echo of the command. The value is the text after ">" to the end of
// its line; the terminator is taken off only when it ended the reply on that
// same line.
//
// Texts are handled as bytes; letters are folded only in the Latin range, so
// the rules serve UTF-8 and CP1251 texts alike.
#include <cstddef>
#include <string>
#include <string_view>

namespace panelreply {

// A product wait that meets a terminator which more text may still follow
// gives the line this long to stay quiet (ms). Tests inject shorter ones.
constexpr int kQuietGapMs = 250;

struct TReplyRules {
  std::string_view expected;  // the terminator; a text with a line end in it ends the reply wherever it occurs
  bool ignoreCase = true;     // Latin letters compared without case
  std::string_view echo;      // the command line as sent (without its line end); "" when unknown
};

enum class TReplyEnd {
  kOpen,      // no terminator yet
  kIfQuiet,   // a terminator at the end of what came; complete once the line stays quiet
  kComplete,  // a terminator line has ended
};

// Where the reply collected so far stands.
TReplyEnd ReplyEnd(std::string_view text, const TReplyRules& rules);

// The text before the terminator (the reply's own lines, the terminator and
// anything after it left out). False, with body empty, when there is none.
bool ReplyBody(std::string_view text, const TReplyRules& rules, std::string_view& body);

// The value after the first `key` in the reply's body ("servpswd>", or ">"),
// to the end of its line, blanks and control characters trimmed. False when
// the body does not hold the key (or the reply has no terminator).
bool ReplyValue(std::string_view text, std::string_view key, const TReplyRules& rules, std::string& value);

// Blanks and control characters off both ends.
std::string_view TrimBlanks(std::string_view s);

}  // namespace panelreply
