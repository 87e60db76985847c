// Firmware update pieces without the window: the HEX text checks, the image
// slots and versions, and the boot-loader exchange against the virtual
// panel's boot loader through the real port and modem workers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/session/boot_exchange.h"
#include "config/session/firmware_image.h"
#include "config/window/form_update_hex_file.h"
#include "config/session/intel_hex.h"
#include "link/com_port_worker.h"
#include "link/dev_korvant.h"
#include "link/modem_worker.h"
#include "intel_hex_text.h"
#include "virtual_panel.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;



// Each byte is n*7 + i*13 + 1 cut to 8 bits, so every row differs from its neighbours and the rows
// can be told apart by content. For n = 0 the bytes run 1, 14, 27, …; for n = 19 the first byte is
// 19*7 + 1 = 134 (0x86).
std::vector<uint8_t> RowBytes(unsigned n) {
  std::vector<uint8_t> row(16);
  for (unsigned i = 0; i < 16; ++i) row[i] = static_cast<uint8_t>(n * 7 + i * 13 + 1);
  return row;
}

// A HEX text of `count` 16-byte records from address 0, then the end record.
std::string HexFile(unsigned count) {
  std::string text;
  // Record n sits at byte address n*16, so the records fill rows 0, 1, 2, … with no gap, as the
  // parser requires.
  for (unsigned n = 0; n < count; ++n) text += IntelHexRecord(n * 16, RowBytes(n)) + "\r\n";
  return text + kIntelHexEnd + "\r\n";
}

// A built-in image: the version line, then one data record per row.
TFirmwareStore::TLines Image(const std::string& version, unsigned rows) {
  TFirmwareStore::TLines lines = {version};
  for (unsigned n = 0; n < rows; ++n) lines.push_back(IntelHexRecord(n * 16, RowBytes(n)));
  return lines;
}

// Copies each parsed row into a plain byte vector so a parse result can be compared with ImageData
// or fed to BootBlockText.
Rows ToRows(const THexImage& image) {
  Rows out;
  for (const THexRow& r : image.rows) out.emplace_back(r.begin(), r.end());
  return out;
}

// The bytes HexFile(rows) and Image(v, rows) carry, row by row, as the expected result of parsing
// them.
Rows ImageData(unsigned rows) {
  Rows out;
  for (unsigned n = 0; n < rows; ++n) out.push_back(RowBytes(n));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- HEX text

TEST(IntelHex, TwentyRecordsGiveTwentyRowsAndThreeBlocksTheLastPaddedWithFF) {
  // HexFile(20) gives records at 0x000 to 0x130 plus the end record.
  const THexParseResult r = ParseIntelHex(HexFile(20));
  ASSERT_TRUE(r.Ok());
  ASSERT_EQ(r.image.rows.size(), 20u);
  THexGridModel grid;
  grid.SetImage(&r.image);
  // A header row above the 20 data rows: row 0 holds the column offsets 00 to 0F and column 0
  // holds the row address.
  EXPECT_EQ(grid.rowCount(), 21);
  EXPECT_EQ(grid.Cell(1, 0), "00");
  EXPECT_EQ(grid.Cell(16, 0), "0F");
  EXPECT_EQ(grid.Cell(0, 1), "0000");
  // The address column shows the row number, not the byte address: grid row 20 is image row 19,
  // shown as 0013 rather than 0130.
  EXPECT_EQ(grid.Cell(0, 20), "0013");
  // Byte cells are two hex digits, zero-padded and upper case.
  EXPECT_EQ(grid.Cell(1, 20), QString("%1").arg(RowBytes(19)[0], 2, 16, QChar('0')).toUpper());

  const Rows rows = ToRows(r.image);
  std::vector<std::string> numbers;
  // Blocks take eight rows each, so 20 rows start blocks at 0, 8 and 16.
  for (size_t first = 0; first < rows.size(); first += 8) {
    uint8_t x = 0;
    const std::string text = BootBlockText(rows, first, true, x);
    // The head is W and four hex digits of the block's first row number, so the block at 16 is
    // W0010.
    numbers.push_back(text.substr(0, 5));
    if (first == 16) {
      // Skips the five-character head and the character after it, and drops the last three
      // characters (a ':' and two more, see the next test), leaving 8 rows of 32 hex digits.
      std::string data = text.substr(6, text.size() - 9);
      ASSERT_EQ(data.size(), 8u * 32u);
      // The last block starts at row 16, but only rows 16 to 19 exist in a 20-row image.
      EXPECT_EQ(data.substr(4 * 32), std::string(4 * 32, 'F'));  // rows 21 to 24 of the grid
    }
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"W0000", "W0008", "W0010"}));
}

TEST(IntelHex, ThreeRecordsMakeOneBlockOfThreeRowsAndNothingForTheEmptyGridRows) {
  const THexParseResult r = ParseIntelHex(HexFile(3));
  ASSERT_TRUE(r.Ok());
  THexGridModel grid;
  grid.SetImage(&r.image);
  // Three rows still give a header plus eight rows.
  EXPECT_EQ(grid.rowCount(), 9);
  EXPECT_EQ(grid.Cell(0, 3), "0002");
  EXPECT_EQ(grid.Cell(0, 4), "");  // rows 4 to 8 exist but are empty
  EXPECT_EQ(grid.Cell(5, 8), "");
  // The grid's rows 4 to 8 go as rows without bytes; only rows past the grid are FF.
  Rows rows = ToRows(r.image);
  // Shrinks to 8 rows; rows 3 to 7 become empty vectors, as the grid's empty rows would.
  rows.resize(static_cast<size_t>(grid.rowCount() - 1));
  uint8_t x = 0;
  const std::string text = BootBlockText(rows, 0, true, x);
  // 5-character head, 1 separator, 96 digits for the three real rows, then the ':' and two
  // characters: 105. The empty rows add nothing, and no FF comes in because all eight rows of the
  // block exist.
  EXPECT_EQ(text.size(), 5u + 1 + 3 * 32 + 1 + 2);
  EXPECT_EQ(text.substr(text.size() - 3, 1), ":");
}

TEST(IntelHex, ARecordAtFFF0IsFollowedByTheNextPage) {
  std::string text;
  // 0x1000 records fill bytes 0 to 0xFFFF; the last one sits at 0xFFF0.
  for (unsigned n = 0; n < 0x1000; ++n) text += IntelHexRecord(n * 16, RowBytes(n)) + "\n";
  // Record type 4 carrying 00 01 sets the upper 16 address bits to 1, so the base becomes 0x10000.
  text += IntelHexRecord(0, {0x00, 0x01}, 0x04) + "\n";  // extended linear address: the next 64 KB
  // Address 0 under base 0x10000 is byte 0x10000, which is image row 0x1000.
  text += IntelHexRecord(0, RowBytes(0x1000)) + "\n" + kIntelHexEnd + "\n";
  const THexParseResult r = ParseIntelHex(text);
  ASSERT_TRUE(r.Ok()) << static_cast<int>(r.error) << " line " << r.line;
  THexGridModel grid;
  grid.SetImage(&r.image);
  // Grid row 0x1000 is image row 0xFFF and the next grid row is image row 0x1000: the second page
  // follows with no gap.
  EXPECT_EQ(grid.Cell(0, 0x1000), "0FFF");
  EXPECT_EQ(grid.Cell(0, 0x1001), "1000");
  EXPECT_EQ(r.image.rows[0x1000][0], RowBytes(0x1000)[0]);
}

TEST(IntelHex, DataArePlacedByAddress) {
  // Two half rows fill one row; a segment address record moves the base by 16.
  const std::string text = IntelHexRecord(8, {8, 9, 10, 11, 12, 13, 14, 15}) + "\n" + IntelHexRecord(0, {0, 1, 2, 3, 4, 5, 6, 7}) +
                           "\n" + IntelHexRecord(0, {0x00, 0x01}, 0x02) + "\n" + IntelHexRecord(0, {0xAA, 0xBB}) + "\n" + kIntelHexEnd;
  // The record at 8 comes before the one at 0; placement goes by address, not by file order. The
  // type 2 record with 00 01 gives base 0x10, so the last data record lands in row 1.
  const THexParseResult r = ParseIntelHex(text);
  ASSERT_TRUE(r.Ok());
  // Row 1 exists only for its two bytes.
  ASSERT_EQ(r.image.rows.size(), 2u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.image.rows[0][static_cast<size_t>(i)], i);
  EXPECT_EQ(r.image.rows[1][0], 0xAA);
  EXPECT_EQ(r.image.rows[1][1], 0xBB);
  EXPECT_EQ(r.image.rows[1][2], 0xFF);  // left out by the file: erased flash
}

TEST(IntelHex, DataAtOneMegabyteAndAboveAreNotPartOfTheImage) {
  // A PIC's configuration words at 0x300000.
  const std::string text = HexFile(2).substr(0, HexFile(2).size() - kIntelHexEnd.size() - 2) + IntelHexRecord(0, {0x00, 0x30}, 4) +
                           "\n" + IntelHexRecord(0, {1, 2, 3, 4}) + "\n" + kIntelHexEnd + "\n";
  const THexParseResult r = ParseIntelHex(text);
  ASSERT_TRUE(r.Ok());
  // The far-away data neither add rows nor count as a gap.
  EXPECT_EQ(r.image.rows.size(), 2u);
}

// One refused text: name for the trace, the error expected, and the 1-based line it should be
// reported on.
struct RefusedCase {
  const char* name;
  std::string text;
  THexError error;
  int line;
};

TEST(IntelHex, AFileIsRefusedWholeWithTheLineNamed) {
  std::string badSum = IntelHexRecord(0x40, RowBytes(4));
  // Swapping the last checksum digit between '0' and '1' always changes its value, so the sum no
  // longer matches.
  badSum.back() = badSum.back() == '0' ? '1' : '0';
  const std::string five = HexFile(6).substr(0, 4 * (IntelHexRecord(0, RowBytes(0)).size() + 2));
  const std::vector<RefusedCase> cases = {
      {"checksum", five + badSum + "\r\n" + kIntelHexEnd, THexError::kChecksum, 5},
      {"gap: records at 0, 10 and 30", IntelHexRecord(0, RowBytes(0)) + "\n" + IntelHexRecord(0x10, RowBytes(1)) + "\n" +
                                           IntelHexRecord(0x30, RowBytes(3)) + "\n" + kIntelHexEnd,
       THexError::kGap, 3},
      {"first record in row 1", IntelHexRecord(0x10, RowBytes(1)) + "\n" + kIntelHexEnd, THexError::kGap, 1},
      {"start address record", IntelHexRecord(0, RowBytes(0)) + "\n" + IntelHexRecord(0, {0, 0, 1, 0}, 0x05) + "\n" + kIntelHexEnd,
       THexError::kRecordType, 2},
      {"unknown record type", IntelHexRecord(0, RowBytes(0)) + "\n" + IntelHexRecord(0, {1}, 0x07) + "\n" + kIntelHexEnd,
       THexError::kRecordType, 2},
      {"not a record", IntelHexRecord(0, RowBytes(0)) + "\nhello\n" + kIntelHexEnd, THexError::kSyntax, 2},
      {"odd digits", IntelHexRecord(0, RowBytes(0)) + "0\n" + kIntelHexEnd, THexError::kSyntax, 1},
      {"count does not match", ":0200000001FD\n" + kIntelHexEnd, THexError::kSyntax, 1},
      {"cut off: no end record", IntelHexRecord(0, RowBytes(0)) + "\n" + IntelHexRecord(0x10, RowBytes(1)) + "\n",
       THexError::kNoEnd, 2},
      {"no data", kIntelHexEnd, THexError::kNoData, 1},
      {"empty", "", THexError::kNoEnd, 1},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const THexParseResult r = ParseIntelHex(c.text);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.line, c.line);
    // On any error no rows are kept, not even those read before the bad line.
    EXPECT_TRUE(r.image.rows.empty());
  }
}

// ---------------------------------------------------------------- images

TEST(FirmwareImage, VersionNumbers) {
  struct Case {
    const char* text;
    int major, minor;
  };
  // The middle number after the first dot is the major and the last one the minor; a part with a
  // non-digit reads -1, and an empty text gives -1 for both.
  for (const Case& c : {Case{"REV 07.502.150", 502, 150}, Case{"REV 07.502.15x", 502, -1},
                        Case{"REV 07.5x2.150", -1, 150}, Case{"REV 07.500.046", 500, 46}, Case{"", -1, -1}}) {
    const TImageVersion v = ParseImageVersion(c.text);
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
  }
}

TEST(FirmwareImage, SlotByModelChipAndNewLineFlag) {
  struct Case {
    int model;
    bool at45, newLine;
    int slot;
  };
  // Models 1, 2, 3, 6, 7 map in pairs to slots 1 to 10 (odd for at45, even otherwise). With the
  // new-line flag and no at45, models 2, 3, 6, 7 take slots 11 to 14, and with at45 there is no
  // slot (0). Model 1 ignores the flag, and models 10 and 0 have no slot.
  const Case cases[] = {
      {1, true, false, 1}, {1, false, false, 2}, {1, true, true, 1}, {1, false, true, 2},
      {2, true, false, 3}, {2, false, false, 4}, {2, false, true, 11}, {2, true, true, 0},
      {3, true, false, 5}, {3, false, false, 6}, {3, false, true, 12}, {3, true, true, 0},
      {6, true, false, 7}, {6, false, false, 8}, {6, false, true, 13}, {6, true, true, 0},
      {7, true, false, 9}, {7, false, false, 10}, {7, false, true, 14}, {7, true, true, 0},
      {10, true, false, 0}, {10, false, true, 0}, {0, true, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImageSlotFor(c.model, c.at45, c.newLine), c.slot)
        << "model " << c.model << " at45 " << c.at45 << " new line " << c.newLine;
}

// Every slot starts at minor 200; slots 3 and 4 are lowered to 149 and slot 8 is emptied, so the
// cases can probe the comparison and the empty slot.
TEST(FirmwareImage, AnImageIsOfferedWhenItsMinorNumberIsGreater) {
  TFirmwareStore store;
  for (int slot = 1; slot <= TFirmwareStore::kSlots; ++slot) store.SetSlot(slot, Image("REV 07.502.200", 1));
  store.SetSlot(4, Image("REV 07.502.149", 1));
  store.SetSlot(3, Image("REV 07.502.149", 1));
  store.SetSlot(8, {});
  struct Case {
    const char* name;
    const char* panel;
    int model;
    bool at45, newLine;
    bool offered;
  };
  // Slot 4 offers an equal minor (149 against 149) while slot 3 does not, so the two slots are
  // compared differently. Slot 0 and the empty slot 8 are never offered. A panel minor of -1 loses
  // to any image.
  const Case cases[] = {
      {"502.150 against slot 4 at 149", "REV 07.502.150", 2, false, false, false},
      {"both at 149 in slot 4", "REV 07.502.149", 2, false, false, true},
      {"both at 149 in slot 3: not the same rule", "REV 07.502.149", 2, true, false, false},
      {"new line, AT45DB161D: never", "REV 07.502.510", 3, true, true, false},
      {"new line, M45PE16", "REV 07.502.150", 6, false, true, true},
      {"model 1 whatever the flag", "REV 07.502.150", 1, true, true, true},
      {"model 10 never", "REV 07.502.001", 10, true, false, false},
      {"unknown model", "REV 07.502.001", 0, true, false, false},
      {"panel version ending in a non-number", "REV 07.502.15x", 7, true, false, true},
      {"the majors are not compared", "REV 07.503.199", 7, true, false, true},
      {"empty slot", "REV 07.502.001", 6, false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImageIsNewer(store, ImageSlotFor(c.model, c.at45, c.newLine), c.panel), c.offered) << c.name;
  // Minor 0 against the panel's -1 from the non-numeric last part.
  store.SetSlot(7, Image("REV 07.502.000", 1));
  EXPECT_TRUE(ImageIsNewer(store, 7, "REV 07.502.15x")) << "any minor of 0 or more is newer than -1";
}

TEST(FirmwareImage, ImageLinesAreCheckedBeforeAnythingIsSent) {
  TFirmwareStore::TLines lines = Image("REV 07.502.150", 17);
  Rows rows;
  int bad = -1;
  // 18 lines in, 17 rows out: the version line is not a row.
  ASSERT_TRUE(ImageRows(lines, rows, bad));
  EXPECT_EQ(rows, ImageData(17));

  TFirmwareStore::TLines broken = lines;
  // lines[5] is the fifth data record. The failure is reported as 6, its 1-based place among the
  // lines, and the output is cleared.
  broken[5].back() = broken[5].back() == '0' ? '1' : '0';
  EXPECT_FALSE(ImageRows(broken, rows, bad));
  EXPECT_EQ(bad, 6);
  EXPECT_TRUE(rows.empty());
  broken = lines;
  broken[3] = kIntelHexEnd;  // not a data record
  EXPECT_FALSE(ImageRows(broken, rows, bad));
  EXPECT_EQ(bad, 4);
  // A version line alone holds no rows and is refused.
  EXPECT_FALSE(ImageRows({"REV 07.502.150"}, rows, bad));
}

// The key must change with one flipped bit of data and with the source name, stay equal for equal
// input, and start with the source and a space.
TEST(FirmwareImage, TheKeyNamesSourceAndData) {
  const Rows a = ImageData(9);
  Rows b = a;
  b[8][15] ^= 1;
  EXPECT_EQ(ImageKey("slot 7", a), ImageKey("slot 7", a));
  EXPECT_NE(ImageKey("slot 7", a), ImageKey("slot 7", b));
  EXPECT_NE(ImageKey("slot 7", a), ImageKey("slot 8", a));
  EXPECT_EQ(ImageKey("file", a).rfind("file ", 0), 0u);
}

// ---------------------------------------------------------------- exchange

namespace {

class BootExchangeTest : public ::testing::Test {
 protected:
  // The panel must be in boot-loader mode before Start and running before the port opens its
  // device path.
  void SetUp() override {
    panel.SetBootLoaderMode(true);
    panel.Start();
    // The port, modem and device workers are the real ones, chained by raw pointer: dev uses
    // modem, and modem uses port.
    port = std::make_unique<TComPortWorker>(panel.DevicePath(), 0, nullptr, true);
    port->Reopen();
    modem = std::make_unique<TModemWorker>(port.get(), "", false, nullptr, false);
    dev = std::make_unique<TDevKorvant>(modem.get());
    // Gives all three reply classes 1.5 s; tests that expect missing acknowledgements shorten this
    // so retries fail fast.
    Timeouts(1500);
    // The exchange's three kinds of traffic map to the device's short, long and medium timeouts;
    // blocks use the medium one.
    link.command = [this](const std::string& w, std::string& r, bool log) { return dev->SendCommandShort(w, r, log); };
    link.longCommand = [this](const std::string& w, std::string& r, bool log) {
      return dev->SendCommandLong(w, r, log);
    };
    link.block = [this](const std::string& w, std::string& r, bool log) { return dev->SendCommandMedium(w, r, log); };
  }
  // Tear-down runs in reverse of SetUp so no worker outlives the one it points to, and the panel
  // stops last.
  void TearDown() override {
    dev.reset();
    modem.reset();
    port.reset();
    panel.Stop();
  }
  void Timeouts(int ms) {
    TDevKorvantTimeouts t;
    t.ShortMs = t.MediumMs = t.LongMs = ms;
    dev->SetTimeouts(t);
  }
  // Passes the fixture's resume state, options, observer and stop flag, so a test can read or
  // change them between two runs.
  TBootResult Run(const Rows& rows, const std::string& key = "slot 1 test") {
    return RunBootExchange(link, rows, key, resume, options, observer, stop);
  }
  // The command lines the virtual panel received, in order.
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (const auto& l : panel.Received()) out.push_back(l.text);
    return out;
  }
  // The panel's lines, a block cut after its number, the end command after "+EE".
  std::vector<std::string> SentHeads() const {
    std::vector<std::string> out;
    // Block lines are cut to "+W" plus number plus ':' (7 characters). End commands shrink to
    // "+EE" so their sums don't enter the comparison.
    for (const std::string& l : Sent())
      out.push_back(l.rfind("+W", 0) == 0 ? l.substr(0, 7) : l.rfind("+EE", 0) == 0 ? "+EE" : l);
    return out;
  }
  static std::vector<uint8_t> Flat(const Rows& rows) {
    std::vector<uint8_t> out;
    for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
    return out;
  }

  // Counts the exchange's callbacks; onSent runs after each count, so a test can act when a given
  // block has been stored.
  struct Counter : TBootObserver {
    int tries = 0, sent = 0, earlier = 0, resumes = 0;
    std::function<void()> onSent;
    void BlockTried() override { ++tries; }
    void BlockSent() override {
      ++sent;
      if (onSent) onSent();
    }
    void EarlierBlock() override { ++earlier; }
    void ResumeChanged(const TFirmwareResume&) override { ++resumes; }
  };

  VirtualPanel panel;
  std::unique_ptr<TComPortWorker> port;
  std::unique_ptr<TModemWorker> modem;
  std::unique_ptr<TDevKorvant> dev;
  TBootLink link;
  TFirmwareResume resume;
  TBootOptions options;
  Counter observer;
  std::atomic<bool> stop{false};
};

}  // namespace

TEST_F(BootExchangeTest, SeventeenLinesGoInThreeBlocksAndTheEndCommandCarriesTheSums) {
  const Rows rows = ImageData(17);
  // 17 rows make blocks at rows 0, 8 and 16, preceded by the boot-loader, version and erase
  // commands.
  ASSERT_EQ(Run(rows), TBootResult::kDone);
  EXPECT_EQ(SentHeads(), (std::vector<std::string>{"+BL", "+v", "+BE", "+W0000:", "+W0008:", "+W0010:", "+EE"}));
  const auto sent = Sent();
  EXPECT_EQ(sent[3].substr(0, 7), "+W0000:");
  EXPECT_EQ(sent[4].substr(0, 7), "+W0008:");
  // "+W0010:" (7), one row of 32 hex digits, then the ':' and two characters that end every block
  // text.
  EXPECT_EQ(sent[5].size(), 7u + 32 + 3) << "the third block holds one line";
  EXPECT_EQ(panel.Flash(), Flat(rows));
  EXPECT_TRUE(panel.UpdateCompleted());
  // After success the resume state is reset: row back to 1 and no image key.
  EXPECT_EQ(resume.row, 1);
  EXPECT_TRUE(resume.image.empty()) << "a finished update leaves nothing to resume";
}

TEST_F(BootExchangeTest, TheFourSumsTakeTheBlocksInTurn) {
  // Six blocks whose XOR bytes are 11, 22, 33, 44, 55, 66.
  Rows rows(48, std::vector<uint8_t>(16, 0));
  const uint8_t sums[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  // The other bytes are zero, so each block's XOR is just its first row's first byte.
  for (size_t b = 0; b < 6; ++b) rows[b * 8][0] = sums[b];
  ASSERT_EQ(Run(rows), TBootResult::kDone);
  // Block b folds into sum b % 4: sum 0 = 0x11^0x55 = 0x44, sum 1 = 0x22^0x66 = 0x44, sum 2 =
  // 0x33, sum 3 = 0x44, giving "44443344".
  EXPECT_EQ(Sent().back(), "+EE44443344");
}

TEST_F(BootExchangeTest, OnlyTheBlocksOwnNumberBeforeOkAcknowledgesIt) {
  struct Case {
    const char* name;
    std::string reply;
    bool acknowledged;
  };
  const Case cases[] = {
      {"number, line end, OK (the panel's own reply)", "", true},
      {"OK alone", "OK\r\n", false},
      {"another block's number", "0010\r\nOK\r\n", false},
  };
  // Short timeouts so an unaccepted reply costs 300 ms before the block is resent.
  Timeouts(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a clean panel log, no faults, a fresh resume state and zeroed
    // counters, since the fixture is shared.
    panel.ClearReceived();
    panel.ClearFaults();
    resume = TFirmwareResume();
    observer = Counter();
    // The fault replaces the panel's reply to the first "+W0008" only; the resend gets the normal
    // reply.
    if (!c.reply.empty()) panel.AddFault(VirtualPanel::Fault::Replace("+W0008", c.reply, 1));
    // 24 rows: three blocks, 0000, 0008 and 0010.
    ASSERT_EQ(Run(ImageData(24)), TBootResult::kDone);
    int block8 = 0;
    for (const std::string& l : Sent()) block8 += l.rfind("+W0008", 0) == 0;
    EXPECT_EQ(block8, c.acknowledged ? 1 : 2);
  }
}

TEST_F(BootExchangeTest, ABlockNeverAcknowledgedIsSentTenTimesAndTheStateStaysAtIt) {
  Timeouts(200);
  // A count of -1 replaces every reply to the block, so it is never acknowledged.
  panel.AddFault(VirtualPanel::Fault::Replace("+W0008", "OK\r\n", -1));
  EXPECT_EQ(Run(ImageData(24)), TBootResult::kBlockFailed);
  int block8 = 0;
  for (const std::string& l : Sent()) block8 += l.rfind("+W0008", 0) == 0;
  EXPECT_EQ(block8, 10);
  // Rows are counted from 1: one stored block of 8 rows leaves row 9 next. xorIndex is one more
  // than the number of stored blocks here (one block gives 2, three give 4).
  EXPECT_EQ(resume.row, 9);
  EXPECT_EQ(resume.xorIndex, 2);
  EXPECT_EQ(SentHeads().back(), "+W0008:") << "no end command after a failed block";

  // The file's exchange gives a block three tries.
  panel.ClearReceived();
  resume = TFirmwareResume();
  // The fault is still active, so only the try limit changes the count.
  options.blockTries = 3;
  EXPECT_EQ(Run(ImageData(24)), TBootResult::kBlockFailed);
  block8 = 0;
  for (const std::string& l : Sent()) block8 += l.rfind("+W0008", 0) == 0;
  EXPECT_EQ(block8, 3);
}

TEST_F(BootExchangeTest, AnUpdateInterruptedAfterBlock0010ResumesAtRow25WithoutErasing) {
  Timeouts(200);
  const Rows rows = ImageData(40);
  // The panel stores three blocks (rows 0 to 23) and then stops answering.
  panel.SetBootStopAfterBlocks(3);
  ASSERT_EQ(Run(rows), TBootResult::kBlockFailed);
  EXPECT_EQ(resume.row, 25);
  EXPECT_EQ(resume.xorIndex, 4);
  uint8_t x[3];
  // The expected sums come from the same block texts the exchange builds, one per stored block;
  // the fourth slot is still 0.
  for (int b = 0; b < 3; ++b) BootBlockText(rows, static_cast<size_t>(b) * 8, false, x[b]);
  EXPECT_EQ(resume.blockXor, (std::array<uint8_t, 4>{x[0], x[1], x[2], 0}));

  // -1 lets the panel store every block again.
  panel.SetBootStopAfterBlocks(-1);
  panel.ClearReceived();
  observer = Counter();
  ASSERT_EQ(Run(rows), TBootResult::kDone);
  // No "+BE": resuming at row 25 continues at block 0x18 (row 24) without erasing, and the sums
  // resume from the stored three.
  EXPECT_EQ(SentHeads(), (std::vector<std::string>{"+BL", "+v", "+W0018:", "+W0020:", "+EE"}));
  EXPECT_EQ(observer.earlier, 2) << "block starts 1 and 9 are stepped past; 17 is not (17 + 8 < 25 fails)";
  // One erase over both runs, from the first.
  EXPECT_EQ(panel.Erases(), 1);
  EXPECT_EQ(panel.Flash(), Flat(rows));
  EXPECT_TRUE(panel.UpdateCompleted());
}

TEST_F(BootExchangeTest, AResumeStateOfAnotherImageStartsOver) {
  resume.row = 25;
  resume.xorIndex = 4;
  resume.blockXor = {1, 2, 3, 0};
  resume.image = "slot 1 another";
  // The key differs from the stored one, so the stored row, index and sums are dropped.
  ASSERT_EQ(Run(ImageData(17), "file abc"), TBootResult::kDone);
  EXPECT_EQ(SentHeads(), (std::vector<std::string>{"+BL", "+v", "+BE", "+W0000:", "+W0008:", "+W0010:", "+EE"}));
  EXPECT_TRUE(panel.UpdateCompleted()) << "the sums start from zero again";
}

TEST_F(BootExchangeTest, WithoutBootLdrInTheVersionReplyNothingIsErasedOrSent) {
  Timeouts(200);
  // The version reply is replaced on every try by one that lacks the boot-loader mark.
  panel.AddFault(VirtualPanel::Fault::Replace("+v", "v>REV 07.502.146\r\nOK\r\n", -1));
  EXPECT_EQ(Run(ImageData(17)), TBootResult::kNotConfirmed);
  // The version command is tried three times, and no erase or block follows.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"+BL", "+v", "+v", "+v"}));
  EXPECT_EQ(panel.Erases(), 0);
}

TEST_F(BootExchangeTest, AStopIsHonouredAtTheNextBlockBoundary) {
  const Rows rows = ImageData(40);
  // The stop flag is raised while the second block is being reported, so the exchange must notice
  // it before the third block.
  observer.onSent = [this] {
    if (observer.sent == 2) stop = true;
  };
  EXPECT_EQ(Run(rows), TBootResult::kStopped);
  EXPECT_EQ(SentHeads().back(), "+W0008:");
  // Two stored blocks (16 rows) leave row 17 as the resume point.
  EXPECT_EQ(resume.row, 17);
  EXPECT_EQ(panel.BlocksStored(), 2);
}
