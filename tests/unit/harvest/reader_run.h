// A whole run against a FakeService, with the CSV lines it wrote.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fake_service.h"
#include "harvest/my_thread.h"
#include "web/text_file.h"

namespace orvane::test {

struct ReaderRun {
  Sandbox sandbox;
  RecordingHost host;
  FakeService service;
  std::shared_ptr<FakeFetcher> fetcher;
  std::function<void(const FakeRequest&)> onRequest;
  TMyThread* thread = nullptr;
  // Only the two quick retries, so that a page given up costs three
  // requests.
  std::chrono::minutes patience{0};

  ReaderRun() {
    fetcher = std::make_shared<FakeFetcher>([this](const FakeRequest& request) {
      if (onRequest) onRequest(request);
      return service(request);
    });
    host.FSaveFileName = (sandbox.Dir() / "out.csv").string();
  }

  void Execute(SelectionSnapshot selection) {
    HarvestSetup setup;
    setup.service.host = "svc.test";
    setup.service.patience = patience;
    setup.appDir = sandbox.Dir();
    setup.fetcher = fetcher;
    setup.pauser = std::make_shared<NoPause>();
    TMyThread run(true, host, std::move(selection), setup);
    thread = &run;
    run.RunForTest();
    thread = nullptr;
  }

  // The data lines of the CSV file, each split into its fields.
  std::vector<std::vector<std::string>> Lines() const {
    std::vector<std::vector<std::string>> lines;
    const auto raw = LoadLinesFromFile(host.FSaveFileName);
    for (std::size_t i = 1; i < raw.size(); ++i) lines.push_back(CsvFields(raw[i]));
    return lines;
  }

  std::vector<std::string> Gets() const {
    std::vector<std::string> gets;
    for (const auto& r : fetcher->Requests()) {
      if (!r.post) gets.push_back(r.target);
    }
    return gets;
  }
};

inline std::vector<ServiceRow> NumberedRows(int count, const std::string& office = "主たる営業所") {
  std::vector<ServiceRow> rows;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    rows.push_back({"13" + std::string(6 - n.size(), '0') + n, office, "東京都知事"});
  }
  return rows;
}

}  // namespace orvane::test
