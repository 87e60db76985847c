/*
 * Builds the GPRS page from GprsFields() and binds the labels and fields of the main and
 * alternative sets. It widens the text fields, adds the "Дублировать" button to the alternative
 * group, and hooks the colour check of the identification password. Other code calls
 * SetAlternativeIpLimit once the panel's abilities are known, and calls ShowPasswordError to
 * refuse a write. FMRstBase changes from 0 to 10 only after LoadSettings has run the base load.
 * The texts come from the table registered under "formGPRS".
 */
#include "config/window/form_gprs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "config/window/page_host.h"
#include "config/window/translation.h"

namespace {

// Besides the field captions, the table holds the button caption and the two error texts that
// ShowPasswordError reads through siLang1.
TTranslationTable GprsTable() {
  TTranslationTable t = TableFromFields("formGPRS", {"GPRS", "GPRS"}, GprsFields());
  t.Caption("Button1", "Дублировать", "Duplicate");
  t.Add("PasswordErrorCaption", "Ошибка", "Error");
  t.Add("PasswordErrorText", "Пароль для доступа указан неверно", "The access password is wrong");
  return t;
}
TTableRegistrar gGprsTable("formGPRS", &GprsTable);

}  // namespace

TformGPRS::TformGPRS(QWidget* owner, TPageHost* host) : TformIncl("formGPRS", owner, host) {
  setWindowTitle("GPRS");
  BuildFields(*this, GprsFields());
  GroupBox3 = Bind<QGroupBox>("GroupBox3");
  lbcb = Bind<QLabel>("lbcb");
  cbGPRS = Bind<QCheckBox>("cbGPRS");
  lbTr = Bind<QLabel>("lbTr");
  cbTr = Bind<QCheckBox>("cbTr");
  lbetGPRSphone = Bind<QLabel>("lbetGPRSphone");
  etGPRSphone = Bind<QLineEdit>("etGPRSphone");
  lbetAccessPoint = Bind<QLabel>("lbetAccessPoint");
  etAccessPoint = Bind<QLineEdit>("etAccessPoint");
  lbetLoginGPRS = Bind<QLabel>("lbetLoginGPRS");
  etLoginGPRS = Bind<QLineEdit>("etLoginGPRS");
  lbetPswdGPRS = Bind<QLabel>("lbetPswdGPRS");
  etPswdGPRS = Bind<QLineEdit>("etPswdGPRS");
  lbetIp = Bind<QLabel>("lbetIp");
  etIp = Bind<QLineEdit>("etIp");
  lbetPort = Bind<QLabel>("lbetPort");
  etPort = Bind<QLineEdit>("etPort");
  lbetPswd = Bind<QLabel>("lbetPswd");
  etPswd = Bind<QLineEdit>("etPswd");
  lbMRst = Bind<QLabel>("lbMRst");
  cbMRst = Bind<QComboBox>("cbMRst");
  lbDNSAl11 = Bind<QLabel>("lbDNSAl11");
  etDNSAl11 = Bind<QLineEdit>("etDNSAl11");
  lbDNSAl12 = Bind<QLabel>("lbDNSAl12");
  etDNSAl12 = Bind<QLineEdit>("etDNSAl12");
  GroupBox1 = Bind<QGroupBox>("GroupBox1");
  lbetGPRSphone1 = Bind<QLabel>("lbetGPRSphone1");
  etGPRSphone1 = Bind<QLineEdit>("etGPRSphone1");
  lbetAccessPoint1 = Bind<QLabel>("lbetAccessPoint1");
  etAccessPoint1 = Bind<QLineEdit>("etAccessPoint1");
  lbetLoginGPRS1 = Bind<QLabel>("lbetLoginGPRS1");
  etLoginGPRS1 = Bind<QLineEdit>("etLoginGPRS1");
  lbetPswdGPRS1 = Bind<QLabel>("lbetPswdGPRS1");
  etPswdGPRS1 = Bind<QLineEdit>("etPswdGPRS1");
  lbetIp1 = Bind<QLabel>("lbetIp1");
  etIp1 = Bind<QLineEdit>("etIp1");
  lbetPort1 = Bind<QLabel>("lbetPort1");
  etPort1 = Bind<QLineEdit>("etPort1");
  lbDNSAl21 = Bind<QLabel>("lbDNSAl21");
  etDNSAl21 = Bind<QLineEdit>("etDNSAl21");
  lbDNSAl22 = Bind<QLabel>("lbDNSAl22");
  etDNSAl22 = Bind<QLineEdit>("etDNSAl22");

  // Addresses and names are shown whole, as far as they may be typed.
  for (QLineEdit* e : {etGPRSphone, etAccessPoint, etLoginGPRS, etPswdGPRS, etIp, etDNSAl11, etDNSAl12,
                       etGPRSphone1, etAccessPoint1, etLoginGPRS1, etPswdGPRS1, etIp1, etDNSAl21, etDNSAl22})
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(GprsRows::kWideIpLength, '0')) * 3 / 4);

  Button1 = new QPushButton("Дублировать", GroupBox1);
  Button1->setObjectName("Button1");
  // The button goes on a new row below the existing rows, spanning two columns. If the group's
  // layout is not a grid, the button stays an unplaced child of GroupBox1.
  if (auto* grid = qobject_cast<QGridLayout*>(GroupBox1->layout()))
    grid->addWidget(Button1, grid->rowCount(), 0, 1, 2, Qt::AlignLeft);
  connect(Button1, &QPushButton::clicked, this, [this] { DuplicateSetClick(); });

  connect(etPswd, &QLineEdit::textChanged, this, [this] { etPswdChange(); });
  // This runs once at construction, so an empty password is red from the start rather than only
  // after the first edit.
  etPswdChange();

  siLang1 = new TFormTranslator(this, "formGPRS", &GprsTable);
  siLang1->Apply();
}

void TformGPRS::LoadSettings(TIniFile& Ini) {
  TformIncl::LoadSettings(Ini);
  // The store comes after the base load, so FMRstBase reads 10 only once a load has completed.
  FMRstBase.store(10);
}

void TformGPRS::DuplicateSetClick() {
  const std::pair<QLineEdit*, QLineEdit*> copies[] = {
      {etGPRSphone, etGPRSphone1}, {etAccessPoint, etAccessPoint1}, {etLoginGPRS, etLoginGPRS1},
      {etPswdGPRS, etPswdGPRS1},   {etIp, etIp1},                   {etPort, etPort1},
      {etDNSAl11, etDNSAl21},      {etDNSAl12, etDNSAl22}};
  // Each main field is copied into its alternative partner. The DNS pairs run 11 into 21 and 12
  // into 22.
  for (const auto& [from, to] : copies) to->setText(from->text());
}

void TformGPRS::ShowPasswordError() {
  // Without a host, the box is owned by this page's top-level window.
  QWidget* owner = Host() ? Host()->DialogOwner() : window();
  QMessageBox box(QMessageBox::Critical, siLang1->Str("PasswordErrorCaption"), siLang1->Str("PasswordErrorText"),
                  QMessageBox::Ok, owner);
  // The page's write holds the wait cursor; the box is answered with the pointer.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  // exec() blocks until the box is closed. restoreOverrideCursor then pops the arrow, so the wait
  // cursor of the write returns.
  box.exec();
  QApplication::restoreOverrideCursor();
}

void TformGPRS::SetAlternativeIpLimit(bool wide) {
  // The text is cut before the limit changes. For example, a 20-character address keeps its first
  // kShortIpLength characters when wide is false.
  if (!wide && etIp1->text().size() > GprsRows::kShortIpLength) etIp1->setText(etIp1->text().left(GprsRows::kShortIpLength));
  SetTypingLimit(etIp1, wide ? GprsRows::kWideIpLength : GprsRows::kShortIpLength);
}

// The password turns red while it is too short to be written.
void TformGPRS::etPswdChange() {
  QPalette p = etPswd->palette();
  // The text is red while the password is shorter than kPasswordLength. Otherwise it takes the
  // application's default text colour for the field, so an earlier red never lingers.
  const QColor text = etPswd->text().size() < GprsRows::kPasswordLength ? QColor(Qt::red)
                                                              : QApplication::palette(etPswd).color(QPalette::Text);
  p.setColor(QPalette::Text, text);
  etPswd->setPalette(p);
}
