/*
 * Turns the /__echo query into an EchoReply and then into its body. ReadEchoReply checks every
 * parameter through Parameter and rejects the whole request when any one is present but malformed,
 * filling defaults for the absent ones. EchoBody then lays out the repeating pattern and the
 * optional zero byte that the reply describes.
 */
#include "standin/echo_reply.h"

#include <charconv>
#include <string_view>

namespace orvane::standin {
namespace {

// -1 when absent; nullopt when present but not a number in [low, high].
std::optional<long> Parameter(const FormFields& query, std::string_view name, long low, long high) {
  const std::string* text = query.Find(name);
  // -1 lies below every lower bound used here, so it cannot be mistaken for a value the caller
  // gave.
  if (!text) return -1;
  long value = 0;
  // from_chars takes no leading '+' or space, and the end check rejects trailing bytes, so "12x"
  // and " 12" both fail.
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (text->empty() || error != std::errc() || end != text->data() + text->size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<EchoReply> ReadEchoReply(const FormFields& query) {
  const auto size = Parameter(query, "size", 0, static_cast<long>(kMaxEchoSize));
  const auto zeroAt = Parameter(query, "zero_at", 0, static_cast<long>(kMaxEchoSize));
  const auto status = Parameter(query, "status", 100, 599);
  const auto chunked = Parameter(query, "chunked", 0, 1);
  const auto stallAt = Parameter(query, "stall_at", 0, static_cast<long>(kMaxEchoSize));
  const auto stallMs = Parameter(query, "stall_ms", 0, 600000);
  if (!size || !zeroAt || !status || !chunked || !stallAt || !stallMs) return std::nullopt;
  EchoReply reply;
  // -1 means absent: size becomes 0, status 200 and stall_ms 0, while zeroAt and stallAt keep -1
  // as "none".
  reply.size = *size < 0 ? 0 : static_cast<std::size_t>(*size);
  reply.zeroAt = *zeroAt;
  reply.status = *status < 0 ? 200 : static_cast<int>(*status);
  reply.chunked = *chunked == 1;
  reply.stallAt = *stallAt;
  reply.stallMs = *stallMs < 0 ? 0 : *stallMs;
  return reply;
}

std::string EchoBody(const EchoReply& reply) {
  static constexpr std::string_view kRound =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\n";
  std::string body(reply.size, '\0');
  // kRound is 63 bytes, so byte 62 is '\n' and byte 63 starts again at '0'.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = kRound[i % kRound.size()];
  // A zero_at at or past the end is ignored; size=10 zero_at=10 leaves all ten bytes as drawn.
  if (reply.zeroAt >= 0 && static_cast<std::size_t>(reply.zeroAt) < body.size()) {
    body[static_cast<std::size_t>(reply.zeroAt)] = '\0';
  }
  return body;
}

}  // namespace orvane::standin
