// An HTTPS client for talking to a StandinProcess directly: one libcurl
// handle that trusts the stand-in's authority, keeps its connection and
// stores cookies, as a browser would.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "standin_process.h"

namespace orvane::test {

// The service's addresses, as the harvest asks for them.
inline constexpr const char* kSearchTarget = "/TAKKEN/kensetuKensaku.do";
inline constexpr const char* kFormTarget = "/TAKKEN/kensetuKensaku.do?outPutKbn=1";
inline constexpr const char* kOfficePostTarget = "/TAKKEN/ksEigyo.do";
inline std::string DetailTarget(const std::string& license) {
  return "/TAKKEN/ksGaiyo.do?sv_licenseNo=" + license;
}
inline std::string OfficeTarget(const std::string& license) {
  return "/TAKKEN/ksEigyo.do?sv_licenseNo=" + license;
}

struct HttpReply {
  CURLcode code = CURLE_OK;  // Anything but CURLE_OK: the transfer failed.
  std::string error;         // libcurl's message when it failed.
  long status = 0;
  std::vector<std::string> headerLines;  // "Name: value", the last response's.
  std::string body;                      // What arrived, also of a failed transfer.

  // The value of the first header of that name (any letter case), or "".
  std::string Header(std::string_view name) const;
};

class StandinClient {
 public:
  explicit StandinClient(const StandinProcess& standin);
  ~StandinClient();
  StandinClient(const StandinClient&) = delete;
  StandinClient& operator=(const StandinClient&) = delete;

  // `target` is a path with its query: "/TAKKEN/ksGaiyo.do?sv_licenseNo=…".
  HttpReply Get(const std::string& target);
  // A form POST: Content-Type application/x-www-form-urlencoded.
  HttpReply Post(const std::string& target, const std::string& body);
  // Forgets the stored cookies.
  void ClearCookies();
  // Sends the following requests as HTTP/1.0, as the harvest's POST does.
  void UseHttp10();

 private:
  HttpReply Perform(const std::string& target);

  std::string base_;
  CURL* curl_ = nullptr;
};

// Sends `request` byte for byte on a new connection (TLS unless the
// stand-in is plain) and returns every byte that comes back, head and all,
// until the stand-in closes the connection or `wait` passes: for answers a
// client library would not hand on as they were sent (a body after 204,
// 304 or 100). Throws std::runtime_error when it cannot connect or send.
std::string RawExchange(const StandinProcess& standin, const std::string& request,
                        std::chrono::milliseconds wait = std::chrono::seconds(3));

}  // namespace orvane::test
