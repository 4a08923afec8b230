/*
 * Sends each HTTP request through its own libcurl easy handle, created and freed inside one send
 * call. The only state shared between calls is the one-time global libcurl setup. send sets
 * options in a fixed order: limits and time-outs, the two callbacks, the header list, the body and
 * then the method. curl_easy_perform then runs the exchange. The callbacks fill a Transfer on
 * send's stack, which becomes either a Response or a transport error with secrets redacted.
 */
#include "net/curl_http_client.hpp"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "text/text.hpp"

namespace net {

namespace {

// curl_global_init is not thread-safe and must run once before any handle.
void global_init_once() {
  // call_once lets clients built on several threads at once start libcurl exactly once; later
  // calls return at once.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// These deleters let unique_ptr free the handle, header list and form on every return path, early
// failures included.
struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};

// Both callbacks fill this through the WRITEDATA and HEADERDATA pointers. It lives on send's
// stack, so it outlives curl_easy_perform.
struct Transfer {
  std::string raw;
  std::vector<Header> headers;
  std::uint64_t limit = kMaxBodyBytes;
  bool too_large = false;
};

// Counts what arrives (after any content decoding, so a small compressed body
// cannot unpack past the bound); one byte over ends the transfer.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // The check runs before appending, so a body of exactly `limit` bytes is accepted. With 8 MiB
  // allowed and 100 bytes short, a 200-byte chunk fails the transfer. libcurl then reports a write
  // error, and too_large is what later marks it as an oversize body.
  if (transfer->raw.size() + n > transfer->limit) {
    transfer->too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer->raw.append(data, n);
  return n;
}

// Picks the largest unit that divides evenly: 8388608 gives "8 MiB", 3072 gives "3 KiB", 1536
// gives "1536 bytes".
std::string size_text(std::uint64_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// Exact name match with ASCII case ignored, so a caller's own "content-type" suppresses the
// default Content-Type.
bool has_header(const Request& request, std::string_view name) {
  for (const Header& h : request.headers) {
    if (h.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(h.name[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    }
    if (same) return true;
  }
  return false;
}

// Called once per received header line, including status lines and the blank line that ends a
// header block. The blank line has no colon and is skipped.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // A new status line (an interim 100 Continue, a followed redirect) starts a new header set.
  if (line.starts_with("HTTP/")) {
    // Clearing here keeps only the final response's headers in the Response.
    transfer->headers.clear();
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // Names keep the server's spelling, and repeated headers are all kept in arrival order.
    transfer->headers.push_back(Header{std::string(line.substr(0, colon)), std::string(value)});
  }
  // Returning the full byte count tells libcurl the line was consumed; any other count would abort
  // the transfer.
  return size * count;
}

bool any_sensitive(const Request& request) {
  for (const Header& h : request.headers) {
    if (h.sensitive) return true;
  }
  return false;
}

}  // namespace

// Only records the limits; every handle is made per call in send.
CurlHttpClient::CurlHttpClient(Limits limits) : limits_(limits) {
  global_init_once();
}

base::Result<Response> CurlHttpClient::send(const Request& request) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return base::fail(base::ErrorKind::transport, "failed to create an HTTP handle");
  CURL* h = easy.get();

  char error_buffer[CURL_ERROR_SIZE] = {};
  Transfer transfer;
  // A per-request bound of 0 falls back to the client's bound.
  transfer.limit = request.max_body_bytes != 0 ? request.max_body_bytes : limits_.max_body_bytes;

  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  // A shared deadline shrinks across requests: with 30 s set and 12 s already spent, this request
  // gets 18000 ms.
  const auto deadline = request.deadline.value_or(std::chrono::steady_clock::now() + limits_.total);
  const auto left = duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
  // Less than 1 ms left rounds down to 0, so the request fails without opening a connection.
  if (left.count() <= 0) {
    return base::fail(base::ErrorKind::transport,
                      "error sending request for url (" + text::to_valid_utf8(request.url) +
                          "): operation timed out: the call's time was up before this request");
  }

  // libcurl writes its detailed failure text here; the stack array outlives the perform call.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for DNS time-outs
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // An empty encoding string offers every encoding libcurl can decode, and the body is decoded
  // before on_body sees it.
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");

  // Any sensitive header turns redirect following off, whatever the request asked. Followed
  // redirects are capped at 10 and stay on http or https.
  const bool follow = request.follow_redirects && !any_sensitive(request);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  if (follow) {
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }

  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect.count()));
  // Together with LOW_SPEED_TIME, a transfer averaging under 1 byte per second for that many
  // seconds is aborted.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.low_speed_time.count()));
  // The whole exchange, redirects included, must end within the time left before the deadline.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  // A declared length over the bound ends the transfer before its body.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.limit));

  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);

  curl_slist* raw_list = nullptr;
  // If curl_slist_append fails, the previous list is kept, so only that one header is dropped.
  auto append = [&raw_list](const std::string& line) {
    if (curl_slist* next = curl_slist_append(raw_list, line.c_str())) raw_list = next;
  };
  for (const Header& header : request.headers) append(header.name + ": " + header.value);
  // No "Expect: 100-continue" round trip before larger bodies.
  append("Expect:");

  std::unique_ptr<curl_mime, MimeDeleter> mime;
  // libcurl does not copy POSTFIELDS data, so the form text is declared here to outlive the
  // perform call.
  std::string form_text;
  std::visit(
      [&](const auto& body) {
        using B = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<B, JsonBody>) {
          // A default Content-Type is added only when the caller set none.
          if (!has_header(request, "Content-Type")) append("Content-Type: application/json");
          // The size is given explicitly, so libcurl does not measure the text with strlen and
          // stop at an embedded NUL.
          curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.text.size()));
          curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.text.data());
        } else if constexpr (std::is_same_v<B, FormBody>) {
          for (const FormField& field : body.fields) {
            // Pairs are joined in order: fields q="a b" and n="1" give "q=a+b&n=1".
            if (!form_text.empty()) form_text += '&';
            form_text += form_encode(field.name);
            form_text += '=';
            form_text += form_encode(field.value);
          }
          if (!has_header(request, "Content-Type")) append("Content-Type: application/x-www-form-urlencoded");
          curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form_text.size()));
          curl_easy_setopt(h, CURLOPT_POSTFIELDS, form_text.data());
        } else if constexpr (std::is_same_v<B, MultipartBody>) {
          mime.reset(curl_mime_init(h));
          for (const MultipartPart& part : body.parts) {
            curl_mimepart* p = curl_mime_addpart(mime.get());
            curl_mime_name(p, part.name.c_str());
            curl_mime_data(p, part.data.data(), part.data.size());
            // Without a file name the part is a plain form field; without a type no Content-Type
            // is sent for it.
            if (!part.file_name.empty()) curl_mime_filename(p, part.file_name.c_str());
            if (!part.content_type.empty()) curl_mime_type(p, part.content_type.c_str());
          }
          curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
        }
      },
      request.body);

  // The list is attached only after the body step, because that step may add Content-Type.
  std::unique_ptr<curl_slist, SlistDeleter> header_list(raw_list);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());

  // The method last: POSTFIELDS and MIMEPOST switch the handle to POST.
  if (std::holds_alternative<NoBody>(request.body)) {
    if (request.method == "GET") {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
      // Other methods without a body send an empty POST body (Content-Length 0), then swap the
      // verb, so DELETE goes out as "DELETE".
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, 0L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
      if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  } else if (request.method != "POST") {
    // With a body, the verb is replaced after POSTFIELDS or MIMEPOST, e.g. PUT with a JSON text.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    // Prefer libcurl's detailed buffer text, and fall back to the generic text for the code.
    std::string text = error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(code));
    // A declared Content-Length over the bound (MAXFILESIZE) and a streamed overrun give the same
    // message.
    if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
      text = "the response body is larger than " + size_text(transfer.limit);
    text = "error sending request for url (" + request.url + "): " + text;
    // The URL and error text may quote a key, so secrets are redacted before the text leaves.
    return base::fail(base::ErrorKind::transport, redact_secrets(text::to_valid_utf8(text), request));
  }

  Response response;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  response.headers = std::move(transfer.headers);
  // The text form is made from raw before raw is moved into raw_body; the reverse order would
  // leave body empty.
  response.body = text::to_valid_utf8(transfer.raw);
  response.raw_body = std::move(transfer.raw);
  return response;
}

}  // namespace net
