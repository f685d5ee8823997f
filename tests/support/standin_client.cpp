/*
 * Implements StandinClient over one libcurl easy handle that is reused for every request, so its
 * connection and cookie store carry over from call to call. Get and Post set the method on that
 * handle, and Perform aims the body and header callbacks at a fresh HttpReply for that call alone.
 * The header callback keeps only the final response's lines, and HttpReply::Header looks through
 * them ignoring letter case. RawExchange works on its own connect-only handle and moves raw bytes
 * with curl_easy_send and curl_easy_recv, polling the socket against one deadline.
 */
#include "standin_client.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace orvane::test {
namespace {

// Returning the full byte count tells libcurl all data was taken; any other count would abort the
// transfer.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<HttpReply*>(out)->body.append(data, size * count);
  return size * count;
}

// libcurl hands over one header line at a time with its CR LF, which is stripped; the blank line
// ending the head is not stored.
std::size_t AppendHeader(char* data, std::size_t size, std::size_t count, void* out) {
  auto* reply = static_cast<HttpReply*>(out);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // After a 100 Continue followed by a 200, only the 200's lines remain.
  if (line.starts_with("HTTP/"))
    reply->headerLines.clear();  // A new response (after 100 or a redirect).
  if (!line.empty()) reply->headerLines.push_back(std::move(line));
  return size * count;
}

// Compares byte by byte with tolower on unsigned char, since a negative char would be outside
// tolower's defined input.
bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The name is the text before the first colon and the value follows it with leading spaces
// dropped, so "Retry-After:   5" gives "5"; lines without a colon, such as the status line, are
// skipped.
std::string HttpReply::Header(std::string_view name) const {
  for (const std::string& line : headerLines) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || !SameLetters(std::string_view(line).substr(0, colon), name))
      continue;
    const std::size_t start = line.find_first_not_of(' ', colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

StandinClient::StandinClient(const StandinProcess& standin)
    : base_(standin.BaseUrl()), curl_(curl_easy_init()) {
  if (!curl_) throw std::runtime_error("curl_easy_init failed");
  if (!standin.CaFile().empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, standin.CaFile().c_str());
  // An empty file name turns on libcurl's cookie engine without reading any file, so cookies set
  // by a reply go out on later requests through this handle.
  curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &AppendHeader);
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 30L);
  // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters when several threads
  // make requests.
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
}

StandinClient::~StandinClient() { curl_easy_cleanup(curl_); }

HttpReply StandinClient::Get(const std::string& target) {
  // The handle is reused, so an earlier POST must be switched back to GET explicitly.
  curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  return Perform(target);
}

HttpReply StandinClient::Post(const std::string& target, const std::string& body) {
  curl_easy_setopt(curl_, CURLOPT_POST, 1L);
  // The size is set before COPYPOSTFIELDS so libcurl copies exactly that many bytes, zero bytes
  // included, rather than stopping at the first zero.
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl_, CURLOPT_COPYPOSTFIELDS, body.c_str());
  return Perform(target);
}

void StandinClient::ClearCookies() { curl_easy_setopt(curl_, CURLOPT_COOKIELIST, "ALL"); }

// Stays in force for every later request on this handle.
void StandinClient::UseHttp10() {
  curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
}

// reply lives on this stack frame, so the data pointers are set again on every call; the error
// buffer is detached before returning because it is a local array.
HttpReply StandinClient::Perform(const std::string& target) {
  HttpReply reply;
  char error[CURL_ERROR_SIZE] = "";
  const std::string url = base_ + target;
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &reply);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error);
  reply.code = curl_easy_perform(curl_);
  reply.error = error;
  // status stays 0 when no response arrived.
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
  return reply;
}

std::string RawExchange(const StandinProcess& standin, const std::string& request,
                        std::chrono::milliseconds wait) {
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw std::runtime_error("curl_easy_init failed");
  const std::string url = standin.BaseUrl() + "/";
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  if (!standin.CaFile().empty()) {
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, standin.CaFile().c_str());
  }
  // perform then only connects, with the TLS handshake when https, and sends nothing, so the "/"
  // path is never requested.
  curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  if (curl_easy_perform(curl.get()) != CURLE_OK) throw std::runtime_error("cannot connect");
  curl_socket_t socket = CURL_SOCKET_BAD;
  // The socket is needed so ready() can poll it while send or receive would block.
  curl_easy_getinfo(curl.get(), CURLINFO_ACTIVESOCKET, &socket);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // Waits until the socket is ready; false when the time is up.
  const auto ready = [&](short events) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{socket, events, 0};
    return left.count() > 0 && poll(&p, 1, static_cast<int>(left.count())) > 0;
  };
  // Partial sends move `sent` forward; CURLE_AGAIN waits for the socket to be writable, and once
  // the deadline has passed it falls through to the throw.
  for (std::size_t sent = 0; sent < request.size();) {
    std::size_t n = 0;
    const CURLcode code =
        curl_easy_send(curl.get(), request.data() + sent, request.size() - sent, &n);
    if (code == CURLE_AGAIN && ready(POLLOUT)) continue;
    if (code != CURLE_OK) throw std::runtime_error("cannot send the request");
    sent += n;
  }
  std::string received;
  char buffer[16384];
  // Reading stops when the peer closes (OK with zero bytes), on any error, or when CURLE_AGAIN
  // comes after the deadline; bytes read so far are still returned.
  while (true) {
    std::size_t n = 0;
    const CURLcode code = curl_easy_recv(curl.get(), buffer, sizeof buffer, &n);
    if (code == CURLE_AGAIN && ready(POLLIN)) continue;
    if (code != CURLE_OK || n == 0) break;
    received.append(buffer, n);
  }
  return received;
}

}  // namespace orvane::test
