#include "standin/server.h"

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

#include "standin/counting_task_queue.h"
#include "standin/plain_pages.h"
#include "standin/request_handler.h"
#include "standin/sessions.h"
#include "standin/stats.h"

namespace orvane::standin {
namespace {

constexpr std::size_t kThreads = 8;
// Bodies above this get 413 and an error page; nothing the harvest sends
// comes near it.
constexpr std::size_t kMaxRequestBody = 1024 * 1024;

int ContextIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

int CountedIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

}  // namespace

class StandinServer::Impl {
 public:
  Impl(const SearchService& service, ServerSettings settings)
      : settings_(std::move(settings)),
        sessions_(settings_.seed, settings_.sessionLimits),
        outage_(settings_.outage),
        handler_(service, settings_, stats_, sessions_, outage_) {
    if (settings_.plain) {
      http_ = std::make_unique<httplib::Server>();
    } else {
      http_ = std::make_unique<httplib::SSLServer>([this](SSL_CTX& ctx) { return SetUpTls(ctx); });
    }
    if (!http_->is_valid()) throw std::runtime_error("the certificate or key cannot be used");
    http_->new_task_queue = [this] {
      return new CountingTaskQueue(kThreads, [this] { stats_.CountConnection(); });
    };
    // Answers go out at once: with Nagle's algorithm the body, written
    // after the head, would wait for the client's delayed acknowledgement.
    http_->set_tcp_nodelay(true);
    // The server's own choice, SO_REUSEPORT, lets a second stand-in bind a
    // port one already listens on, and the connections are then shared out
    // between the two. SO_REUSEADDR alone still allows a restart on a port
    // whose old connections wait out TIME_WAIT, but refuses a busy port.
    http_->set_socket_options([](socket_t socket) {
      int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The logger runs once the whole answer has been handed to the socket
    // (or failed to be), after any streamed body: the end of the answer.
    http_->set_logger([this](const httplib::Request& request, const httplib::Response&) {
      if (request.path != "/__stats") stats_.AnswerSent(std::chrono::steady_clock::now());
    });
    http_->set_keep_alive_max_count(1000)
        .set_keep_alive_timeout(5)
        .set_read_timeout(10)
        .set_write_timeout(10)
        .set_payload_max_length(kMaxRequestBody);
    // Errors the server finds itself (413, a broken request line) get an
    // error page; answers of the handler keep their own body.
    using Result = httplib::Server::HandlerResponse;
    http_->set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& response) {
          if (response.has_header("Content-Type")) return Result::Unhandled;
          response.set_content(ErrorPage(response.status), kHtmlType);
          return Result::Handled;
        }));
    const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
      handler_.Handle(request, response);
    };
    http_->Get(".*", handle)
        .Post(".*", handle)
        .Put(".*", handle)
        .Delete(".*", handle)
        .Patch(".*", handle)
        .Options(".*", handle);
  }

  int Bind(int port) {
    if (port == 0) return http_->bind_to_any_port("127.0.0.1");
    return http_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  bool Serve() { return http_->listen_after_bind(); }
  void Stop() { http_->stop(); }

 private:
  bool SetUpTls(SSL_CTX& ctx) {
    using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
    BioPtr certBio(BIO_new_mem_buf(settings_.certificatePem.data(),
                                   static_cast<int>(settings_.certificatePem.size())),
                   BIO_free);
    BioPtr keyBio(BIO_new_mem_buf(settings_.privateKeyPem.data(),
                                  static_cast<int>(settings_.privateKeyPem.size())),
                  BIO_free);
    if (!certBio || !keyBio) return false;
    X509* cert = PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr);
    const bool ok = cert && key && SSL_CTX_use_certificate(&ctx, cert) == 1 &&
                    SSL_CTX_use_PrivateKey(&ctx, key) == 1 && SSL_CTX_check_private_key(&ctx) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok) return false;
    // Further certificates in the file form the chain.
    while (X509* extra = PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr)) {
      if (SSL_CTX_add_extra_chain_cert(&ctx, extra) != 1) X509_free(extra);
    }
    ERR_clear_error();  // The end of the PEM text leaves an error behind.
    SSL_CTX_set_ex_data(&ctx, ContextIndex(), this);
    SSL_CTX_set_info_callback(&ctx, &Impl::OnTlsEvent);
    return true;
  }

  // Counts each connection's first completed handshake (TLS 1.3 reports
  // "done" again for later messages).
  static void OnTlsEvent(const SSL* ssl, int where, int) {
    if ((where & SSL_CB_HANDSHAKE_DONE) == 0) return;
    SSL* connection = const_cast<SSL*>(ssl);
    if (SSL_get_ex_data(connection, CountedIndex()) != nullptr) return;
    SSL_set_ex_data(connection, CountedIndex(), connection);
    auto* self = static_cast<Impl*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ContextIndex()));
    if (self) self->stats_.CountHandshake(SSL_session_reused(connection) == 1);
  }

  ServerSettings settings_;
  Stats stats_;
  Sessions sessions_;
  Outage outage_;
  RequestHandler handler_;
  std::unique_ptr<httplib::Server> http_;
};

StandinServer::StandinServer(const SearchService& service, ServerSettings settings)
    : impl_(std::make_unique<Impl>(service, std::move(settings))) {}
StandinServer::~StandinServer() = default;
int StandinServer::Bind(int port) { return impl_->Bind(port); }
bool StandinServer::Serve() { return impl_->Serve(); }
void StandinServer::Stop() { impl_->Stop(); }

}  // namespace orvane::standin
