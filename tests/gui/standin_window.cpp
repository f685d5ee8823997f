#include "standin_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <stdexcept>

#include "harvest/company_record.h"
#include "web/text_file.h"

namespace orvane::test {

StandinWindow::StandinWindow(std::vector<std::string> standinArgs)
    : standin(std::move(standinArgs)) {
  sandbox.WriteIni("[Service]\r\nHost=" + standin.Host() +
                   "\r\nCaFile=" + standin.CaFile().string() + "\r\nPauseMs=0\r\n");
  window = std::make_unique<Window>(sandbox);
}

// The window goes first: it waits for a worker that is still stopping,
// which may be talking to the stand-in.
StandinWindow::~StandinWindow() { window.reset(); }

void StandinWindow::AddServiceSetting(const std::string& line) {
  const std::string section = "[Service]\r\n";
  std::string ini = sandbox.ReadIni().value_or(section);
  // The line goes right after the [Service] header that the constructor wrote.
  ini.insert(ini.find(section) + section.size(), line + "\r\n");
  sandbox.WriteIni(ini);
}

QString StandinWindow::PathOf(const QString& name) const { return sandbox.Path() + u'/' + name; }

void StandinWindow::Tick(std::initializer_list<int> areas, std::initializer_list<int> categories) {
  for (const int row : areas) UserTick(window->List("lstArea"), row, true);
  for (const int row : categories) UserTick(window->List("lstCtgr"), row, true);
}

void StandinWindow::Start(const QString& path) {
  window->dialog.answer = path;
  window->form->btnAction->click();
}

bool StandinWindow::Idle() {
  TFrmMain& form = *window->form;
  return form.btnAction->isEnabled() && !form.btnCancel->isEnabled() && form.lstArea->isEnabled() &&
         form.lstCtgr->isEnabled() && form.chkArea->isEnabled();
}

// This is not the negation of Idle: a mixed state of the controls makes both false.
bool StandinWindow::Running() {
  TFrmMain& form = *window->form;
  return !form.btnAction->isEnabled() && form.btnCancel->isEnabled() &&
         !form.lstArea->isEnabled() && !form.lstCtgr->isEnabled() && !form.cmbArea->isEnabled();
}

CsvContent ReadCsv(const QString& path) {
  const std::string bytes = ReadWholeFile(std::filesystem::path(path.toStdString()));
  CsvContent csv;
  // Example: H CR LF R CR LF gives header H, row R and wholeLines true, with no empty row after
  // the last break; an empty file gives an empty header and no rows.
  csv.wholeLines = !bytes.empty() && bytes.ends_with("\r\n");
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    if (start == 0) {
      csv.header = line;
    } else {
      csv.rows.push_back(line);
    }
    start = end + 2;
  }
  return csv;
}

// Example: the line "a""b","c" gives a"b and c; an unquoted or unclosed field throws.
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '"') throw std::runtime_error("unquoted field in: " + line);
    std::string field;
    for (++i;; ++i) {
      if (i >= line.size()) throw std::runtime_error("unterminated field in: " + line);
      if (line[i] == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      } else {
        field += line[i];
      }
    }
    fields.push_back(field);
    if (i < line.size() && line[i] == ',') ++i;
  }
  return fields;
}

std::set<std::string> LicencesInRows(const CsvContent& csv) {
  std::set<std::string> licences;
  for (const std::string& row : csv.rows) {
    const std::vector<std::string> fields = CsvFields(row);
    if (fields.size() != kColumnCount) throw std::runtime_error("a line without 49 fields");
    licences.insert(fields[0]);
  }
  return licences;
}

std::set<std::string> LicencesServed(const StandinStats& stats) {
  static const std::string kKey = "sv_licenseNo=";
  std::set<std::string> licences;
  for (const StandinLogEntry& entry : stats.log) {
    if (entry.route != "detail") continue;
    const std::size_t at = entry.path.find(kKey);
    // Everything after the key, up to the end of the path, is taken as the number.
    if (at != std::string::npos) licences.insert(entry.path.substr(at + kKey.size()));
  }
  return licences;
}

}  // namespace orvane::test
