// TController: reading and writing the Events page, in the panel's order.
// Families 103 on have the full exchange (work modes 1 to 7 and what they
// bring); older families have modes 1 and 2 and one alarm phone.
//
// The routines run on the command loop. Values and colours go through the
// window by name; the page's state is taken, and the mode 6 table filled, by
// synchronised calls. A read applies the work mode it found on the page (the
// window's queue drained in a synchronised call) before the steps that depend
// on the checked mode.
#include <cstring>
#include <stdexcept>
#include <string>

#include "config/session/controller.h"
#include "config/session/events_codes.h"
#include "config/session/events_snapshot.h"
#include "config/session/page_info.h"
#include "config/session/session_window.h"
#include "config/session/scoped_flag.h"
#include "config/session/ui_sync.h"
#include "link/dev_korvant.h"

namespace {

using namespace EventsCodes;

constexpr const char* kEventsPage = "formEvents";

// The Events page's field rows, in table order.
const std::vector<TFieldBinding>& EventsFields(const TSessionWindow& W) {
  for (const TSessionPage& p : W.Pages())
    if (std::strcmp(p.info->formName, kEventsPage) == 0) return W.PageFields(*p.page);
  throw std::logic_error("the window has no Events page");
}

TEventsSnapshot TakeSnapshot(TController& C) {
  TEventsSnapshot s;
  UiSync::Call([&] { s = C.Window().EventsSnapshot(); });
  return s;
}

}  // namespace

// ---------------------------------------------------------------- helpers

namespace {

// The routines' common steps over one controller and the page.
class TEventsIo {
 public:
  TEventsIo(TController& C, const std::vector<TFieldBinding>& Fields) : c(C), fields(Fields), dev(*C.Device()) {}

  // A control of the Events page by name.
  static TControlAddress On(const QString& Name) { return {kEventsPage, Name}; }
  void Highlight(std::initializer_list<const char*> Labels, bool Ok) { c.HighlightField(kEventsPage, Labels, Ok); }
  void Post(const QString& Name, const QString& Text) { c.Window().PostControlText(On(Name), Text); }
  void PostBool(const QString& Name, bool Value) { Post(Name, Value ? "-1" : "0"); }
  void PostInt(const QString& Name, int Value) { Post(Name, QString::number(Value)); }
  // A column of flag boxes: Prefix1..Prefix7.
  void PostFlags(const char* Prefix, const TFlags7& Flags) {
    for (size_t i = 0; i < 7; ++i) PostBool(Prefix + QString::number(i + 1), Flags[i]);
  }
  // One of the three event masks: read, coloured by the column's label, shown.
  void ReadMask(bool (TDevKorvant::*Read)(TFlags7&), const char* Label, const char* Boxes) {
    TFlags7 f{};
    const bool ok = (dev.*Read)(f);
    c.HighlightField(On(Label), ok);
    if (ok) PostFlags(Boxes, f);
  }
  void WriteMask(bool (TDevKorvant::*Write)(const TFlags7&), const char* Label, const TFlags7& Flags) {
    c.HighlightField(On(Label), (dev.*Write)(Flags));
  }
  void PostModes(int Mode) {
    for (int i = 0; i < 7; ++i) PostBool("RadioButton" + QString::number(i + 1), Mode == i + 1);
  }
  // The outputs as the panel has them now (the "SET" button writes them).
  void ReadOutputs() {
    bool out1 = false, out2 = false;
    const bool ok = dev.ReadOuts(out1, out2);
    Highlight({"lbcb1", "lbcb2"}, ok);
    if (!ok) return;
    PostBool("CheckBox1", out1);
    PostBool("CheckBox2", out2);
  }
  const TFieldBinding& Field(const char* Name) const {
    for (const TFieldBinding& f : fields)
      if (f.row->control && std::strcmp(f.row->control, Name) == 0) return f;
    throw std::logic_error(std::string("the Events page has no field ") + Name);
  }
  bool ReadField(const char* Name) { return c.ReadField(Field(Name)); }
  bool WriteField(const char* Name, const TEventsSnapshot& S) { return c.WriteField(Field(Name), S.Value(fields, Name)); }
  // A write whose value may not be sendable: such a value fails the field alone.
  template <typename Send>
  bool Guarded(const char* Name, Send send) {
    try {
      return send();
    } catch (const TFieldValueError& e) {
      c.FieldNotWritten(Field(Name), e.what());
      return false;
    }
  }
  TController& c;
  const std::vector<TFieldBinding>& fields;
  TDevKorvant& dev;
};

}  // namespace

// ---------------------------------------------------------------- read

void TController::ReadEventsPageOld() {
  TEventsIo io(*this, EventsFields(*FWindow));
  io.ReadMask(&TDevKorvant::ReadZAct, "lbSrab", "cbHS");
  io.ReadMask(&TDevKorvant::ReadZRen, "lbVost", "cbHV");
  io.ReadMask(&TDevKorvant::ReadFlagAct, "lbSrab2", "cbFS");
  TFlags7 flags{};
  int32_t mode = 0;
  const bool renOk = FDevice->ReadFlagRen(flags, mode);
  HighlightField(io.On("lbVost2"), renOk);
  if (renOk) {
    io.PostFlags("cbFV", flags);
    io.PostBool("RadioButton1", mode == 1);
    io.PostBool("RadioButton2", mode == 2);
  }
  std::string phone;
  const bool phoneOk = FDevice->ReadAlPhone(phone);
  HighlightField(io.On("lbp1"), phoneOk);
  if (phoneOk) io.Post("etPhone1", QString::fromStdString(phone));
  io.ReadOutputs();
}

void TController::ReadEventsPage() {
  TEventsIo io(*this, EventsFields(*FWindow));
  const TPanelIdentity id = Identity();

  // The work mode first: what follows depends on it.
  TFlags7 renFlags{};
  int32_t m = 0;
  const bool renOk = FDevice->ReadFlagRen(renFlags, m);
  if (GetNewLineFlag()) m = 1;
  io.ReadMask(&TDevKorvant::ReadZAct, "lbSrab", "cbHS");
  io.ReadMask(&TDevKorvant::ReadZRen, "lbVost", "cbHV");
  io.ReadMask(&TDevKorvant::ReadFlagAct, "lbSrab2", "cbFS");

  HighlightField(io.On("lbVost2"), renOk);
  TScopedFlag reg6Updating([this](bool on) { UiSync::Call([this, on] { FWindow->SetEventsReg6Updating(on); }); });
  if (renOk) {
    io.PostFlags("cbFV", renFlags);
    io.PostModes(m);
  }
  // The work mode on the page now (checking a mode button lays the page out).
  int shownMode = 0;
  UiSync::Call([&] { shownMode = FWindow->ApplyEventsMode(renOk ? m : 0); });

  if (m == 6) {
    std::string text;
    TReg6Reply reply;
    if (FDevice->ReadReg6Set(text) && ParseReg6(text, reply)) {
      UiSync::Call([&] {
        reg6Updating.Release();
        FWindow->FillEventsReg6(reply);
      });
    }
  }

  io.ReadField("etPhone1");
  io.ReadField("etPhone2");
  if (fw::kAlarmLogic.Holds(id)) {
    uint8_t mode1 = 0, mode2 = 0;  // a code the reply leaves unset shows "not used"
    bool andLogic = false;
    const bool ok = FDevice->ReadAlLogic(mode1, mode2, andLogic);
    io.Highlight({"lbp1", "lbp2"}, ok);
    if (ok) {
      io.PostBool("num1rb1", andLogic);
      io.PostBool("num1rb2", !andLogic);
      io.PostInt("cb1", mode1);
      io.PostInt("cb2", mode2);
    }
  }
  reg6Updating.Release();

  io.ReadOutputs();

  if (fw::kWorkMode4.Holds(id) && shownMode == 4) {
    io.ReadField("meFeedTime");
    io.ReadField("meFeedPause");
    if (fw::kIdentTime.Holds(id)) io.ReadField("meIdentTime");
  }
  if (fw::kWorkMode5.Holds(id) && shownMode == 5) {
    io.ReadField("meFeedTime");
    io.ReadField("meFeedPause");
    std::string text;
    const bool ok = FDevice->ReadInit5Mode(text);
    io.Highlight({"lbIdent", "lbInvOff", "lbInvOn"}, ok);
    if (ok) {
      const TInit5Reply r = ParseInit5(text);
      if (r.ident) io.Post("meIdent", QString::number(*r.ident));
      io.PostBool("rbInvOff", r.inversionOff);
      io.PostBool("rbInvOn", !r.inversionOff);
    }
    std::string code;
    const bool blockOk = FDevice->ReadBSettings(code);
    io.Highlight({"lbBlock1", "lbBlock2", "lbBlock3"}, blockOk);
    if (blockOk) {
      const int button = BlockButton(code);
      io.PostBool("rbBlock1", button == 1);
      io.PostBool("rbBlock2", button == 2);
      io.PostBool("rbBlock3", button == 3);
    }
  }

  // Analog inputs: frequency sensors first, they take precedence over the
  // pulse and averaging codes that follow.
  int layout = 0;
  UiSync::Call([&] { layout = FWindow->EventsAnalogLayout(); });
  // The lists of the layout shown: cbAn11..13 and cbAn21..23 (only posted to with a layout).
  const QString an1 = QString("cbAn1%1").arg(layout);
  const QString an2 = QString("cbAn2%1").arg(layout);
  bool f1 = false, f2 = false, p1 = false, p2 = false;
  if (fw::kAnalogLayout2.Holds(id)) {
    std::string code;
    const bool ok = FDevice->ReadFreqSens(code);
    io.Highlight({"lbAn1", "lbAn2"}, ok);
    if (ok && m != 6 && (layout == 2 || layout == 3)) {
      const int freq = FrequencyItem(layout);
      if (layout == 2) {
        f1 = code == "00";
        f2 = code == "01";
        io.PostInt(an1, f1 ? freq : 0);
        io.PostInt(an2, f2 ? freq : 0);
      } else {
        f1 = code == "00" || code == "02";
        f2 = code == "01" || code == "02";
        if (f1) io.PostInt(an1, freq);
        if (f2) io.PostInt(an2, freq);
      }
      UiSync::Call([&] { FWindow->ApplyEventsInputLayout(); });
    }
  }
  if (fw::kAnalogInputs.Holds(id)) {
    std::string code;
    const bool ok = FDevice->ReadSensFlow(code);
    io.Highlight({"lbAn1", "lbAn2"}, ok);
    if (ok && layout >= 1) {
      const int pulse = PulseItem(layout);
      const bool on1 = PulseOn1(code), on2 = PulseOn2(code);
      if (layout == 1) {
        p1 = on1;
        p2 = on2;
        io.PostInt(an1, p1 ? pulse : 0);
        io.PostInt(an2, p2 ? pulse : 0);
      } else {
        if (on1 && !f1) {
          p1 = true;
          io.PostInt(an1, pulse);
        }
        if (on2 && m != 6 && !f2) {
          p2 = true;
          io.PostInt(an2, pulse);
        }
      }
    }
  }

  if (fw::kWorkMode7.Holds(id) && shownMode == 7) {
    std::string text;
    TReg7Reply r;
    const bool ok = FDevice->ReadReg7Set(text) && ParseReg7(text, r);
    io.Highlight({"lb71", "lb73", "lb74"}, ok);
    if (ok) {
      io.PostInt("cb73", r.periodItem);
      io.Post("me71", QString::number(r.duration));
      io.PostInt("cb74", r.onTimeItem);
    }
    io.ReadField("me72");
  }
  if (fw::kDispatcherOutput.Holds(id)) io.ReadField("meDisound");
  if (fw::kAnalogLayout3.Holds(id)) {
    std::string code;
    const bool ok = FDevice->ReadAlgFuel(code);
    io.Highlight({"lbAn1", "lbAn2"}, ok);
    const std::string head = code.substr(0, 2);
    if (ok && layout == 3 && (head == "FF" || head == "00")) {
      const int item = head == "FF" ? 0 : 1;
      if (!p1 && !f1) io.PostInt(an1, item);
      if (!p2 && !f2) io.PostInt(an2, item);
    }
  }
  if (fw::kRtvModule.Holds(id)) {
    int32_t input = 0;
    const bool ok = FDevice->ReadRtvFlag(input);
    HighlightField(io.On("lbGenTr"), ok);
    if (ok) {
      int index = 0;
      UiSync::Call([&] {
        index = FWindow->EventsFobItem(input);
      });
      io.PostInt("cbGenTr", index);
      for (const char* b : {"btnAdd", "btnDel"}) io.Post(b, index > 0 ? "VisibleTrue" : "VisibleFalse");
    }
    std::string mode;
    FDevice->ReadRtvMode(mode);  // read as the panel expects it; the value is not used
  }
}

// ---------------------------------------------------------------- write

void TController::WriteEventsPageOld() {
  TEventsIo io(*this, EventsFields(*FWindow));
  const TEventsSnapshot s = TakeSnapshot(*this);
  io.WriteMask(&TDevKorvant::WriteZAct, "lbSrab", s.hs);
  io.WriteMask(&TDevKorvant::WriteZRen, "lbVost", s.hv);
  io.WriteMask(&TDevKorvant::WriteFlagAct, "lbSrab2", s.fs);
  HighlightField(io.On("lbVost2"), FDevice->WriteFlagRen(s.fv, s.Mode(1) ? 1 : 2));
  const std::string phone = s.Value(io.fields, "etPhone1").text.toStdString();
  HighlightField(io.On("lbp1"), FDevice->WriteAlPhone(phone.empty() ? std::string(" ") : phone));
}

void TController::WriteEventsPage() {
  TEventsIo io(*this, EventsFields(*FWindow));
  const TPanelIdentity id = Identity();
  const TEventsSnapshot s = TakeSnapshot(*this);

  io.WriteMask(&TDevKorvant::WriteZAct, "lbSrab", s.hs);
  io.WriteMask(&TDevKorvant::WriteZRen, "lbVost", s.hv);
  io.WriteMask(&TDevKorvant::WriteFlagAct, "lbSrab2", s.fs);

  int m = 7;
  for (int i = 1; i <= 6; ++i)
    if (s.Mode(i)) {
      m = i;
      break;
    }
  if (m != 2 && m != 3) {  // Touch Memory keys need mode 2 or 3
    FDevice->WriteTouchOn(false);
    if (fw::kKeyHistoryWord.Holds(id)) FDevice->WriteIdTm(false);
  }
  if (GetNewLineFlag()) m = 1;
  HighlightField(io.On("lbVost2"), FDevice->WriteFlagRen(s.fv, m));
  if (m == 6) {
    const bool ok = FDevice->WriteTouchOn(s.keysTouch);
    if (s.keysShown) HighlightField(TControlAddress{"formKeys", "lbcb"}, ok);
    FDevice->WriteReg6Set(Reg6Text(s.reg6));
  }

  io.WriteField("etPhone1", s);
  io.WriteField("etPhone2", s);
  if (fw::kAlarmLogic.Holds(id))
    io.Highlight({"lbp1", "lbp2"},
                 FDevice->WriteAlLogic(static_cast<uint8_t>(s.alarm1), static_cast<uint8_t>(s.alarm2), s.andLogic));

  if (fw::kWorkMode4.Holds(id) && s.Mode(4)) {
    io.WriteField("meFeedTime", s);
    io.WriteField("meFeedPause", s);
    if (fw::kIdentTime.Holds(id)) io.WriteField("meIdentTime", s);
  }
  if (fw::kWorkMode5.Holds(id) && s.Mode(5)) {
    io.WriteField("meFeedTime", s);
    io.WriteField("meFeedPause", s);
    HighlightField(io.On("lbIdent"), io.Guarded("meIdent", [&] {
      const int ident = field::IntOf(s.Value(io.fields, "meIdent").text, 0, 255);
      return FDevice->WriteInit5Mode(Init5Text(ident, s.Value(io.fields, "rbInvOff").flag));
    }));
    const std::string block = BlockCode(s.block);
    bool ok = false;
    if (block.empty()) {
      // After a read of a code the page has no button for, nothing is chosen:
      // the panel keeps its setting.
      QString title;
      UiSync::Call([&] { title = FWindow->EventsBlockTitle(); });
      FieldNotWritten(title, "\"\"", "lbBlock1");
    } else {
      ok = FDevice->WriteBSettings(block);
    }
    io.Highlight({"lbBlock1", "lbBlock2", "lbBlock3"}, ok);
  }
  if (fw::kAnalogInputs.Holds(id)) {
    const int pulse = PulseItem(s.layout);
    const bool ok = FDevice->WriteSensFlow(
        SensFlowText(pulse >= 0 && s.AnalogItem(1) == pulse, pulse >= 0 && s.AnalogItem(2) == pulse));
    io.Highlight({"lbAn1", "lbAn2"}, ok);
  }
  if (fw::kAnalogLayout2.Holds(id)) {
    const bool ok = FDevice->WriteFreqSens(FreqSensText(s.layout, s.AnalogItem(1), s.AnalogItem(2)));
    io.Highlight({"lbAn1", "lbAn2"}, ok);
  }
  if (fw::kWorkMode7.Holds(id) && s.Mode(7)) {
    const bool ok = io.Guarded("me71", [&] {
      const int duration = field::IntOf(s.Value(io.fields, "me71").text, 0, 255);
      return FDevice->WriteReg7Set(Reg7Text(s.period, duration, s.onTime));
    });
    io.Highlight({"lb71", "lb73", "lb74"}, ok);
    io.WriteField("me72", s);
  }
  if (fw::kDispatcherOutput.Holds(id) && (s.Mode(1) || s.Mode(6))) io.WriteField("meDisound", s);
  if (fw::kAnalogLayout3.Holds(id)) {
    const bool ok = FDevice->WriteAlgFuel(AlgFuelText(s.an1[2], s.an2[2]));
    io.Highlight({"lbAn1", "lbAn2"}, ok);
  }
  if (fw::kRtvFlagWrite.Holds(id)) HighlightField(io.On("lbGenTr"), FDevice->WriteRtvFlag(s.fobInput));
}
