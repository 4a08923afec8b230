#pragma once

// An in-memory HttpClient for tests: it records every request and plays the
// scripted answers in order (or asks a handler). With nothing scripted it
// answers with a transport error, so an unexpected request fails loudly.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/http_client.hpp"
#include "text/text.hpp"

namespace net {

class FakeHttpClient final : public HttpClient {
 public:
  using Handler = std::function<base::Result<Response>(const Request&)>;

  // An answer with this status and body (raw bytes; the text form is derived).
  static Response answer(long status, std::string body, std::vector<Header> headers = {}) {
    Response response;
    response.status = status;
    response.headers = std::move(headers);
    response.body = text::to_valid_utf8(body);
    response.raw_body = std::move(body);
    return response;
  }

  FakeHttpClient& then(long status, std::string body, std::vector<Header> headers = {}) {
    return then_result(answer(status, std::move(body), std::move(headers)));
  }
  FakeHttpClient& then_transport_error(std::string text) {
    return then_result(base::fail(base::ErrorKind::transport, std::move(text)));
  }
  FakeHttpClient& then_result(base::Result<Response> result) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(result));
    return *this;
  }
  // Answers every request that the script does not cover.
  void set_handler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }

  base::Result<Response> send(const Request& request) override {
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      if (!script_.empty()) {
        auto next = std::move(script_.front());
        script_.pop_front();
        return next;
      }
      handler = handler_;
    }
    if (handler) return handler(request);
    return base::fail(base::ErrorKind::transport, "fake http client: no scripted answer for " + request.url);
  }

  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t request_count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }
  // The JSON text of request i (empty when it had no JSON body).
  std::string json_body(std::size_t i) const {
    std::lock_guard lock(mutex_);
    if (i >= requests_.size()) return {};
    const auto* body = std::get_if<JsonBody>(&requests_[i].body);
    return body ? body->text : std::string();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<base::Result<Response>> script_;
  Handler handler_;
  std::vector<Request> requests_;
};

}  // namespace net
