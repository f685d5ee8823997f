// GET or POST /__echo: a body of an exact size for the fetcher's tests.
//
//   size=N       the body is N bytes (at most kMaxEchoSize): the first N
//                bytes of "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ
//                abcdefghijklmnopqrstuvwxyz\n" repeated (63 bytes a round)
//   zero_at=K    byte K (from 0) becomes a zero byte
//   status=S     the status code (default 200)
//   chunked=1    sent with chunked transfer coding instead of a length
//   stall_at=K, stall_ms=D   pause D milliseconds after the first K bytes
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "standin/form_fields.h"

namespace orvane::standin {

inline constexpr std::size_t kMaxEchoSize = 64 * 1024 * 1024;

struct EchoReply {
  std::size_t size = 0;
  long zeroAt = -1;
  int status = 200;
  bool chunked = false;
  long stallAt = -1;
  long stallMs = 0;
};

// Empty when a parameter is not a number in its range.
std::optional<EchoReply> ReadEchoReply(const FormFields& query);
std::string EchoBody(const EchoReply& reply);

}  // namespace orvane::standin
