// Where a panel reply ends and where its value stands, as both programs read
// them: the reply so far against each layout the panel may use.
#include <gtest/gtest.h>

#include <string>

#include "link/panel_reply.h"

namespace {

using panelreply::TReplyEnd;
using panelreply::TReplyRules;

constexpr TReplyEnd kOpen = TReplyEnd::kOpen;
constexpr TReplyEnd kIfQuiet = TReplyEnd::kIfQuiet;
constexpr TReplyEnd kComplete = TReplyEnd::kComplete;

TEST(PanelReply, WhereTheReplyEnds) {
  struct Case {
    const char* text;
    TReplyEnd end;
    const char* expected = "OK";
    bool ignoreCase = true;
    const char* echo = "";
  } cases[] = {
      {"", kOpen},
      {"servpswd>BOOK", kIfQuiet},  // "1234" may follow
      {"servpswd>BOOK1234", kOpen},
      {"servpswd>BOOK1234\r\n", kOpen},
      {"servpswd>BOOK1234\r\nOK", kIfQuiet},  // the line end may be on its way
      {"servpswd>BOOK1234\r\nOK\r", kComplete},
      {"servpswd>BOOK1234OK\r\n", kIfQuiet},  // an "OK" line may still follow
      {"GAPN>BOOKS\r\n", kOpen},
      {"GAPN>BOOKS\r\nOK\r\n", kComplete},
      {"GAPN>FACEBOOK\n", kIfQuiet},
      {"GAPN>FACEBOOK\nOK\n", kComplete},
      {"GAPN>ok\r\n", kIfQuiet},
      {"GAPN>ok\r\n", kOpen, "OK", false},  // compared with case
      {"GAPN>ok\rOK\r", kComplete},
      {"\r\n  OK \r\n", kComplete},
      {"ok\r\n", kComplete},
      {"+GAPNFACEBOOK\r\n", kOpen, "OK", true, "+GAPNFACEBOOK"},  // the echo of the write
      {"+GAPNFACEBOOK\r\nOK\r\n", kComplete, "OK", true, "+GAPNFACEBOOK"},
      {"GAPN>x\r\nmore\r\n", kOpen},
      {"0001>AB\r\n0002>CD\r\nOK\r\n0003", kComplete},  // ends at its first "OK" line
      {"MFLAG>0014\r\nOK\r\n", kOpen, "OKOK"},
      {"MFLAG>0014\r\nOKOK\r\n", kComplete, "OKOK"},
      {"MFLAG>0014OKOK", kIfQuiet, "OKOK"},
      {"\r\nCONNECT 9600\r\n", kComplete, "CONNECT"},
      {">7", kOpen, "\r\n"},
      {">7\r\n", kComplete, "\r\n"},
  };
  for (const Case& c : cases) {
    const TReplyRules rules{c.expected, c.ignoreCase, c.echo};
    EXPECT_EQ(panelreply::ReplyEnd(c.text, rules), c.end) << c.text << " / " << c.expected;
  }
}

// Kortrans reads its values after their own keys, with "OK" compared with case.
TEST(PanelReply, ValueAfterItsKey) {
  struct Case {
    const char* text;
    const char* key;
    bool found;
    const char* value;
  } cases[] = {
      {"servpswd>BOOK1234\r\nOK\r\n", "servpswd>", true, "BOOK1234"},
      {"+servpswd\r\nservpswd>BOOK1234OK\r\n", "servpswd>", true, "BOOK1234"},
      {"servpswd>FACEBOOK\nOK\n", "servpswd>", true, "FACEBOOK"},
      {"servpswd>FACEBOOKOK", "servpswd>", true, "FACEBOOK"},
      {"servpswd>ok\r\nOK\r\n", "servpswd>", true, "ok"},
      {"servpswd>NOK\r\nOK\r\n", "servpswd>", true, "NOK"},
      {"servpswd>NOKOK\r\n", "servpswd>", true, "NOK"},
      {"PGPS>$GPRMC,1,A*6A\r\nOK\r\n", "PGPS>", true, "$GPRMC,1,A*6A"},
      {"object> 0050 \r\nOK\r\n", "object>", true, "0050"},
      {"object>0050\r\nOK\r\n", "servpswd>", false, ""},
      {"object>0050", "object>", false, ""},  // no "OK" yet
  };
  for (const Case& c : cases) {
    std::string value;
    const bool found = panelreply::ReplyValue(c.text, c.key, TReplyRules{"OK", false, "+servpswd"}, value);
    EXPECT_EQ(found, c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
