/*
 * Maps the failure that ended a run, and the last HTTP status, to one sentence in English or
 * Japanese. Transport failures are matched first, and only FetchFailure::None falls through to the
 * status checks.
 */
#include "harvest/service_trouble.h"

namespace orvane {
namespace {

// Both texts are built by the caller whatever the language; only the chosen one is returned.
std::string Say(TroubleLanguage language, const std::string& english, const std::string& japanese) {
  return language == TroubleLanguage::Japanese ? japanese : english;
}

}  // namespace

std::string TroubleSentence(FetchFailure trouble, long status, const std::string& host,
                            TroubleLanguage language) {
  const auto& l = language;
  switch (trouble) {
    case FetchFailure::HostNotFound:
      return Say(l,
                 "The host name " + host +
                     " cannot be found. Check the network connection and the host name.",
                 "サーバー名 " + host +
                     " が見つかりません。ネットワークの接続とサーバー名を確認してください。");
    case FetchFailure::Proxy:
      return Say(
          l,
          "The proxy cannot be reached or refused the connection. Check the proxy "
          "settings (https_proxy and the like).",
          "プロキシに接続できません。プロキシの設定（https_proxy など）を確認してください。");
    case FetchFailure::Refused:
      return Say(
          l,
          "Nothing answers at " + host +
              ". Check the address and port, and the network connection.",
          host + " に接続できません。アドレスとポート、ネットワークの接続を確認してください。");
    case FetchFailure::TimedOut:
      return Say(
          l, host + " did not answer in time. Check the network connection, or try again later.",
          host +
              " から時間内に応答がありませんでした。ネットワークの接続を確認するか、"
              "時間を置いてから再度実行してください。");
    case FetchFailure::Certificate:
      return Say(
          l,
          "The certificate of " + host +
              " cannot be trusted. Check the certificate settings (CaFile, --ca-file).",
          host +
              " の証明書を確認できません。証明書の設定（CaFile、--ca-file）を確認してください。");
    case FetchFailure::Redirected:
      // Unlike the other failure sentences, this one does not name the host.
      return Say(l, "The service sent the request to another site.",
                 "サービスが要求を別のサイトへ転送しました。");
    case FetchFailure::Connection:
    // These four kinds share one sentence that names the host and suggests trying later.
    case FetchFailure::Protocol:
    case FetchFailure::TooLarge:
    case FetchFailure::Other:
      return Say(l, "The connection to " + host + " broke off. Try again later.",
                 host + " との通信が途中で切れました。時間を置いてから再度実行してください。");
    case FetchFailure::None:
      break;
  }
  // With no transport failure, a status other than 200 names its code, so 503 gives HTTP 503; a
  // status of 200, or 0 when no response came, means the service gave pages other than the ones
  // asked for.
  if (status > 0 && status != 200) {
    const std::string code = std::to_string(status);
    return Say(
        l, "The service answered with HTTP status " + code + ". Try again later.",
        "サービスが HTTP " + code + " で応答しました。時間を置いてから再度実行してください。");
  }
  return Say(l, "The service answered with pages other than the ones asked for. Try again later.",
             "サービスが求めたページ以外を返しました。時間を置いてから再度実行してください。");
}

}  // namespace orvane
