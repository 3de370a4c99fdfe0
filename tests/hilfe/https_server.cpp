/*
 * Wraps an httplib SSLServer with a test-CA certificate. A pre-routing handler records each
 * request under mu_ and returns Unhandled, so the test's own handlers still answer. starte binds
 * and serves on faden_. The destructor raises stoppt_ before stopping, so handlers stalled in
 * warteAufStopp return and the thread can be joined.
 */
#include "hilfe/https_server.hpp"

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace kelvora::test {

HttpsServer::HttpsServer(const TestCA& ca, const std::string& namen, const std::string& subjekt)
    : HttpsServer(ca.stelleAus(namen, subjekt)) {}

HttpsServer::HttpsServer(Serverzertifikat zertifikat)
    : zertifikat_(std::move(zertifikat)),
      server_(zertifikat_.zertifikat.get(), zertifikat_.schluessel.get()) {
  if (!server_.is_valid()) throw std::runtime_error("HTTPS test server: TLS setup failed");
  // TLS writes go through write(2), not send(MSG_NOSIGNAL): a client that hangs
  // up mid-body (as the downloader does past its limit) would otherwise kill
  // the whole test process with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    std::lock_guard lock(mu_);
    anfragen_.push_back(
        {req.path, req.get_header_value("User-Agent"), req.get_header_value("Cache-Control")});
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

HttpsServer::~HttpsServer() {
  // Set before stop so stalled handlers end and listen_after_bind can return.
  stoppt_.store(true);
  server_.stop();
  if (faden_.joinable()) faden_.join();
}

void HttpsServer::starte() {
  // Binding to port 0 lets the OS choose; a non-positive result means failure.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("HTTPS test server: bind failed");
  faden_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string HttpsServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

std::string HttpsServer::adresse(std::string_view pfad) const {
  return "https://" + host() + std::string(pfad);
}

std::vector<HttpsServer::Anfrage> HttpsServer::anfragen() const {
  std::lock_guard lock(mu_);
  // A copy under the lock, since handlers keep appending from the server's threads.
  return anfragen_;
}

void HttpsServer::warteAufStopp() const {
  while (!stoppt()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace kelvora::test
