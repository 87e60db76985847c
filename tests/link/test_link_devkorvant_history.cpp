// History reads against the virtual panel: the write pointer, range reads and
// their time-outs, paging across the ring's end, the record cache, erasing.
#include <string>
#include <vector>

#include "devkorvant_fixture.h"

namespace {

// Tests drive TDevKorvant against the fixture's VirtualPanel, where the panel holds a history ring
// and injects faults per command and Sent, LastSent and ClearSent show which commands the device
// wrote. Many checks rest on cache state built earlier in the same test, so steps within a test
// must stay in order. Names, IndexRange and Concat turn record lines and index spans into
// comparable lists of index texts, so a whole page can be checked in one comparison.
std::vector<std::string> Names(const TRecordLines& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.emplace_back(RecordLineName(l));
  return out;
}

// Both ends are inclusive, so IndexRange(0, 3) gives four index texts.
std::vector<std::string> IndexRange(int first, int last) {
  std::vector<std::string> out;
  for (int i = first; i <= last; ++i) out.push_back(RecordIndexText(static_cast<uint32_t>(i)));
  return out;
}

// Takes the first list by value so it can append to it and return it without touching the caller's
// copy.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class HistoryTest : public DevKorvantTest {
 protected:
  // A wrapped ring of the given family, known to the command set too.
  void WrappedRing(uint16_t family) {
    panel.SetHistoryFamily(family);
    panel.FillHistory(panel.RingSize() + 100);
    ASSERT_TRUE(panel.Wrapped());
    dev->FFamilyCode = family;
    ClearSent();
  }
};

TEST_F(HistoryTest, WritePointer) {
  panel.SetWritePointer(0x1234);
  int32_t p = 0;
  ASSERT_TRUE(dev->ReadPoint(p));
  EXPECT_EQ(p, 0x1234);
  EXPECT_EQ(dev->HistoryPointer(), 0x1234);
  EXPECT_EQ(LastSent(), "+point");

  // A reply that is not valid hex must leave both the out value and the stored pointer as they
  // were.
  panel.AddFault(VirtualPanel::Fault::BadValue("+point", "12G4"));
  p = 5;
  EXPECT_FALSE(dev->ReadPoint(p));
  EXPECT_EQ(p, 5);
  EXPECT_EQ(dev->HistoryPointer(), 0x1234);
}

TEST_F(HistoryTest, RangeReadTimeOutGrowsWithTheRange) {
  // These four points fit 1000 ms per record with a 2500 ms floor: one or two records give 2500,
  // three give 3000 and thirty-two give 32000.
  EXPECT_EQ(dev->RangeReadTimeoutMs(7, 7), 2500);
  EXPECT_EQ(dev->RangeReadTimeoutMs(7, 8), 2500);
  EXPECT_EQ(dev->RangeReadTimeoutMs(7, 9), 3000);
  EXPECT_EQ(dev->RangeReadTimeoutMs(32, 63), 32000);
}

TEST_F(HistoryTest, RangeReadBringsTheLinesIntoTheCache) {
  panel.SetHistoryFamily(502);
  panel.FillHistory(100);
  dev->FFamilyCode = 502;
  TRecordLines lines;
  ASSERT_TRUE(dev->ReadRecordRange(32, 63, lines));
  // Both ends go as four hex digits: 32 is 0020 and 63 is 003F.
  EXPECT_EQ(LastSent(), "+read0020003F");
  ASSERT_EQ(lines.size(), 32u);
  for (int i = 32; i <= 63; ++i) EXPECT_EQ(lines[static_cast<size_t>(i - 32)], panel.RecordLine(i));
  EXPECT_EQ(dev->RecordCacheLines(), lines);

  // Extra lines go into the cache unchecked; missing ones are simply absent.
  panel.AddFault(VirtualPanel::Fault::ExtraLines(2));
  ASSERT_TRUE(dev->ReadRecordRange(0, 1, lines));
  EXPECT_EQ(Names(lines), IndexRange(0, 3));
  panel.AddFault(VirtualPanel::Fault::MissingLines(1));
  ASSERT_TRUE(dev->ReadRecordRange(70, 72, lines));
  EXPECT_EQ(Names(lines), IndexRange(70, 71));
  // The cache holds 32 lines from the first read, 4 from 0..1 with two extra lines, and 2 from
  // 70..72 with one line missing.
  EXPECT_EQ(dev->RecordCacheCount(), 32u + 4u + 2u);
}

TEST_F(HistoryTest, FailedRangeReadLeavesListAndCacheAlone) {
  ShortTimeouts();
  panel.FillHistory(10);
  // Three unanswered tries of the same command end the read. After that the list is cleared and
  // nothing reaches the cache.
  panel.AddFault(VirtualPanel::Fault::NoReply("+read", 3));
  TRecordLines lines = {"stale"};
  EXPECT_FALSE(dev->ReadRecordRange(7, 9, lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(dev->RecordCacheCount(), 0u);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"+read00070009", "+read00070009", "+read00070009"}));
}

TEST_F(HistoryTest, PageAcrossTheRingsEndForBothFamilies) {
  struct Case { uint16_t family; int max; const char* firstLine; const char* secondLine; int tail; };
  // Reading 32 from 65490 (FFD2) splits at the ring's end. Family 502 ends at 65503 (FFDF), which
  // leaves 14 records and 18 more from 0 to 17 (0011). Family 118 ends at 65519 (FFEF), which
  // leaves 30 records and 2 more from 0 to 1.
  for (Case c : {Case{502, 65503, "+readFFD2FFDF", "+read00000011", 17},
                 Case{118, 65519, "+readFFD2FFEF", "+read00000001", 1}}) {
    SCOPED_TRACE(c.family);
    WrappedRing(c.family);
    TRecordLines lines;
    ASSERT_TRUE(dev->ReadRecords(65490, 32, lines));
    EXPECT_EQ(Sent(), (std::vector<std::string>{c.firstLine, c.secondLine}));
    EXPECT_EQ(Names(lines), Concat(IndexRange(65490, c.max), IndexRange(0, c.tail)));
    EXPECT_EQ(lines.front(), panel.RecordLine(65490));
    EXPECT_EQ(lines.back(), panel.RecordLine(c.tail));
    // Each line is four hex digits and a '>' ahead of the record text.
    EXPECT_EQ(lines.front().size(), 5u + static_cast<size_t>(RecordTextLength(c.family)));

    // The same page again comes from the cache alone.
    ClearSent();
    TRecordLines again;
    ASSERT_TRUE(dev->ReadRecords(65490, 32, again));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(again, lines);
    // A new device starts with an empty cache, so the next family cannot be served from this one's
    // lines.
    dev = std::make_unique<TDevKorvant>(modem.get());  // a fresh cache for the next family
  }
}

TEST_F(HistoryTest, OneReadPerRunOfMissingIndexes) {
  panel.FillHistory(40);
  TRecordLines lines;
  ASSERT_TRUE(dev->ReadRecordRange(5, 5, lines));
  ASSERT_TRUE(dev->ReadRecordRange(9, 9, lines));
  ClearSent();
  ASSERT_TRUE(dev->ReadRecords(4, 8, lines));
  // With 5 and 9 already cached, the page 4..11 leaves three runs to fetch: 4, 6..8 and 10..11
  // (000A..000B).
  EXPECT_EQ(Sent(), (std::vector<std::string>{"+read00040004", "+read00060008", "+read000A000B"}));
  ASSERT_EQ(lines.size(), 8u);
  for (int i = 4; i <= 11; ++i) EXPECT_EQ(lines[static_cast<size_t>(i - 4)], panel.RecordLine(i));

  ClearSent();
  ASSERT_TRUE(dev->ReadRecords(4, 8, lines));
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Names(lines), IndexRange(4, 11));

  // A dropped line is read again, alone.
  dev->DropCachedRecord(7);
  // Dropping an index that is no longer cached does nothing.
  dev->DropCachedRecord(7);  // nothing left to drop
  ASSERT_TRUE(dev->ReadRecords(4, 8, lines));
  EXPECT_EQ(Sent(), std::vector<std::string>{"+read00070007"});
  EXPECT_EQ(Names(lines), IndexRange(4, 11));
}

TEST_F(HistoryTest, FailedRunKeepsWhatWasGathered) {
  ShortTimeouts();
  panel.FillHistory(40);
  TRecordLines lines;
  ASSERT_TRUE(dev->ReadRecordRange(5, 5, lines));
  panel.AddFault(VirtualPanel::Fault::NoReply("+read0006000B", 3));
  EXPECT_FALSE(dev->ReadRecords(4, 8, lines));
  // Run 4 succeeded and 5 was cached. Run 6..11 then failed, so the list keeps 4 and 5 and the
  // cache holds just those two.
  EXPECT_EQ(Names(lines), IndexRange(4, 5));
  EXPECT_EQ(dev->RecordCacheCount(), 2u);

  // A failed first part at the ring's end skips the part from 0.
  panel.ClearFaults();
  // The first part starts at 65518 (FFEE). Once its three tries fail, the read stops without
  // asking from 0, and nothing has been gathered.
  panel.AddFault(VirtualPanel::Fault::NoReply("+readFFEE", 3));
  ClearSent();
  EXPECT_FALSE(dev->ReadRecords(65518, 4, lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(SentOnceReceived(3).size(), 3u);
}

TEST_F(HistoryTest, MissingLinesAreAskedForAgain) {
  panel.FillHistory(40);
  panel.AddFault(VirtualPanel::Fault::MissingLines(2));
  TRecordLines lines;
  ASSERT_TRUE(dev->ReadRecords(0, 8, lines));
  EXPECT_EQ(Names(lines), IndexRange(0, 5));
  ClearSent();
  ASSERT_TRUE(dev->ReadRecords(0, 8, lines));
  // The first read got 0..5 because the last two lines were withheld. The second read fetches only
  // 6..7.
  EXPECT_EQ(Sent(), std::vector<std::string>{"+read00060007"});
  EXPECT_EQ(Names(lines), IndexRange(0, 7));
}

TEST_F(HistoryTest, CacheLookupFirstLineWinsAndNamesIgnoreCase) {
  panel.AddFault(VirtualPanel::Fault::Replace(
      "+read", "0005>AAAA\r\n0005>BBBB\r\n000a>CCCC\r\n5>DDDD\r\nno name\r\n\r\n0006>EEEE\r\nOK\r\n"));
  TRecordLines lines;
  ASSERT_TRUE(dev->ReadRecordRange(5, 6, lines));
  EXPECT_EQ(lines, (TRecordLines{"0005>AAAA", "0005>BBBB", "000a>CCCC", "5>DDDD", "no name", "",
                                 "0006>EEEE"}));
  int pos = -1;
  ASSERT_TRUE(dev->FindCachedRecord(5, pos));
  EXPECT_EQ(dev->CachedLine(pos), "0005>AAAA");
  // Index 10 matches the lower-case name 000a.
  ASSERT_TRUE(dev->FindCachedRecord(10, pos));
  EXPECT_EQ(dev->CachedLine(pos), "000a>CCCC");
  EXPECT_FALSE(dev->FindCachedRecord(0x1234, pos));

  // Each drop removes one matching line, the first one, so the second 0005 line is found next.
  // "5>DDDD" never matches 5.
  dev->DropCachedRecord(5);
  ASSERT_TRUE(dev->FindCachedRecord(5, pos));
  EXPECT_EQ(dev->CachedLine(pos), "0005>BBBB");
  dev->DropCachedRecord(5);
  EXPECT_FALSE(dev->FindCachedRecord(5, pos));
  EXPECT_EQ(dev->RecordCacheLines(),
            (TRecordLines{"000a>CCCC", "5>DDDD", "no name", "", "0006>EEEE"}));
}

TEST_F(HistoryTest, LinesStandBeforeTheRepliesOk) {
  panel.AddFault(VirtualPanel::Fault::Replace("+read", "0007>AAAA\r\n0008>BBBB\r\nok\r\n"));
  TRecordLines lines = {"stale"};
  ASSERT_TRUE(dev->ReadRecordRange(7, 8, lines));
  // The reply's closing ok or OK is not a record line, in either case.
  EXPECT_EQ(lines, (TRecordLines{"0007>AAAA", "0008>BBBB"}));  // "ok" in lower case ends it too
  EXPECT_EQ(dev->RecordCacheCount(), 2u);

  // Also when the "OK" follows the last line directly.
  panel.AddFault(VirtualPanel::Fault::Replace("+read", "0007>AAAA\r\n0008>BBBBOK\r\n"));
  ASSERT_TRUE(dev->ReadRecordRange(7, 8, lines));
  EXPECT_EQ(lines, (TRecordLines{"0007>AAAA", "0008>BBBB"}));
}

TEST_F(HistoryTest, CacheStaysRightThroughManyDrops) {
  panel.FillHistory(12000);
  TRecordLines lines;
  // 10000 records, 0..9999, are cached. The loop below drops every index not of the form 4k+3,
  // which leaves 2500.
  ASSERT_TRUE(dev->ReadRecordRange(0, 9999, lines));
  // Three of every four lines go; the holes get closed on the way.
  for (uint16_t i = 0; i < 10000; ++i)
    if (i % 4 != 3) dev->DropCachedRecord(i);
  EXPECT_EQ(dev->RecordCacheCount(), 2500u);
  int pos;
  for (uint16_t i = 0; i < 10000; ++i) {
    ASSERT_EQ(dev->FindCachedRecord(i, pos), i % 4 == 3) << i;
    if (i % 4 == 3) {
      ASSERT_EQ(dev->CachedLine(pos), panel.RecordLine(i));
    }
  }
  ClearSent();
  ASSERT_TRUE(dev->ReadRecords(9990, 20, lines));
  // In 9990..10009 only 9991, 9995 and 9999 are cached. That leaves runs 9990 (2706), 9992..9994
  // (2708..270A), 9996..9998 (270C..270E) and 10000..10009 (2710..2719).
  EXPECT_EQ(Sent(), (std::vector<std::string>{"+read27062706", "+read2708270A", "+read270C270E",
                                              "+read27102719"}));
  EXPECT_EQ(Names(lines), IndexRange(9990, 10009));
}

TEST_F(HistoryTest, EraseEmptiesTheCache) {
  panel.FillHistory(64);
  int32_t p;
  ASSERT_TRUE(dev->ReadPoint(p));
  TRecordLines lines;
  ASSERT_TRUE(dev->ReadRecords(0, 32, lines));

  ShortTimeouts();
  panel.AddFault(VirtualPanel::Fault::NoReply("+erase", 3));
  // A failed erase keeps the 32 cached lines and the pointer 64 read earlier.
  EXPECT_FALSE(dev->EraseHistory());
  EXPECT_EQ(dev->RecordCacheCount(), 32u);
  EXPECT_EQ(dev->HistoryPointer(), 64);

  ClearSent();
  ASSERT_TRUE(dev->EraseHistory());
  EXPECT_EQ(Sent(), std::vector<std::string>{"+erase"});
  EXPECT_EQ(dev->RecordCacheCount(), 0u);
  EXPECT_EQ(dev->HistoryPointer(), 0);
  ClearSent();
  // With the cache emptied, the whole page 0..31 (001F) is asked for again, and record 0 now reads
  // as the family's empty record.
  ASSERT_TRUE(dev->ReadRecords(0, 32, lines));
  EXPECT_EQ(Sent(), std::vector<std::string>{"+read0000001F"});
  EXPECT_EQ(lines.front(), "0000>" + EmptyRecord(panel.HistoryFamily()));
}

TEST_F(HistoryTest, PanelRecordsCheckAndDecode) {
  for (uint16_t family : {uint16_t{502}, uint16_t{46}}) {
    SCOPED_TRACE(family);
    panel.SetHistoryFamily(family);
    panel.FillHistory(5);
    dev = std::make_unique<TDevKorvant>(modem.get());
    dev->FFamilyCode = family;
    TRecordLines lines;
    // Only five records were filled, so the sixth line read is the family's empty record.
    ASSERT_TRUE(dev->ReadRecords(0, 6, lines));
    ASSERT_EQ(lines.size(), 6u);
    for (int i = 0; i < 5; ++i) {
      const auto point = VirtualPanel::GeneratedPoint(i);
      const std::string value(RecordLineValue(lines[static_cast<size_t>(i)]));
      EXPECT_TRUE(RecordChecksumOk(static_cast<uint16_t>(i), value));
      THistoryRecord r;
      // Families from 130 upward use the 52 layout, which is the only one checked for voltage.
      // Lower families use the 48 layout.
      ASSERT_TRUE(family >= 130 ? dev->ParseRecord52(value, r) : dev->ParseRecord48(value, r));
      EXPECT_NEAR(r.Latitude * r.LatitudeSign, point.latitude / 100000.0, 1e-9);
      EXPECT_NEAR(r.Longitude * r.LongitudeSign, point.longitude / 100000.0, 1e-9);
      EXPECT_NEAR(r.Speed, point.speed / 1000.0 * 1.852, 1e-9);
      EXPECT_EQ(r.Analog1, point.analog1);
      EXPECT_EQ(r.Kind, point.kind);
      EXPECT_EQ(r.KeyNumber, point.key);
      if (family >= 130) {
        EXPECT_EQ(r.Voltage, point.voltage);
      }
      EXPECT_DOUBLE_EQ(r.DateTime, EncodeDateTime(2000 + point.year, point.month, point.day,
                                                  point.hour, point.minute, point.second));
    }
    EXPECT_EQ(std::string(RecordLineValue(lines[5])), EmptyRecord(family));
  }
}

TEST_F(HistoryTest, BadChecksumIsTheCallersToFind) {
  panel.FillHistory(4);
  panel.AddFault(VirtualPanel::Fault::BadChecksum("+read", 1));
  TRecordLines lines;
  // The range read succeeds even though one line's checksum is wrong. Checking it with
  // RecordChecksumOk is left to the caller.
  ASSERT_TRUE(dev->ReadRecordRange(0, 3, lines));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(RecordChecksumOk(0, RecordLineValue(lines[0])));
  EXPECT_FALSE(RecordChecksumOk(1, RecordLineValue(lines[1])));
}

}  // namespace
