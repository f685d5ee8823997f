// A window whose runs go to a stand-in of the search service started for
// the test (no pause after a page), and what a run left in its CSV file.
#pragma once

#include <QString>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui_support.h"
#include "standin_process.h"

namespace orvane::test {

// List positions the tests tick.
inline constexpr int kTokyo = 12;            // 東京都 in the prefecture list.
inline constexpr int kGeneralBuilding = 2;   // （一般）建築工事業
inline constexpr int kSpecificBuilding = 3;  // （特定）建築工事業

class StandinWindow {
 public:
  // `standinArgs` go to orvane-standin (data set size, faults, latency).
  explicit StandinWindow(std::vector<std::string> standinArgs = {});
  ~StandinWindow();

  TFrmMain& operator*() { return *window->form; }
  TFrmMain* operator->() { return window->form.get(); }

  // Adds `line` ("Name=value") to the settings' [Service] section.
  void AddServiceSetting(const std::string& line);
  // A path in the sandbox.
  QString PathOf(const QString& name) const;
  // Ticks areas and categories as a user would.
  void Tick(std::initializer_list<int> areas, std::initializer_list<int> categories);
  // Presses Start and answers the save dialog with `path`.
  void Start(const QString& path);
  // Idle: Start and the selection enabled, Cancel disabled.
  bool Idle();
  bool Running();

  StandinProcess standin;
  Sandbox sandbox;
  std::unique_ptr<Window> window;
};

struct CsvContent {
  std::string header;             // The header line, code page 932.
  std::vector<std::string> rows;  // Company lines, without line ends.
  bool wholeLines = false;        // Every line, the last too, ends in CR LF.
};

CsvContent ReadCsv(const QString& path);

// The fields of one CSV line (every field quoted, quotes doubled).
std::vector<std::string> CsvFields(const std::string& line);

// Licence numbers: of the company lines (column 業者ID), and of the detail
// pages the stand-in served.
std::set<std::string> LicencesInRows(const CsvContent& csv);
std::set<std::string> LicencesServed(const StandinStats& stats);

}  // namespace orvane::test
