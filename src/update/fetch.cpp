/*
 * Runs HTTPS GETs through libcurl's easy interface and streams each body into a Sink: a string for
 * the manifest, or a file descriptor for the package. fetch_text and download_to set the Sink's
 * target and byte limit, then pass their own deadline to perform. perform configures a handle,
 * runs it, and folds the Sink's flags and the curl result into either one error or the HTTP
 * status.
 */
#include "update/fetch.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace update {

namespace {

using base::ErrorKind;

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

// Callers set exactly one of memory and fd. written counts only bytes already accepted, and the
// two flags tell perform why on_body stopped the transfer.
struct Sink {
  std::string* memory = nullptr;
  int fd = -1;
  std::uint64_t written = 0;
  std::uint64_t limit = 0;
  bool too_large = false;
  int write_errno = 0;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // Checked before anything is stored, so the body never goes past limit. With limit 1,048,576,
  // 1,040,000 bytes written and a 16,384-byte chunk, the sum 1,056,384 is over the limit and the
  // whole chunk is refused.
  if (sink->written + n > sink->limit) {
    sink->too_large = true;
    // Returning any count other than n makes libcurl abort with a write error; too_large tells
    // perform why.
    return 0;
  }
  if (sink->memory) {
    sink->memory->append(data, n);
  } else {
    size_t done = 0;
    // Loops over short writes, retries after EINTR, and reports a write of zero bytes as EIO.
    while (done < n) {
      const ssize_t w = ::write(sink->fd, data + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        sink->write_errno = w < 0 ? errno : EIO;
        return 0;
      }
      done += static_cast<size_t>(w);
    }
  }
  sink->written += n;
  return n;
}

base::Result<long> perform(const std::string& url, Sink& sink, const FetchOptions& options,
                           std::chrono::seconds total) {
  static std::once_flag once;
  // Global setup runs once per process, before the first handle is made, however many threads
  // fetch.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return base::fail(ErrorKind::transport, "failed to create an HTTP handle");
  CURL* h = easy.get();
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef TAVIZO_UPDATE_TEST_TRUST
  if (!options.test_ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.test_ca_file.c_str());
#endif
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_time.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(total.count()));
  // Lets libcurl refuse early when the announced size is over the limit; on_body still bounds
  // bodies whose size is not announced.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Tavizo-Updater");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);

  const CURLcode code = curl_easy_perform(h);
  // Tested first, because an on_body refusal reaches here as a write error and must not be
  // reported as a transport failure.
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED)
    return base::fail(ErrorKind::decode, "the download from " + url + " is larger than allowed");
  if (sink.write_errno != 0)
    return base::fail(ErrorKind::io, std::string("failed to write the download: ") + std::strerror(sink.write_errno));
  if (code != CURLE_OK) {
    const std::string cause = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
    return base::fail(ErrorKind::transport, "error sending request for url (" + url + "): " + cause);
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace

base::Result<Fetched> fetch_text(const std::string& url, const FetchOptions& options) {
  Fetched out;
  Sink sink;
  sink.memory = &out.body;
  sink.limit = options.max_manifest_bytes;
  out.status = TRY(perform(url, sink, options, options.manifest_total));
  return out;
}

base::Status download_to(const std::string& url, int fd, const FetchOptions& options) {
  Sink sink;
  sink.fd = fd;
  sink.limit = options.max_package_bytes;
  const long status = TRY(perform(url, sink, options, options.package_total));
  if (status < 200 || status > 299)
    return base::fail(ErrorKind::status, "the update download answered with status " + std::to_string(status));
  return {};
}

}  // namespace update
